// An in-process server with one creatable class: the class factory, the object and lock counts
// behind DllCanUnloadNow, and self-registration.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "base/com.h"
#include "contract/dispatch.h"
#include "contract/output_driver.h"
#include "contract/server_identity.h"
#include "platform/class_registry.h"

namespace dmx::contract {

class InProcessServer {
 public:
  // Creates the driver for a new object; `self` gives the driver counted references to the
  // object that carries it.
  using DriverFactory = std::function<std::unique_ptr<OutputDriver>(SelfReference self)>;

  InProcessServer(const ServerIdentity& identity, DriverFactory factory,
                  std::function<base::NumberFormat()> numberFormat);
  ~InProcessServer();
  InProcessServer(const InProcessServer&) = delete;
  InProcessServer& operator=(const InProcessServer&) = delete;

  HRESULT GetClassObject(REFCLSID classId, REFIID interfaceId, void** result);
  HRESULT CanUnloadNow() const;
  HRESULT Register(platform::ClassRegistry& registry, const std::string& modulePath);
  HRESULT Unregister(platform::ClassRegistry& registry);

  // Creates one object and returns the asked interface of it.
  HRESULT CreateObject(REFIID interfaceId, void** result);

  const ServerIdentity& Identity() const { return identity_; }
  const DispatchContext& Dispatch() const { return dispatch_; }
  long Objects() const { return objects_.load(); }
  long Locks() const { return locks_.load(); }

  void ObjectCreated() { ++objects_; }
  void ObjectDestroyed() { --objects_; }
  void Lock(bool lock) { lock ? ++locks_ : --locks_; }

 private:
  class Factory;

  ServerIdentity identity_;
  DriverFactory createDriver_;
  DispatchContext dispatch_;
  std::atomic<long> objects_{0};
  std::atomic<long> locks_{0};
  std::unique_ptr<Factory> factory_;
};

}  // namespace dmx::contract
