// dmxhost as a child process, its output read as it comes, on pipes or on a pseudo-terminal.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dmx::test {

class HostProcess {
 public:
  enum class Attach {
    kPipes,     // standard input empty, standard output and error read together
    kTerminal,  // all three on a new pseudo-terminal, which is the child's terminal
  };

  HostProcess(const std::vector<std::string>& arguments, Attach attach);
  ~HostProcess();  // kills the child if it is still running
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  bool Started() const { return child_ > 0; }

  // Reads until the output holds `text` at or after `from`; false when the time runs out
  // or the output ends first.
  bool WaitForOutput(const std::string& text, int timeoutMs, std::size_t from = 0);
  // Keys as a person types them (terminal only).
  void Type(const std::string& keys);
  // Reads to the end and reaps the child: its exit status, or -1 when it did not end in time
  // (it is killed then) or ended by a signal.
  int Finish(int timeoutMs);

  const std::string& Output() const { return output_; }

 private:
  // One read, waiting at most `timeoutMs`; false at the end of the output.
  bool ReadSome(int timeoutMs);

  pid_t child_ = -1;
  int fd_ = -1;  // the read end of the output pipe, or the terminal's master side
  bool ended_ = false;
  std::string output_;
};

}  // namespace dmx::test
