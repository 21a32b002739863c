// Script values and automation variants, both ways, and text between UTF-16 and the engine's form.
#include "host/jscript/value_conversion.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "host/jscript/object_proxy.h"
#include "host/jscript/vbarray_enumerator.h"
#include "platform/text/unicode.h"
#include "platform/services/automation_date.h"

// The script's local-time offset (jscript_engine.cc), in seconds, at a time value.
duk_int_t tavrelle_script_local_offset(duk_double_t utc_ms);
// Added to the engine's source (duktape_additions.cc.in): instanceof without calling the
// constructor's @@hasInstance when it is the built-in one.
duk_bool_t tavrelle_instanceof(duk_context* ctx, duk_idx_t idx, void* constructor);
// Also added: the time value of a Date whose conversion to a number would only read it.
duk_bool_t tavrelle_plain_date_value(duk_context* ctx, duk_idx_t idx, duk_double_t* out);
// Also added: the number at `idx`, read in one step; false when the value there is no number.
duk_bool_t tavrelle_number_at(duk_context* ctx, duk_idx_t idx, duk_double_t* out);

namespace tavrelle::jscript {

namespace {

constexpr const char* kByRefKey = "tavrelle.ByRef";
constexpr const char* kDateKey = "tavrelle.Date";

// 1 January 1970 on the automation date's line of milliseconds (day zero is 30 December 1899).
constexpr std::int64_t kUnixEpochMs = 25569LL * 86'400'000LL;

// Source of the holder of by-reference arguments.
constexpr const char* kByRefSource =
    "(function () {\n"
    "  function ByRef(value) {\n"
    "    if (!(this instanceof ByRef)) return new ByRef(value);\n"
    "    this.value = value;\n"
    "  }\n"
    "  ByRef.prototype.valueOf = function () { return this.value; };\n"
    "  ByRef.prototype.toString = function () { return String(this.value); };\n"
    "  return ByRef;\n"
    "})()";

}  // namespace

void push_string16(duk_context* ctx, StringView s) {
  // Most texts a call returns are short and ASCII: each unit is its byte, copied on the stack.
  constexpr std::size_t kShort = 256;
  if (s.size() <= kShort) {
    char bytes[kShort];
    char16_t any = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
      any |= s[i];
      bytes[i] = static_cast<char>(s[i]);
    }
    if (any < 0x80) {
      duk_push_lstring(ctx, bytes, s.size());
      return;
    }
  }
  const std::string bytes = unit_utf8(s);
  duk_push_lstring(ctx, bytes.data(), bytes.size());
}

String get_string16(duk_context* ctx, duk_idx_t idx) {
  duk_size_t n = 0;
  const char* p = duk_get_lstring(ctx, idx, &n);
  if (!p) return String();
  const std::string_view bytes(p, n);
  // Most page text is ASCII: each byte is its unit.
  if (std::all_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
    return String(bytes.begin(), bytes.end());
  return utf16_of_units(bytes);
}

bool is_instance(duk_context* ctx, duk_idx_t idx, void* constructor) {
  return tavrelle_instanceof(ctx, idx, constructor) != 0;
}

std::string_view key_view(duk_context* ctx, duk_idx_t idx) {
  duk_size_t n = 0;
  const char* p = duk_get_lstring(ctx, idx, &n);
  return p ? std::string_view(p, n) : std::string_view();
}

// Pushes the value of `key` on the object at `obj` or its prototypes when it is a data property, and
// returns true; pushes nothing otherwise. No script runs: getters are not called and Proxies are not
// asked, except the engine's own getter of `lineNumber`, which reads what the error recorded.
bool push_plain_property(duk_context* ctx, duk_idx_t obj, const char* key) {
  obj = duk_normalize_index(ctx, obj);
  duk_dup(ctx, obj);
  for (int depth = 0; depth < 32 && duk_is_object(ctx, -1); ++depth) {
    duk_push_string(ctx, key);
    duk_get_prop_desc(ctx, -2, 0);
    if (duk_is_object(ctx, -1)) {
      bool found = false;
      if (duk_has_prop_string(ctx, -1, "value")) {
        duk_get_prop_string(ctx, -1, "value");
        found = true;
      } else if (duk_get_prop_string(ctx, -1, "get") && duk_get_heapptr(ctx, -1) == heap_state(ctx).line_getter) {
        duk_dup(ctx, obj);
        duk_call_method(ctx, 0);
        found = true;
      }
      if (found) {
        duk_remove(ctx, -2);  // the descriptor
        duk_remove(ctx, -2);  // the object it was found on
        return true;
      }
      duk_pop_3(ctx);
      return false;
    }
    duk_pop(ctx);
    duk_get_prototype(ctx, -1);
    duk_remove(ctx, -2);
  }
  duk_pop(ctx);
  return false;
}

void install_value_conversion(duk_context* ctx, duk_idx_t stash, HeapState& state) {
  stash = duk_normalize_index(ctx, stash);
  duk_get_global_string(ctx, "Date");
  state.date = duk_get_heapptr(ctx, -1);
  duk_put_prop_string(ctx, stash, kDateKey);

  duk_eval_string(ctx, kByRefSource);
  duk_dup_top(ctx);
  state.byref = duk_get_heapptr(ctx, -1);
  duk_put_prop_string(ctx, stash, kByRefKey);
  duk_put_global_string(ctx, "ByRef");
}

void push_variant(duk_context* ctx, const Variant& v) {
  switch (v.type()) {
    case VarType::Empty:
      duk_push_undefined(ctx);
      return;
    case VarType::Null:
      duk_push_null(ctx);
      return;
    case VarType::UI1:
      duk_push_int(ctx, v.as_ui1());
      return;
    case VarType::I2:
      duk_push_int(ctx, v.as_i2());
      return;
    case VarType::I4:
      duk_push_int(ctx, v.as_i4());
      return;
    case VarType::R4:
      duk_push_number(ctx, v.as_r4());
      return;
    case VarType::R8:
      duk_push_number(ctx, v.as_r8());
      return;
    case VarType::Currency:
      duk_push_number(ctx, static_cast<double>(v.as_currency()) / 10000);
      return;
    case VarType::Bool:
      duk_push_boolean(ctx, v.as_bool());
      return;
    case VarType::String:
      push_string16(ctx, v.as_string());
      return;
    case VarType::Dispatch:
      push_object(ctx, v.as_object());
      return;
    case VarType::Date: {
      duk_push_heapptr(ctx, heap_state(ctx).date);
      const std::optional<DateTimeParts> p = parts_from_date(v.as_date());
      if (!p) {
        duk_push_nan(ctx);
        duk_new(ctx, 1);
        return;
      }
      // The date's fields as the script's local time: what the page sees is what the date says.
      for (int field : {p->year, p->month - 1, p->day, p->hour, p->minute, p->second, p->millisecond})
        duk_push_int(ctx, field);
      duk_new(ctx, 7);
      return;
    }
    default:
      if (v.is_array()) push_automation_value(ctx, v);
      else duk_push_undefined(ctx);
      return;
  }
}

Variant to_variant(duk_context* ctx, duk_idx_t idx) {
  // Numbers, the values pages pass most, are read at once: an integer within 32 bits (not -0) is a
  // Long, any other number a Double.
  if (double d = 0; tavrelle_number_at(ctx, idx, &d)) {
    if (d >= -2147483648.0 && d <= 2147483647.0) {
      const auto n = static_cast<std::int32_t>(d);
      if (n == d && (n != 0 || !std::signbit(d))) return Variant::i4(n);
    }
    return Variant::r8(d);
  }
  idx = duk_normalize_index(ctx, idx);
  switch (duk_get_type(ctx, idx)) {
    case DUK_TYPE_NONE:
    case DUK_TYPE_UNDEFINED:
      return Variant();
    case DUK_TYPE_NULL:
      return Variant::null();
    case DUK_TYPE_BOOLEAN:
      return Variant::boolean(duk_get_boolean(ctx, idx));
    case DUK_TYPE_STRING:
      return Variant::string(get_string16(ctx, idx));
    case DUK_TYPE_OBJECT: {
      // A plain Date, the object pages pass most, is read without running its conversion.
      double t = 0;
      const bool plain_date = tavrelle_plain_date_value(ctx, idx, &t) != 0;
      if (!plain_date) {
        if (BoundObject* b = bound_at(ctx, idx)) {
          if (!b->obj) raise(ctx, kObjectReleased, u"", u"The object belongs to a page that has ended");
          return Variant::object(b->obj.get());
        }
        if (const Variant* v = automation_value_at(ctx, idx)) return *v;
      }
      if (plain_date || is_instance(ctx, idx, heap_state(ctx).date)) {
        // The fields the Date's getters show are its time value shifted by the local offset: that
        // instant on the automation date's time line is the date.
        if (!plain_date) {
          duk_dup(ctx, idx);
          t = duk_to_number(ctx, -1);
          duk_pop(ctx);
        }
        if (std::isnan(t)) raise(ctx, DISP_E_TYPEMISMATCH, u"", u"Type mismatch: the Date is not valid");
        const auto local_ms = static_cast<std::int64_t>(t) + std::int64_t{tavrelle_script_local_offset(t)} * 1000;
        const double date = date_from_linear_milliseconds(local_ms + kUnixEpochMs);
        // Pages show dates to the second: milliseconds that round within the years 100 to 9999
        // (23:59:59.499 on 31 December 9999) are in range.
        if (!is_valid_date(date) || !parts_from_date(date, TimeResolution::Second))
          raise(ctx, DISP_E_OVERFLOW, u"", u"Overflow: the Date lies outside the years 100 to 9999");
        return Variant::date(date);
      }
      if (is_instance(ctx, idx, heap_state(ctx).byref)) {
        duk_get_prop_string(ctx, idx, "value");
        Variant v = to_variant(ctx, -1);
        duk_pop(ctx);
        return v;
      }
      break;
    }
    default:
      break;
  }
  // Any other script value goes as its text, as "[object Object]" would.
  duk_dup(ctx, idx);
  duk_to_string(ctx, -1);
  Variant v = Variant::string(get_string16(ctx, -1));
  duk_pop(ctx);
  return v;
}

}  // namespace tavrelle::jscript
