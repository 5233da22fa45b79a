// An output driver that records what reaches it and raises what a test asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "contract/output_driver.h"

namespace dmx::test {

class RecordingDriver final : public contract::OutputDriver {
 public:
  bool Disable() override { return Enter("Disable", true); }
  bool Enable() override { return Enter("Enable", false); }
  std::string PluginName() override {
    Enter("PluginName", false);
    return name;
  }
  // Arguments are stored before Enter, so they can be read even when the callback throws.
  bool SetChannel(std::int32_t channelNumber, std::int32_t level) override {
    channel = channelNumber;
    value = level;
    return Enter("SetChannel", false);
  }
  bool Configure() override { return Enter("Configure", false); }
  bool Init(const std::string& callingAppTitle, const std::string& myFilename) override {
    title = callingAppTitle;
    filename = myFilename;
    return Enter("Init", false);
  }
  bool Term() override { return Enter("Term", false); }

  std::vector<std::string> calls;
  std::int32_t channel = 0;
  std::int32_t value = 0;
  std::string title;
  std::string filename;
  // Split because a hex escape takes every hex digit after it: the f of "fger" would join \xBC.
  std::string name =
      "Pr\xC3\xBC"
      "fger\xC3\xA4t";
  std::function<void()> raise;  // runs inside every operation once it is recorded

 private:
  bool Enter(const char* operation, bool result) {
    calls.push_back(operation);
    if (raise) raise();
    return result;
  }
};

}  // namespace dmx::test
