#pragma once
// The class factory of a test component with one class: a static object that creates `Object` with
// `new` (one reference held) and hands out the asked-for interface.
#include "platform/automation/class_factory.h"

namespace tavrelle::testing_support {

template <class Object>
class StaticClassFactory final : public IClassFactory {
 public:
  HResult QueryInterface(const Guid& iid, void** out) override {
    if (iid != IID_IUnknown && iid != IID_IClassFactory) return E_NOINTERFACE;
    *out = static_cast<IClassFactory*>(this);
    return S_OK;
  }
  std::uint32_t AddRef() override { return 2; }
  std::uint32_t Release() override { return 1; }
  HResult CreateInstance(IUnknown* outer, const Guid& iid, void** out) override {
    if (outer) return CLASS_E_NOAGGREGATION;
    auto* object = new Object();
    HResult hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
  }
  HResult LockServer(bool) override { return S_OK; }
};

}  // namespace tavrelle::testing_support
