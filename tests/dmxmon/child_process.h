// A program run by a test, its standard output and error collected through pipes.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dmx::test {

class ChildProcess {
 public:
  explicit ChildProcess(const std::vector<std::string>& argv);
  ~ChildProcess();  // a child still running is killed
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }

  // Collects output until standard error holds `text` (`times` times); false when it did not
  // within the time.
  bool WaitForError(const std::string& text, int timeoutMs, int times = 1);

  // Sends the signal to a child still running.
  void Signal(int signal);

  // Waits for the exit and returns its status (128 + signal when killed); -1 when the child did
  // not end in time, after killing it.
  int Finish(int timeoutMs);

  const std::string& Out() const { return out_; }
  const std::string& Err() const { return err_; }

 private:
  // Reads what is there within `timeoutMs`; false once both pipes are closed.
  bool Pump(int timeoutMs);

  pid_t pid_ = -1;
  int outFd_ = -1;
  int errFd_ = -1;
  std::string out_;
  std::string err_;
};

}  // namespace dmx::test
