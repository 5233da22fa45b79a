// An owning interface pointer: holds one reference and releases it when it goes.
//
// Copies add a reference of their own, moves hand the reference on. `&` gives the place for an
// out-parameter (what was held is released first), so
//   ComPtr<IDispatch> object;
//   CoCreateInstance(..., IID_IDispatch, reinterpret_cast<void**>(&object));
// leaves the new reference owned. Attach takes over a reference the caller holds, Detach gives
// the reference back to the caller.
#pragma once

#include <cstddef>
#include <utility>

#include "base/com.h"

namespace dmx::base {

template <typename Interface>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  // Adds a reference of its own; Attach takes one over instead.
  explicit ComPtr(Interface* pointer) : pointer_(pointer) {
    if (pointer_ != nullptr) pointer_->AddRef();
  }
  ComPtr(const ComPtr& other) : ComPtr(other.pointer_) {}
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(pointer_, other.pointer_);
    return *this;
  }
  ~ComPtr() { Reset(); }

  static ComPtr Attach(Interface* pointer) {
    ComPtr owner;
    owner.pointer_ = pointer;
    return owner;
  }
  [[nodiscard]] Interface* Detach() { return std::exchange(pointer_, nullptr); }

  void Reset() {
    if (Interface* held = std::exchange(pointer_, nullptr)) held->Release();
  }

  Interface* Get() const { return pointer_; }
  Interface* operator->() const { return pointer_; }
  Interface& operator*() const { return *pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

  Interface** operator&() {
    Reset();
    return &pointer_;
  }

 private:
  Interface* pointer_ = nullptr;
};

}  // namespace dmx::base
