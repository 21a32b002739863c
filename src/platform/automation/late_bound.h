#pragma once
// Client side of late binding: calls on an object by member name or id. Failures throw
// AutomationError: a call on no object gives the object-not-set error, an unknown name
// DISP_E_UNKNOWNNAME with the name in its description ("...: 'Versoin'"), and a member's own failure
// its exception report unchanged.
#include <initializer_list>
#include <span>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/export.h"

namespace tavrelle {

TAVRELLE_PLATFORM_API DispId dispid_of(IDispatch* obj, StringView name);
TAVRELLE_PLATFORM_API Variant invoke(IDispatch* obj, DispId id, std::uint16_t flags, std::span<Variant> args);
TAVRELLE_PLATFORM_API Variant invoke(IDispatch* obj, StringView name, std::uint16_t flags, std::span<Variant> args);
// A call whose result the caller does not want (a write, a put): the object is given no result
// variant to fill.
TAVRELLE_PLATFORM_API void invoke_without_result(IDispatch* obj, DispId id, std::uint16_t flags,
                                                 std::span<Variant> args);

// Property get (with optional index arguments), property put (the value last), method call.
TAVRELLE_PLATFORM_API Variant get_property(IDispatch* obj, StringView name, std::span<Variant> args = {});
TAVRELLE_PLATFORM_API void put_property(IDispatch* obj, StringView name, std::span<Variant> args_then_value);
TAVRELLE_PLATFORM_API Variant call_method(IDispatch* obj, StringView name, std::span<Variant> args = {});

inline Variant get_property(IDispatch* obj, StringView name, std::initializer_list<Variant> args) {
  std::vector<Variant> a(args);
  return get_property(obj, name, a);
}
inline void put_property(IDispatch* obj, StringView name, std::initializer_list<Variant> args_then_value) {
  std::vector<Variant> a(args_then_value);
  put_property(obj, name, a);
}
inline Variant call_method(IDispatch* obj, StringView name, std::initializer_list<Variant> args) {
  std::vector<Variant> a(args);
  return call_method(obj, name, a);
}

// The object a variant holds: type mismatch when it holds no object variant, object-not-set when
// it holds an empty reference.
TAVRELLE_PLATFORM_API ComPtr<IDispatch> object_of(const Variant& v);

}  // namespace tavrelle
