/*
 * Runs a program as a child process and gathers what it prints into one growing string. The
 * constructor starts the child on a pipe or a pseudo-terminal, and the parent keeps one descriptor
 * for it. WaitForOutput and Finish both read through ReadSome and keep their own deadlines. Finish
 * reaps the child; otherwise the destructor kills and reaps it.
 */
#include "tests/ui/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace dmx::test {
namespace {

// argv[0] is used as a path, without a search in PATH. If execv fails, _exit ends the forked copy
// without running the parent's exit handlers or flushing its buffers a second time.
[[noreturn]] void Exec(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const auto& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  execv(argv[0], argv.data());
  _exit(127);
}

// Never negative, because poll would take a negative timeout as waiting for ever.
int RemainingMs(std::chrono::steady_clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

}  // namespace

HostProcess::HostProcess(const std::vector<std::string>& arguments, Attach attach) {
  if (attach == Attach::kTerminal) {
    child_ = forkpty(&fd_, nullptr, nullptr, nullptr);
    if (child_ == 0) Exec(arguments);
    return;
  }
  int output[2];
  // Both pipe ends close by themselves on exec; the copies dup2 makes do not carry that flag and
  // stay open in the child.
  if (pipe2(output, O_CLOEXEC) != 0) return;
  child_ = fork();
  if (child_ == 0) {
    int empty = open("/dev/null", O_RDONLY);
    dup2(empty, STDIN_FILENO);
    dup2(output[1], STDOUT_FILENO);
    dup2(output[1], STDERR_FILENO);
    Exec(arguments);
  }
  // While the parent held this end open, reading would never reach the end of the output.
  close(output[1]);
  fd_ = output[0];
}

HostProcess::~HostProcess() {
  if (child_ > 0) {
    kill(child_, SIGKILL);
    waitpid(child_, nullptr, 0);
  }
  if (fd_ >= 0) close(fd_);
}

bool HostProcess::ReadSome(int timeoutMs) {
  if (ended_) return false;
  pollfd watch{fd_, POLLIN, 0};
  int ready = poll(&watch, 1, timeoutMs);
  if (ready < 0 && errno == EINTR) return true;
  // A timeout also returns true: the output has not ended, and the caller checks its own deadline.
  if (ready <= 0) return true;
  char buffer[4096];
  ssize_t count = read(fd_, buffer, sizeof buffer);
  if (count < 0 && errno == EINTR) return true;
  // A terminal whose other side is gone reports EIO rather than the end of the file.
  if (count <= 0) {
    ended_ = true;
    return false;
  }
  output_.append(buffer, static_cast<std::size_t>(count));
  return true;
}

bool HostProcess::WaitForOutput(const std::string& text, int timeoutMs, std::size_t from) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (output_.find(text, from) != std::string::npos) return true;
    int left = RemainingMs(deadline);
    if (left == 0 || !ReadSome(left)) return output_.find(text, from) != std::string::npos;
  }
}

void HostProcess::Type(const std::string& keys) {
  std::size_t done = 0;
  while (done < keys.size()) {
    ssize_t count = write(fd_, keys.data() + done, keys.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    done += static_cast<std::size_t>(count);
  }
}

int HostProcess::Finish(int timeoutMs) {
  if (child_ <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  // Reading until the end keeps the child from blocking on a full pipe before it can exit.
  while (RemainingMs(deadline) > 0 && ReadSome(RemainingMs(deadline))) {
  }
  int status = 0;
  pid_t reaped = 0;
  // Output can end shortly before the process does, so its exit is polled every 10 ms until the
  // deadline.
  while ((reaped = waitpid(child_, &status, WNOHANG)) == 0 && RemainingMs(deadline) > 0) {
    usleep(10000);
  }
  if (reaped != child_) return -1;  // the destructor kills it
  // Keeps the destructor from signalling a process ID that may since belong to another process.
  child_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace dmx::test
