// The seven operations every output plug-in offers its host, as the plug-in's core sees them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace dmx::contract {

class OutputDriver {
 public:
  virtual ~OutputDriver() = default;
  virtual bool Disable() = 0;
  virtual bool Enable() = 0;
  virtual std::string PluginName() = 0;
  virtual bool SetChannel(std::int32_t channel, std::int32_t value) = 0;
  virtual bool Configure() = 0;
  virtual bool Init(const std::string& callingAppTitle, const std::string& myFilename) = 0;
  virtual bool Term() = 0;
};

// A counted reference to the automation object that carries a driver: the object stays alive
// while the reference is held.
using ObjectReference = std::shared_ptr<void>;
using SelfReference = std::function<ObjectReference()>;

}  // namespace dmx::contract
