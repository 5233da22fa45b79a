#include "platform/posix/terminal_ui.h"

#include <cstdio>
#include <string>

#include <glib-unix.h>
#include <glib.h>
#include <unistd.h>

namespace dmx::posix {
namespace {

// Reads one line from standard input while the event loop goes on; false at end of input.
bool ReadLineWhileDispatching(std::string& line) {
  struct Reader {
    std::string buffer;
    bool done = false;
    bool endOfInput = false;
  } reader;
  g_unix_fd_add(
      STDIN_FILENO, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
      [](gint fd, GIOCondition, gpointer data) -> gboolean {
        auto* r = static_cast<Reader*>(data);
        char c = 0;
        ssize_t n = read(fd, &c, 1);
        if (n <= 0) {
          r->done = r->endOfInput = true;
          return G_SOURCE_REMOVE;
        }
        if (c == '\n') {
          r->done = true;
          return G_SOURCE_REMOVE;
        }
        r->buffer.push_back(c);
        return G_SOURCE_CONTINUE;
      },
      &reader);
  // The watch removes itself with the end of the line.
  while (!reader.done) g_main_context_iteration(g_main_context_default(), TRUE);
  line = reader.buffer;
  return !reader.endOfInput || !reader.buffer.empty();
}

}  // namespace

void TerminalMessageBox(const std::string& text, const std::string& title, MessageIcon icon) {
  const char* mark = icon == MessageIcon::kCritical ? "(X)" : "(i)";
  std::printf("\n+-- %s --\n| %s %s\n+-- [ OK ]  press Enter\n", title.c_str(), mark, text.c_str());
  std::fflush(stdout);
  std::string line;
  ReadLineWhileDispatching(line);
}

void TerminalDialog(FormControls& controls, DialogLogic& logic) {
  // The full editor comes with the dialogs; until then the form closes unedited.
  while (!logic.Unload(controls)) {
    std::string line;
    if (!ReadLineWhileDispatching(line)) return;
  }
}

}  // namespace dmx::posix
