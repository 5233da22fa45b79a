// A program run by a test, its output read as it comes: on pipes, or on a pseudo-terminal that
// is the child's terminal.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dmx::test {

class ChildProcess {
 public:
  enum class Attach {
    kPipes,     // standard input empty; standard output and error on a pipe each: Out(), Err()
    kOnePipe,   // standard input empty; standard output and error on one pipe, in order: Out()
    kTerminal,  // all three on a new pseudo-terminal, which is the child's terminal: Out()
  };

  // `argv[0]` is the program's path.
  explicit ChildProcess(const std::vector<std::string>& argv, Attach attach = Attach::kPipes);
  ~ChildProcess();  // a child still running is killed
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }

  // Reads until Out() holds `text` at or after `from`; false when the time runs out or the
  // output ends first.
  bool WaitForOutput(const std::string& text, int timeoutMs, std::size_t from = 0);
  // The same for Err(), until it holds `text` `times` times.
  bool WaitForError(const std::string& text, int timeoutMs, int times = 1);
  // Sends the signal to a child still running.
  void Signal(int signal);
  // Keys as a person types them (terminal only).
  void Type(const std::string& keys);
  // Reads to the end of the output and reaps the child: its exit status, 128 + the signal that
  // ended it, or -1 when it did not end in time (the destructor kills it then).
  int Finish(int timeoutMs);

  const std::string& Out() const { return out_; }
  const std::string& Err() const { return err_; }

 private:
  bool WaitFor(const std::string& text, const std::string& in, std::size_t from, int timeoutMs,
               int times = 1);
  // Reads what comes within `timeoutMs`; false once the output has ended.
  bool ReadSome(int timeoutMs);
  // Whether the child has ended within `timeoutMs`, without reaping it.
  bool Ended(int timeoutMs) const;

  pid_t pid_ = -1;
  int outFd_ = -1;  // the pipe of standard output, or the terminal's master side
  int errFd_ = -1;  // the pipe of standard error (kPipes only)
  std::string out_;
  std::string err_;
};

}  // namespace dmx::test
