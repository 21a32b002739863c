#include "host/vbscript/library/internal/arguments.h"

#include "platform/automation/late_bound.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::vbscript::library {
namespace {
constexpr HResult kDivisionByZeroResult = hresult(0x80020012);  // DISP_E_DIVBYZERO
}  // namespace

void raise_as_vbscript(const AutomationError& e) {
  switch (e.number()) {
    case DISP_E_TYPEMISMATCH: raise_error(kTypeMismatch);
    case DISP_E_OVERFLOW: raise_error(kOverflow);
    case E_INVALIDARG: raise_error(kInvalidCall);
    case kDivisionByZeroResult: raise_error(11);
    default: throw e;
  }
}

Variant value_of(const Variant& v) {
  if (!v.is_object()) return v.value();
  return invoke(object_of(v).get(), DISPID_VALUE, kPropertyGet | kMethod, {});
}

void require_value(const Variant& v) {
  if (v.is_null()) raise_error(kInvalidUseOfNull);
}

const Variant& Args::operator[](std::size_t i) const {
  static const Variant empty{};
  return i < args_.size() ? args_[i].target() : empty;
}

// Reads the argument in place; only an object's default value is fetched into a temporary.
template <class F>
auto Args::read(std::size_t i, F&& f) const {
  const Variant& v = (*this)[i];
  if (v.is_object()) {
    const Variant fetched = value_of(v);
    require_value(fetched);
    return f(fetched);
  }
  require_value(v);
  return f(v);
}

String Args::text(std::size_t i) const {
  return read(i, [](const Variant& v) { return text_of(v); });
}

TextArg::TextArg(const Args& a, std::size_t i) {
  if (const Variant& v = a[i]; v.is_string()) {
    view_ = v.as_string();
    return;
  }
  made_ = a.text(i);
  view_ = made_;
}

std::int32_t Args::integer(std::size_t i) const {
  return read(i, [](const Variant& v) { return to_int32(v); });
}

double Args::number(std::size_t i) const {
  return read(i, [](const Variant& v) { return to_double(v); });
}

bool Args::flag(std::size_t i) const {
  return read(i, [](const Variant& v) { return change_type(v, VarType::Bool).as_bool(); });
}

int compare_mode(const Args& a, std::size_t i) {
  const std::int32_t mode = a.integer_or(i, 0);
  if (mode < 0 || mode > 2) raise_error(kInvalidCall);
  return mode == 0 ? 0 : 1;
}

}  // namespace tavrelle::vbscript::library
