/*
 * Starts a program on pipes or a pseudo-terminal and collects its output while a test waits for
 * text or for the end. Reading happens only inside the waiting calls: WaitFor and Finish loop over
 * ReadSome, which appends to the stored texts and closes a stream once it ends. One deadline
 * covers each such loop. Finish reaps the child and clears pid_, which is how the destructor knows
 * whether there is still something to kill.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/pidfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace dmx::test {
namespace {

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as "wait for ever".
int MsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// In the child after fork: only calls that are safe there.
[[noreturn]] void Exec(char* const* argv, int out, int err) {
  // A negative `out` means the terminal case, where forkpty has already connected all three
  // streams.
  if (out >= 0) {
    int empty = open("/dev/null", O_RDONLY);
    dup2(empty, STDIN_FILENO);
    // The copies made by dup2 lack the close-on-exec flag, so they survive execv while the pipes'
    // own descriptors close.
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
  }
  execv(argv[0], argv);
  // _exit skips the exit handlers and stdio buffers inherited from the test process, which exit
  // would run and flush a second time.
  _exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, Attach attach) {
  // Built before the fork, since allocating memory in the child may not be safe. The pointers
  // refer to the strings in `argv`.
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  if (attach == Attach::kTerminal) {
    pid_ = forkpty(&outFd_, nullptr, nullptr, nullptr);
    if (pid_ == 0) Exec(args.data(), -1, -1);
    return;
  }
  int out[2] = {-1, -1};
  int err[2] = {-1, -1};
  if (pipe2(out, O_CLOEXEC) != 0) return;
  if (attach == Attach::kPipes && pipe2(err, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return;
  }
  pid_ = fork();
  if (pid_ == 0) Exec(args.data(), out[1], attach == Attach::kPipes ? err[1] : out[1]);
  // While the parent holds a write end, reading would never reach the end of the output.
  close(out[1]);
  outFd_ = out[0];
  if (attach == Attach::kPipes) {
    close(err[1]);
    errFd_ = err[0];
  }
}

ChildProcess::~ChildProcess() {
  // After a successful Finish pid_ is -1, so a process number that the system has since reused is
  // not signalled.
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

bool ChildProcess::ReadSome(int timeoutMs) {
  int* ends[2] = {&outFd_, &errFd_};
  std::string* texts[2] = {&out_, &err_};
  // poll skips negative descriptors, so a stream that has ended can keep its place in the array.
  pollfd watch[2] = {{outFd_, POLLIN, 0}, {errFd_, POLLIN, 0}};
  if (outFd_ < 0 && errFd_ < 0) return false;
  if (poll(watch, 2, timeoutMs) <= 0) return true;  // nothing yet, or a signal
  for (int i = 0; i < 2; ++i) {
    if (watch[i].fd < 0 || watch[i].revents == 0) continue;
    char buffer[4096];
    ssize_t count = read(watch[i].fd, buffer, sizeof buffer);
    if (count < 0 && errno == EINTR) continue;
    // A terminal whose other side is gone reports EIO rather than the end of the file.
    if (count <= 0) {
      close(*ends[i]);
      *ends[i] = -1;
      continue;
    }
    texts[i]->append(buffer, static_cast<std::size_t>(count));
  }
  return outFd_ >= 0 || errFd_ >= 0;
}

bool ChildProcess::WaitFor(const std::string& text, const std::string& in, std::size_t from,
                           int timeoutMs, int times) {
  const auto found = [&] {
    int seen = 0;
    // The search resumes one character on, so overlapping matches count: "aa" is seen twice in
    // "aaa".
    for (auto at = in.find(text, from); at != std::string::npos; at = in.find(text, at + 1)) {
      if (++seen >= times) return true;
    }
    return false;
  };
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    if (found()) return true;
    const int left = MsUntil(deadline);
    // Looks once more at the end, as the last read may have brought the text together with the end
    // of the output.
    if (left == 0 || !ReadSome(left)) return found();
  }
}

bool ChildProcess::WaitForOutput(const std::string& text, int timeoutMs, std::size_t from) {
  return WaitFor(text, out_, from, timeoutMs);
}

bool ChildProcess::WaitForError(const std::string& text, int timeoutMs, int times) {
  return WaitFor(text, err_, 0, timeoutMs, times);
}

void ChildProcess::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

void ChildProcess::Type(const std::string& keys) {
  std::size_t done = 0;
  while (done < keys.size()) {
    // A terminal may take only part of the keys at once, so `done` marks where to go on.
    ssize_t count = write(outFd_, keys.data() + done, keys.size() - done);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return;
    done += static_cast<std::size_t>(count);
  }
}

// A process descriptor becomes readable when the process ends (Linux 5.3 and later).
bool ChildProcess::Ended(int timeoutMs) const {
  const int process = pidfd_open(pid_, 0);
  if (process < 0) return false;
  pollfd watch{process, POLLIN, 0};
  int ready = 0;
  while ((ready = poll(&watch, 1, timeoutMs)) < 0 && errno == EINTR) {
  }
  close(process);
  return ready > 0;
}

int ChildProcess::Finish(int timeoutMs) {
  if (pid_ <= 0) return -1;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  // Output is drained before waiting for the end: a child blocked on a full pipe would never exit.
  while (MsUntil(deadline) > 0 && ReadSome(MsUntil(deadline))) {
  }
  if (!Ended(MsUntil(deadline))) return -1;
  int status = 0;
  if (waitpid(pid_, &status, 0) != pid_) return -1;
  pid_ = -1;
  // A child killed by SIGKILL, signal 9, gives 137.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace dmx::test
