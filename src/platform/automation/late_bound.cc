#include "platform/automation/late_bound.h"

namespace tavrelle {
namespace {
[[noreturn]] void raise(HResult hr, ExceptionInfo& excep) {
  if (hr == DISP_E_EXCEPTION) throw AutomationError(excep.scode, std::move(excep.source), std::move(excep.description));
  throw AutomationError(hr);
}
}  // namespace

DispId dispid_of(IDispatch* obj, StringView name) {
  if (!obj) throw AutomationError::object_not_set();
  DispId id = DISPID_UNKNOWN;
  HResult hr = obj->GetIDsOfNames(name, &id);
  if (hr == DISP_E_UNKNOWNNAME)
    throw AutomationError(hr, u"", String(standard_description(hr)) + u": '" + String(name) + u"'");
  if (failed(hr)) throw AutomationError(hr);
  return id;
}

Variant invoke(IDispatch* obj, DispId id, std::uint16_t flags, std::span<Variant> args) {
  if (!obj) throw AutomationError::object_not_set();
  Variant result;
  ExceptionInfo excep;
  HResult hr = obj->Invoke(id, flags, args, &result, &excep, nullptr);
  if (failed(hr)) raise(hr, excep);
  return result;
}

void invoke_without_result(IDispatch* obj, DispId id, std::uint16_t flags, std::span<Variant> args) {
  if (!obj) throw AutomationError::object_not_set();
  ExceptionInfo excep;
  HResult hr = obj->Invoke(id, flags, args, nullptr, &excep, nullptr);
  if (failed(hr)) raise(hr, excep);
}

Variant invoke(IDispatch* obj, StringView name, std::uint16_t flags, std::span<Variant> args) {
  return invoke(obj, dispid_of(obj, name), flags, args);
}

Variant get_property(IDispatch* obj, StringView name, std::span<Variant> args) {
  return invoke(obj, name, kPropertyGet | kMethod, args);
}

void put_property(IDispatch* obj, StringView name, std::span<Variant> args_then_value) {
  invoke_without_result(obj, dispid_of(obj, name), kPropertyPut, args_then_value);
}

Variant call_method(IDispatch* obj, StringView name, std::span<Variant> args) {
  return invoke(obj, name, kMethod, args);
}

ComPtr<IDispatch> object_of(const Variant& v) {
  if (!v.is_object()) throw AutomationError::type_mismatch();
  if (!v.as_object()) throw AutomationError::object_not_set();
  return v.object_ref();
}

}  // namespace tavrelle
