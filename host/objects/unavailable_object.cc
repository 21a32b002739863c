#include "host/objects/unavailable_object.h"

#include "platform/automation/plain_dispatch.h"

namespace tavrelle::host {
namespace {

class UnavailableObject final : public PlainDispatch {
 public:
  UnavailableObject(HResult number, String source, String description)
      : number_(number), source_(std::move(source)), description_(std::move(description)) {}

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
  HResult number_;
  String source_;
  String description_;
};

}  // namespace

ComPtr<IDispatch> new_unavailable_object(HResult number, String source, String description) {
  return ComPtr<IDispatch>::adopt(new UnavailableObject(number, std::move(source), std::move(description)));
}

}  // namespace tavrelle::host
