// Tests and facts about values and the run: IsDate, IsNumeric, IsEmpty, IsNull, IsObject, TypeName,
// VarType; the engine's name and version; GetLocale and SetLocale; RGB; CreateObject and GetObject.
//
// TypeName of an object is the name of its type description, with the leading "_" of a component's
// default interface dropped ("NelvoDate"); "Nothing" for an empty object reference.
//
// Locales are named by their identifiers (1033 en-US, 1036 fr-FR, ...) or their tags ("fr-fr"). A page
// that calls SetLocale changes its own locale for the rest of its run; SetLocale(0) returns to the
// server's. Both return the identifier in force before.
#include "host/vbscript/library/internal/arguments.h"
#include "host/vbscript/library/internal/groups.h"
#include "platform/automation/type_info.h"
#include "platform/services/locale_ids.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::vbscript::library {
namespace {

// What IsDate, IsNumeric, IsEmpty, IsNull and VarType test: an object stands for its default member's
// value (`IsEmpty(Request.Form("absent"))` is True, `VarType(obj)` the type of that value); an object
// without a default member, and Nothing, stand for themselves. IsObject and TypeName take the object.
// A procedure reference (GetRef), which has no type description, is not called to find out.
Variant tested_value(const Variant& arg) {
  Variant v = arg.value();
  for (int depth = 0; depth < 8 && v.is_object() && v.as_object(); ++depth) {
    const InterfaceDesc* desc = nullptr;
    if (failed(v.as_object()->GetTypeInfo(0, &desc))) return v;
    try {
      v = value_of(v);
    } catch (const AutomationError& e) {
      if (e.number() == DISP_E_MEMBERNOTFOUND || e.number() == DISP_E_BADPARAMCOUNT ||
          e.number() == vbs_error(kObjectDoesNotSupportMember))
        return v;
      throw;
    }
  }
  return v;
}

Variant is_date_test(CallContext&, std::span<Variant> args) {
  const Variant v = tested_value(Args(args)[0]);
  return Variant::boolean(!v.is_object() && is_date(v));
}

// Numbers, Booleans and Empty are numeric; text when it reads as a number; dates are not.
Variant is_numeric_test(CallContext&, std::span<Variant> args) {
  const Variant v = tested_value(Args(args)[0]);
  return Variant::boolean(v.is_empty() || v.type() == VarType::Bool || (!v.is_object() && is_numeric(v)));
}

Variant is_empty_test(CallContext&, std::span<Variant> args) { return Variant::boolean(tested_value(Args(args)[0]).is_empty()); }
Variant is_null_test(CallContext&, std::span<Variant> args) { return Variant::boolean(tested_value(Args(args)[0]).is_null()); }
Variant is_object_test(CallContext&, std::span<Variant> args) { return Variant::boolean(Args(args)[0].is_object()); }

String object_type_name(IDispatch* obj) {
  if (!obj) return u"Nothing";
  const InterfaceDesc* desc = nullptr;
  if (failed(obj->GetTypeInfo(0, &desc)) || !desc) return u"Object";
  std::string_view name = desc->name;
  if (name.starts_with('_')) name.remove_prefix(1);
  return String(name.begin(), name.end());
}

Variant type_name(CallContext&, std::span<Variant> args) {
  const Variant& v = Args(args)[0];
  switch (v.type()) {
    case VarType::Empty: return u"Empty"_v;
    case VarType::Null: return u"Null"_v;
    case VarType::UI1: return u"Byte"_v;
    case VarType::I2: return u"Integer"_v;
    case VarType::I4: return u"Long"_v;
    case VarType::R4: return u"Single"_v;
    case VarType::R8: return u"Double"_v;
    case VarType::Date: return u"Date"_v;
    case VarType::String: return u"String"_v;
    case VarType::Dispatch: return Variant::string(object_type_name(v.as_object()));
    case VarType::Bool: return u"Boolean"_v;
    case VarType::Currency: return u"Currency"_v;
    default: break;
  }
  if (v.is_array()) return u"Variant()"_v;
  if (is_missing(v)) return u"Error"_v;
  return u"Unknown"_v;
}

Variant var_type(CallContext&, std::span<Variant> args) {
  return Variant::i2(static_cast<std::int16_t>(tested_value(Args(args)[0]).type()));
}

Variant script_engine(CallContext&, std::span<Variant>) { return u"VBScript"_v; }
Variant engine_major(CallContext&, std::span<Variant>) { return Variant::i4(5); }
Variant engine_minor(CallContext&, std::span<Variant>) { return Variant::i4(8); }
Variant engine_build(CallContext&, std::span<Variant>) { return Variant::i4(16384); }

// A locale named by its identifier or its tag ("fr-fr"); text that reads as a number is an identifier.
const LocaleId* locale_id_of(const Variant& v) {
  if (v.is_string()) {
    if (const LocaleId* id = find_locale_tag(v.as_string())) return id;
    if (const std::optional<double> n = try_parse_number(v.as_string(), Locale::built_in_en_us()))
      return locale_id_of(Variant::r8(*n));
    return nullptr;
  }
  return find_locale_id(to_int32(v));
}

Variant get_locale(CallContext& c, std::span<Variant>) { return Variant::i4(lcid_of(c.host.locale())); }

Variant set_locale(CallContext& c, std::span<Variant> args) {
  Args a(args);
  const std::int32_t previous = lcid_of(c.host.locale());
  const Variant v = a.has(0) ? a.value(0) : Variant::i4(0);
  require_value(v);
  if (!v.is_string() && to_int32(v) == 0) {
    c.host.set_locale(process_locale());
  } else {
    const LocaleId* id = locale_id_of(v);
    if (!id) raise_error(kInvalidCall);
    c.host.set_locale(locale_of(*id));
  }
  return Variant::i4(previous);
}

// RGB(red, green, blue): each 0-255 (larger values count as 255), red in the low byte.
Variant rgb(CallContext&, std::span<Variant> args) {
  Args a(args);
  std::int32_t value = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const std::int32_t n = a.integer(i);
    if (n < 0) raise_error(kInvalidCall);
    value |= std::min(n, 255) << (8 * i);
  }
  return Variant::i4(value);
}

// A ProgID nothing can create is VBScript's own error 429 naming it, not the page host's
// "Invalid class string" that Server.CreateObject reports; a component's own failure passes as it is.
Variant create_object(CallContext& c, std::span<Variant> args) {
  const String progid = Args(args).text(0);
  try {
    return Variant::object(c.host.create_object(progid));
  } catch (const AutomationError& e) {
    if (e.number() != REGDB_E_CLASSNOTREG && e.number() != CLASS_E_CLASSNOTAVAILABLE &&
        e.number() != vbs_error(kCannotCreateObject))
      throw;
    raise_error(kCannotCreateObject, error_text(kCannotCreateObject) + u": '" + progid + u"'");
  }
}

// A page host holds no running objects nor documents to bind to.
Variant get_object(CallContext&, std::span<Variant>) { raise_error(429); }
// Nobody sits at the server's screen.
Variant dialog_box(CallContext&, std::span<Variant>) { raise_error(70); }

constexpr Builtin kFunctions[] = {
    {u"CreateObject", 1, 2, guarded<create_object>},
    {u"GetLocale", 0, 0, guarded<get_locale>},
    {u"GetObject", 0, 2, guarded<get_object>},
    {u"InputBox", 1, 7, guarded<dialog_box>},
    {u"IsDate", 1, 1, guarded<is_date_test>},
    {u"IsEmpty", 1, 1, guarded<is_empty_test>},
    {u"IsNull", 1, 1, guarded<is_null_test>},
    {u"IsNumeric", 1, 1, guarded<is_numeric_test>},
    {u"IsObject", 1, 1, guarded<is_object_test>},
    {u"MsgBox", 1, 5, guarded<dialog_box>},
    {u"RGB", 3, 3, guarded<rgb>},
    {u"ScriptEngine", 0, 0, guarded<script_engine>},
    {u"ScriptEngineBuildVersion", 0, 0, guarded<engine_build>},
    {u"ScriptEngineMajorVersion", 0, 0, guarded<engine_major>},
    {u"ScriptEngineMinorVersion", 0, 0, guarded<engine_minor>},
    {u"SetLocale", 0, 1, guarded_unpinned<set_locale>},
    {u"TypeName", 1, 1, guarded<type_name>},
    {u"VarType", 1, 1, guarded<var_type>},
};

}  // namespace

std::span<const Builtin> info_functions() { return kFunctions; }

}  // namespace tavrelle::vbscript::library
