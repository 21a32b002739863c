#include "host/objects/unavailable_object.h"

#include <atomic>

namespace tavrelle::host {
namespace {

class UnavailableObject final : public IDispatch {
 public:
  UnavailableObject(HResult number, String source, String description)
      : number_(number), source_(std::move(source)), description_(std::move(description)) {}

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
  HResult GetIDsOfNames(StringView, DispId* out) override {
    *out = 1;
    return S_OK;
  }
  HResult Invoke(DispId, std::uint16_t, std::span<Variant>, Variant*, ExceptionInfo* excep,
                 std::uint32_t*) override {
    if (!excep) return number_;
    *excep = {number_, source_, description_};
    return DISP_E_EXCEPTION;
  }

 private:
  std::atomic<std::uint32_t> refs_{1};
  HResult number_;
  String source_;
  String description_;
};

}  // namespace

ComPtr<IDispatch> new_unavailable_object(HResult number, String source, String description) {
  return ComPtr<IDispatch>::adopt(new UnavailableObject(number, std::move(source), std::move(description)));
}

}  // namespace tavrelle::host
