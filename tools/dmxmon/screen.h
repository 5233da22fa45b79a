// The terminal (Linux) or console (Windows) the live view is drawn on: its size, the composed
// view drawn in place, the keys typed, and the terminal given back as it was.
#pragma once

#include <memory>
#include <vector>

#include "tools/common/wait_calls.h"
#include "tools/dmxmon/live_view.h"

namespace dmx::dmxmon {

class Screen {
 public:
  virtual ~Screen() = default;

  virtual TerminalSize Size() const = 0;
  virtual void Draw(const ComposedView& view) = 0;
  // Ready when keys were typed (or, where the system says so among the keys, the size changed);
  // absent when no keys can be read.
  virtual tools::Waitable Input() const = 0;
  // The keys typed since the last read; only what is there, never waiting.
  virtual std::vector<ViewKey> ReadKeys() = 0;
  // Whether the size changed since the last Draw.
  virtual bool Resized() const = 0;
  // How often Resized must be asked, in ms; -1 when the system interrupts the wait on a resize.
  virtual int SizeCheckMs() const = 0;
  // The keys as they were, the cursor shown on the line below the view.
  virtual void Restore() = 0;
};

// The screen of standard output when it is a terminal or a console, otherwise nothing (the keys
// are read when standard input is one too).
std::unique_ptr<Screen> OpenScreen();

}  // namespace dmx::dmxmon
