#include "platform/automation/variant.h"

#include <atomic>

#include "platform/automation/dispatch.h"
#include "platform/automation/safe_array.h"

namespace tavrelle {
namespace {

// An array's storage, shared by the variants that copied it. It is counted like an object so that
// copying and releasing a variant need not look at its type.
class SharedArray final : public IUnknown {
 public:
  explicit SharedArray(SafeArray a) : array(std::move(a)) {}

  HResult QueryInterface(const Guid&, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
  std::uint32_t Release() override {
    const std::uint32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }
  bool shared() const { return refs_.load(std::memory_order_acquire) > 1; }

  SafeArray array;

 private:
  ~SharedArray() = default;
  std::atomic<std::uint32_t> refs_{1};
};

}  // namespace

const char* var_type_name(VarType t) {
  switch (t) {
    case VarType::Empty: return "empty";
    case VarType::Null: return "null";
    case VarType::UI1: return "ui1";
    case VarType::I2: return "i2";
    case VarType::I4: return "i4";
    case VarType::R4: return "r4";
    case VarType::R8: return "r8";
    case VarType::Currency: return "cy";
    case VarType::Date: return "date";
    case VarType::String: return "str";
    case VarType::Dispatch: return "object";
    case VarType::Bool: return "bool";
    case VarType::Variant: return "variant";
    case VarType::Array:
    case VarType::ArrayOfVariant: return "array";
  }
  return "?";
}

Variant& Variant::operator=(const Variant& o) {
  if (this != &o) {
    Variant copy(o);
    release_value();
    move_from(copy);
  }
  return *this;
}

IDispatch* Variant::as_object() const {
  const Variant& t = target();
  return t.type_ == VarType::Dispatch ? static_cast<IDispatch*>(t.counted_) : nullptr;
}

ComPtr<IDispatch> Variant::object_ref() const { return ComPtr<IDispatch>(as_object()); }

const SafeArray& Variant::as_array() const { return static_cast<const SharedArray*>(target().counted_)->array; }

SafeArray& Variant::array_for_write() {
  Variant& t = target();
  auto* shared = static_cast<SharedArray*>(t.counted_);
  if (shared->shared()) {
    auto* own = new SharedArray(shared->array);
    shared->Release();
    t.counted_ = shared = own;
  }
  return shared->array;
}

void Variant::release_counted() { std::exchange(counted_, nullptr)->Release(); }

void Variant::copy_shared(const Variant& o) {
  str_ = o.str_;
  if (counted_) counted_->AddRef();
}

Variant Variant::with_type(VarType t) {
  Variant v;
  v.type_ = t == VarType::Variant ? VarType::Empty : t;
  if (v.is_array()) v.make_empty_array();
  return v;
}

void Variant::make_empty_array() {
  type_ = VarType::ArrayOfVariant;
  counted_ = new SharedArray(SafeArray::vector({}));
}

Variant Variant::ui1(std::uint8_t x) {
  Variant v = with_type(VarType::UI1);
  v.ui1_ = x;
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
Variant Variant::currency(std::int64_t x) {
  Variant v = with_type(VarType::Currency);
  v.cy_ = x;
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
  v.counted_ = obj;
  if (obj) obj->AddRef();
  return v;
}
Variant Variant::object(ComPtr<IDispatch> obj) {
  Variant v = with_type(VarType::Dispatch);
  v.counted_ = obj.detach();
  return v;
}
Variant Variant::array(SafeArray a) {
  Variant v;  // not with_type, which would give it an empty array of its own first
  v.type_ = VarType::ArrayOfVariant;
  v.counted_ = new SharedArray(std::move(a));
  return v;
}
Variant Variant::ref(Variant& target) {
  Variant v;
  v.ref_ = &target.target();
  return v;
}

bool Variant::is_number() const {
  switch (type()) {
    case VarType::UI1:
    case VarType::I2:
    case VarType::I4:
    case VarType::R4:
    case VarType::R8:
    case VarType::Currency:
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
    case VarType::UI1:
      return a.ui1_ == b.ui1_;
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
    case VarType::Currency:
      return a.cy_ == b.cy_;
    case VarType::String:
      return a.str_ == b.str_;
    case VarType::Dispatch:
      return a.counted_ == b.counted_;
    case VarType::ArrayOfVariant:
      return a.counted_ == b.counted_ || a.as_array().same_as(b.as_array());
    case VarType::Array:
    case VarType::Variant:
      return true;
  }
  return false;
}

}  // namespace tavrelle
