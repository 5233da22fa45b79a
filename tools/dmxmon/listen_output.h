// The two ways the monitor shows what it receives: a live view redrawn in place on a terminal,
// or one line per datagram for a file or a pipe.
#pragma once

#include <memory>
#include <string>

#include "tools/common/frame_check.h"
#include "tools/common/wait_calls.h"
#include "tools/dmxmon/live_view.h"

namespace dmx::dmxmon {

class ListenOutput {
 public:
  virtual ~ListenOutput() = default;
  virtual void Frame(const std::string& sender, const tools::Levels& levels) = 0;
  virtual void Malformed(const std::string& sender, const std::string& problem) = 0;
  // Milliseconds until the output wants Flush called, or -1 when it has nothing pending.
  virtual int PendingMs() const = 0;
  virtual void Flush() = 0;
  // Ready when the output has keys to read with ReadInput; absent when it reads none.
  virtual tools::Waitable Input() const { return {}; }
  virtual void ReadInput() {}
  // Whether the person at the screen asked to quit.
  virtual bool QuitAsked() const { return false; }
  // Shows the last state and gives the terminal back.
  virtual void Finish() = 0;
};

// The live view when standard output is a terminal or a console (levels written as `format`,
// keys read when standard input is one too), lines otherwise.
std::unique_ptr<ListenOutput> MakeListenOutput(const std::string& listening, LevelFormat format);

}  // namespace dmx::dmxmon
