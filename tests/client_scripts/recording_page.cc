#include "recording_page.h"

#include "platform/automation/type_info.h"

namespace tavrelle::test_support {
namespace {

HResult query_dispatch(IDispatch* self, const Guid& iid, void** out) {
  if (!out) return E_POINTER;
  if (iid == IID_IUnknown || iid == IID_IDispatch) {
    self->AddRef();
    *out = self;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

}  // namespace

String RecordingResponse::written() const {
  String all;
  for (const String& w : writes) all += w;
  return all;
}

HResult RecordingResponse::QueryInterface(const Guid& iid, void** out) { return query_dispatch(this, iid, out); }
HResult RecordingResponse::GetTypeInfoCount(std::uint32_t* count) {
  *count = 0;
  return S_OK;
}
HResult RecordingResponse::GetTypeInfo(std::uint32_t, const InterfaceDesc**) { return DISP_E_BADINDEX; }

HResult RecordingResponse::GetIDsOfNames(StringView name, DispId* out) {
  if (!names_equal(name, "Write")) return DISP_E_UNKNOWNNAME;
  ++write_lookups;
  *out = kWriteId;
  return S_OK;
}

HResult RecordingResponse::Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant*,
                                  ExceptionInfo* excep, std::uint32_t*) {
  if (id != kWriteId || !(flags & kMethod)) return DISP_E_MEMBERNOTFOUND;
  if (args.size() != 1) return DISP_E_BADPARAMCOUNT;
  if (!args[0].is_string()) return DISP_E_TYPEMISMATCH;
  if (fail_at && *fail_at == writes.size()) {
    if (excep) *excep = {kWriteFailure, u"Response object", u"The page output is closed"};
    return DISP_E_EXCEPTION;
  }
  writes.push_back(args[0].as_string());
  return S_OK;
}

HResult RecordingPage::QueryInterface(const Guid& iid, void** out) { return query_dispatch(this, iid, out); }
HResult RecordingPage::GetTypeInfoCount(std::uint32_t* count) {
  *count = 0;
  return S_OK;
}
HResult RecordingPage::GetTypeInfo(std::uint32_t, const InterfaceDesc**) { return DISP_E_BADINDEX; }

HResult RecordingPage::GetIDsOfNames(StringView name, DispId* out) {
  if (!names_equal(name, "Response")) return DISP_E_UNKNOWNNAME;
  *out = kResponseId;
  return S_OK;
}

HResult RecordingPage::Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result,
                              ExceptionInfo*, std::uint32_t*) {
  if (id != kResponseId || !(flags & kPropertyGet)) return DISP_E_MEMBERNOTFOUND;
  if (!args.empty()) return DISP_E_BADPARAMCOUNT;
  if (result) *result = Variant::object(&response_);
  return S_OK;
}

}  // namespace tavrelle::test_support
