#include "contract/in_process_server.h"

#include <new>

#include "base/com_ptr.h"
#include "base/guid_text.h"
#include "contract/automation_object.h"
#include "contract/registration.h"

namespace dmx::contract {

// The one class factory of the server. A host holding it keeps the server from unloading.
class InProcessServer::Factory final : public IClassFactory {
 public:
  // The server owns the factory through factory_, so the reference count below never deletes it;
  // it only decides whether the server is locked.
  explicit Factory(InProcessServer& server) : server_(server) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, IID_IClassFactory)) {
      *ppvObject = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *ppvObject = nullptr;
    return E_NOINTERFACE;
  }

  ULONG STDMETHODCALLTYPE AddRef() override {
    // Only the step from 0 to 1 takes a lock, and the last Release gives it back. Three references
    // therefore hold one lock, and a factory released to zero can be handed out again.
    if (references_++ == 0) server_.Lock(true);
    return references_;
  }

  ULONG STDMETHODCALLTYPE Release() override {
    ULONG left = --references_;
    if (left == 0) server_.Lock(false);
    return left;
  }

  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid,
                                           void** ppvObject) override {
    if (ppvObject == nullptr) return E_POINTER;
    *ppvObject = nullptr;
    // Aggregation is refused: the object cannot live inside an outer one.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return server_.CreateObject(riid, ppvObject);
  }

  HRESULT STDMETHODCALLTYPE LockServer(std::int32_t lock) override {
    server_.Lock(lock != 0);
    return S_OK;
  }

 private:
  InProcessServer& server_;
  std::atomic<ULONG> references_{0};
};

InProcessServer::InProcessServer(const ServerIdentity& identity, DriverFactory factory,
                                 std::function<base::NumberFormat()> numberFormat)
    : identity_(identity),
      createDriver_(std::move(factory)),
      dispatch_{OutputDriverMembers(identity.parameterNames), identity_.typeLibraryName,
                std::move(numberFormat)},
      factory_(std::make_unique<Factory>(*this)) {}

// Defined here because unique_ptr needs the complete Factory type to delete it.
InProcessServer::~InProcessServer() = default;

HRESULT InProcessServer::CreateObject(REFIID interfaceId, void** result) {
  try {
    // The object's first reference goes when the asked interface holds its own.
    auto object =
        base::ComPtr<_clsOutputDriver>::Attach(new AutomationObject(*this, createDriver_));
    return object->QueryInterface(interfaceId, result);
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

HRESULT InProcessServer::GetClassObject(REFCLSID classId, REFIID interfaceId, void** result) {
  if (result == nullptr) return E_POINTER;
  *result = nullptr;
  if (!IsEqualGUID(classId, identity_.classId)) return CLASS_E_CLASSNOTAVAILABLE;
  return factory_->QueryInterface(interfaceId, result);
}

HRESULT InProcessServer::CanUnloadNow() const {
  return objects_.load() == 0 && locks_.load() == 0 ? S_OK : S_FALSE;
}

HRESULT InProcessServer::Register(platform::ClassRegistry& registry,
                                  const std::string& modulePath) {
  try {
    registry.SetValues(RegistrationEntries(identity_, modulePath, registry.TypeLibraryPlatform()));
  } catch (...) {
    return SELFREG_E_CLASS;
  }
  try {
    registry.RegisterTypeLibrary(modulePath);
  } catch (...) {
    // All or nothing: the keys would name a class whose type library the system does not know.
    Unregister(registry);
    return SELFREG_E_TYPELIB;
  }
  return S_OK;
}

HRESULT InProcessServer::Unregister(platform::ClassRegistry& registry) {
  // A key that cannot be removed does not keep the others.
  HRESULT result = S_OK;
  const bool shared = registry.OtherBitnessHas(ClassKey(identity_));
  for (const auto& key : UnregistrationKeys(identity_, registry.TypeLibraryPlatform(), shared)) {
    try {
      registry.DeleteKey(key);
    } catch (...) {
      result = SELFREG_E_CLASS;
    }
  }
  if (!shared) {
    try {
      registry.DeleteKeyForOtherBitness(InterfaceKey(identity_));
    } catch (...) {
      result = SELFREG_E_CLASS;
    }
  }
  return result;
}

}  // namespace dmx::contract
