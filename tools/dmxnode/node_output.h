// Where the node tells what happens: notes (one line each, on standard error) and, when standard
// output is a terminal, a status line there redrawn in place below them.
#pragma once

#include <memory>
#include <string>

namespace dmx::dmxnode {

class NodeOutput {
 public:
  virtual ~NodeOutput() = default;
  // Whether the status line is shown live; without a terminal it goes into the notes now and then.
  virtual bool Live() const = 0;
  virtual void Note(const std::string& line) = 0;
  virtual void Status(const std::string& line) = 0;
  // Leaves the terminal with the last status line on a line of its own.
  virtual void Finish() = 0;
};

std::unique_ptr<NodeOutput> MakeNodeOutput();

}  // namespace dmx::dmxnode
