/*
 * Starts a program through GLib and gathers its output and error text through two pipes. Text is
 * read only while a caller waits, through one shared read step. A process id above zero means the
 * child has yet to be reaped.
 */
#include "tests/dmxmon/child_process.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>

#include <glib.h>

namespace dmx::test {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll would take a negative timeout as no limit. Fractions are dropped,
// so 0.9 ms left counts as 0.
int MsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv) {
  std::vector<gchar*> args;
  for (const auto& arg : argv) args.push_back(const_cast<gchar*>(arg.c_str()));
  args.push_back(nullptr);
  GPid pid = 0;
  GError* error = nullptr;
  // Without the do-not-reap flag GLib would collect the exit status itself and waitpid could not
  // get it. On failure the message lands in err_ and pid_ stays -1.
  if (g_spawn_async_with_pipes(nullptr, args.data(), nullptr, G_SPAWN_DO_NOT_REAP_CHILD, nullptr,
                               nullptr, &pid, nullptr, &outFd_, &errFd_, &error)) {
    pid_ = pid;
  } else {
    err_ = error->message;
    g_error_free(error);
  }
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // Reaps the killed child so that no zombie remains.
    waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

bool ChildProcess::Pump(int timeoutMs) {
  pollfd fds[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  if (outFd_ < 0 && errFd_ < 0) return false;
  // A timeout or an interrupted poll also returns true: the pipes are still open. poll skips a
  // descriptor of -1.
  if (poll(fds, 2, timeoutMs) <= 0) return true;
  int* ends[2] = {&outFd_, &errFd_};
  std::string* texts[2] = {&out_, &err_};
  for (int i = 0; i < 2; ++i) {
    if (fds[i].fd < 0 || fds[i].revents == 0) continue;
    char buffer[4096];
    ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
    if (n > 0) {
      texts[i]->append(buffer, static_cast<std::size_t>(n));
    } else {
      close(*ends[i]);
      *ends[i] = -1;
    }
  }
  return outFd_ >= 0 || errFd_ >= 0;
}

bool ChildProcess::WaitForError(const std::string& text, int timeoutMs, int times) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  const auto found = [&] {
    int seen = 0;
    // Searches all text collected so far, and overlapping matches count: "aa" occurs twice in
    // "aaa".
    for (auto at = err_.find(text); at != std::string::npos; at = err_.find(text, at + 1)) {
      ++seen;
    }
    return seen >= times;
  };
  while (!found()) {
    if (MsUntil(deadline) == 0 || !Pump(MsUntil(deadline))) return found();
  }
  return true;
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

int ChildProcess::Finish(int timeoutMs) {
  if (pid_ <= 0) return -1;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Drains the pipes before waiting, since a child blocked on a full pipe would never exit.
  while (MsUntil(deadline) > 0 && Pump(MsUntil(deadline))) {
  }
  int status = 0;
  pid_t done = 0;
  while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && MsUntil(deadline) > 0) {
    usleep(5000);
  }
  if (done != pid_) return -1;  // the destructor kills it
  // The id may be reused once reaped, so later signals and the destructor must not use it.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace dmx::test
