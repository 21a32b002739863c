#pragma once
// An automation object without a type description, answering by name only: reference counting (the
// object starts with one reference, which its creator adopts), the interface query for IUnknown and
// IDispatch, and no type information. Such objects derive from it and give GetIDsOfNames and Invoke.
#include <atomic>
#include <cstdint>

#include "platform/automation/dispatch.h"

namespace tavrelle {

class PlainDispatch : public IDispatch {
 public:
  HResult QueryInterface(const Guid& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      AddRef();
      *out = static_cast<IDispatch*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    const std::uint32_t left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HResult GetTypeInfoCount(std::uint32_t* count) override {
    *count = 0;
    return S_OK;
  }
  HResult GetTypeInfo(std::uint32_t, const InterfaceDesc** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }

 protected:
  virtual ~PlainDispatch() = default;

 private:
  std::atomic<std::uint32_t> refs_{1};
};

}  // namespace tavrelle
