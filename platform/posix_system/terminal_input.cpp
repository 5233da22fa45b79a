#include "platform/posix_system/terminal_input.h"

#include <cerrno>
#include <csignal>
#include <deque>
#include <vector>

#include <glib-unix.h>
#include <glib.h>
#include <termios.h>
#include <unistd.h>

namespace dmx::posix_system {
namespace {

// Signals whose default action ends the process with the terminal left as it is.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};
constexpr std::size_t kSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];

struct RawState {
  int depth = 0;
  bool changed = false;
  termios saved{};
  bool handled[kSignalCount] = {};
};

// Never destroyed, so it outlives other statics. RawTerminal creates it before a handler is
// installed, so the handler does not allocate.
RawState& Raw() {
  static auto* state = new RawState();
  return *state;
}

void SetTerminal(const termios& settings) {
  while (tcsetattr(STDIN_FILENO, TCSANOW, &settings) != 0 && errno == EINTR) {
  }
}

// Only async-signal-safe calls: put the terminal back, then let the signal take its course.
void RestoreAndResignal(int signal) {
  int saved = errno;
  tcsetattr(STDIN_FILENO, TCSANOW, &Raw().saved);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  // The signal is blocked while its handler runs, so the raised one takes effect on return, now
  // with the default action.
  raise(signal);
  errno = saved;
}

void TakeOverSignals(RawState& state) {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    struct sigaction current {};
    sigaction(kEndingSignals[i], nullptr, &current);
    // A host that handles or ignores the signal keeps it.
    if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) continue;
    struct sigaction ours {};
    ours.sa_handler = RestoreAndResignal;
    sigemptyset(&ours.sa_mask);
    sigaction(kEndingSignals[i], &ours, nullptr);
    state.handled[i] = true;
  }
}

// Only signals found at their default action were taken over, so the default is what they get
// back.
void ReturnSignals(RawState& state) {
  for (std::size_t i = 0; i < kSignalCount; ++i) {
    if (!state.handled[i]) continue;
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    sigaction(kEndingSignals[i], &fallback, nullptr);
    state.handled[i] = false;
  }
}

struct InputState {
  KeyDecoder decoder;
  std::deque<Key> keys;
  bool ended = false;
  guint watch = 0;
  int waits = 0;
};

InputState& Input() {
  static auto* state = new InputState();
  return *state;
}

gboolean OnReadable(gint fd, GIOCondition, gpointer) {
  InputState& input = Input();
  char buffer[256];
  ssize_t count = read(fd, buffer, sizeof buffer);
  if (count < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
  if (count <= 0) {
    // End of input, or a terminal that hung up.
    input.ended = true;
    // Returning G_SOURCE_REMOVE destroys the source; a stale id would make WaitScope remove it a
    // second time.
    input.watch = 0;
    return G_SOURCE_REMOVE;
  }
  std::vector<Key> keys;
  for (ssize_t i = 0; i < count; ++i) input.decoder.Feed(buffer[i], keys);
  input.keys.insert(input.keys.end(), keys.begin(), keys.end());
  return G_SOURCE_CONTINUE;
}

class WaitScope {
 public:
  WaitScope() {
    InputState& input = Input();
    ++input.waits;
    if (input.watch == 0 && !input.ended) {
      input.watch =
          g_unix_fd_add(STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                        OnReadable, nullptr);
    }
  }
  ~WaitScope() {
    InputState& input = Input();
    if (--input.waits > 0) return;
    // Between windows the keys stay with the terminal; the next window reads them.
    if (input.watch != 0) g_source_remove(input.watch);
    input.watch = 0;
    // Lets the next outermost wait try standard input again.
    input.ended = false;
  }
  WaitScope(const WaitScope&) = delete;
  WaitScope& operator=(const WaitScope&) = delete;
};

}  // namespace

RawTerminal::RawTerminal() {
  RawState& state = Raw();
  // Counts even when there is no terminal, because the destructor decrements in any case.
  if (state.depth++ > 0) return;
  termios current{};
  if (tcgetattr(STDIN_FILENO, &current) != 0) return;
  state.saved = current;
  // Needs state.saved filled, since the handler writes it back, and must precede SetTerminal, so
  // that a signal in between still finds the terminal restorable.
  TakeOverSignals(state);
  termios raw = current;
  // Ctrl-C and the other signal keys keep working; Enter still arrives as a line feed.
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  SetTerminal(raw);
  state.changed = true;
}

RawTerminal::~RawTerminal() {
  RawState& state = Raw();
  if (--state.depth > 0 || !state.changed) return;
  // Before ReturnSignals, or a signal between the two would end the process with the terminal
  // still raw.
  SetTerminal(state.saved);
  ReturnSignals(state);
  state.changed = false;
}

bool WaitForKey(const std::function<bool(const Key&)>& onKey,
                const std::function<void()>& afterKeys) {
  InputState& input = Input();
  WaitScope scope;
  GMainContext* context = g_main_context_default();
  for (;;) {
    bool handled = false;
    while (!input.keys.empty()) {
      Key key = std::move(input.keys.front());
      // Removed before onKey runs, so a nested wait started there does not see this key again.
      input.keys.pop_front();
      if (onKey(key)) return true;
      handled = true;
    }
    if (handled && afterKeys) afterKeys();
    // Checked only once the queue is empty, so keys read before the end of input are still
    // delivered.
    if (input.ended) return false;
    g_main_context_iteration(context, TRUE);
  }
}

}  // namespace dmx::posix_system
