#include "platform/automation/variant.h"

#include "platform/automation/dispatch.h"

namespace tavrelle {

const char* var_type_name(VarType t) {
  switch (t) {
    case VarType::Empty: return "empty";
    case VarType::Null: return "null";
    case VarType::I2: return "i2";
    case VarType::I4: return "i4";
    case VarType::R4: return "r4";
    case VarType::R8: return "r8";
    case VarType::Date: return "date";
    case VarType::String: return "str";
    case VarType::Dispatch: return "object";
    case VarType::Bool: return "bool";
    case VarType::Variant: return "variant";
  }
  return "?";
}

Variant::Variant(const Variant& o) { copy_from(o); }

Variant& Variant::operator=(const Variant& o) {
  if (this != &o) {
    Variant copy(o);
    release_value();
    move_from(copy);
  }
  return *this;
}

ComPtr<IDispatch> Variant::object_ref() const { return ComPtr<IDispatch>(target().obj_); }

void Variant::release_object() { std::exchange(obj_, nullptr)->Release(); }

void Variant::copy_from(const Variant& o) {
  type_ = o.type_;
  r8_ = o.r8_;  // copies whichever member is active: all fit in the double
  str_ = o.str_;
  obj_ = o.obj_;
  if (obj_) obj_->AddRef();
  ref_ = o.ref_;
}

Variant Variant::with_type(VarType t) {
  Variant v;
  v.type_ = t == VarType::Variant ? VarType::Empty : t;
  return v;
}

Variant Variant::i2(std::int16_t x) {
  Variant v = with_type(VarType::I2);
  v.i2_ = x;
  return v;
}
Variant Variant::i4(std::int32_t x) {
  Variant v = with_type(VarType::I4);
  v.i4_ = x;
  return v;
}
Variant Variant::r4(float x) {
  Variant v = with_type(VarType::R4);
  v.r4_ = x;
  return v;
}
Variant Variant::r8(double x) {
  Variant v = with_type(VarType::R8);
  v.r8_ = x;
  return v;
}
Variant Variant::date(double x) {
  Variant v = with_type(VarType::Date);
  v.r8_ = x;
  return v;
}
Variant Variant::boolean(bool x) {
  Variant v = with_type(VarType::Bool);
  v.i2_ = x ? kVariantTrue : kVariantFalse;
  return v;
}
Variant Variant::string(String x) {
  Variant v = with_type(VarType::String);
  v.str_ = std::move(x);
  return v;
}
Variant Variant::object(IDispatch* obj) {
  Variant v = with_type(VarType::Dispatch);
  v.obj_ = obj;
  if (obj) obj->AddRef();
  return v;
}
Variant Variant::object(ComPtr<IDispatch> obj) {
  Variant v = with_type(VarType::Dispatch);
  v.obj_ = obj.detach();
  return v;
}
Variant Variant::ref(Variant& target) {
  Variant v;
  v.ref_ = &target.target();
  return v;
}

bool Variant::is_number() const {
  switch (type()) {
    case VarType::I2:
    case VarType::I4:
    case VarType::R4:
    case VarType::R8:
      return true;
    default:
      return false;
  }
}

bool Variant::same_as(const Variant& o) const {
  const Variant& a = target();
  const Variant& b = o.target();
  if (a.type_ != b.type_) return false;
  switch (a.type_) {
    case VarType::Empty:
    case VarType::Null:
      return true;
    case VarType::I2:
    case VarType::Bool:
      return a.i2_ == b.i2_;
    case VarType::I4:
      return a.i4_ == b.i4_;
    case VarType::R4:
      return a.r4_ == b.r4_;
    case VarType::R8:
    case VarType::Date:
      return a.r8_ == b.r8_;
    case VarType::String:
      return a.str_ == b.str_;
    case VarType::Dispatch:
      return a.obj_ == b.obj_;
    case VarType::Variant:
      return true;
  }
  return false;
}

}  // namespace tavrelle
