#pragma once
// The automation tagged value. Strings are counted UTF-16; positions and lengths count UTF-16 units.
//
// A by-reference variant refers to another variant owned by the caller, so that a member can write
// its outputs there. Accessors look through one level of reference.
//
// An array variant holds a SafeArray of variants. Copies share the array until one of them writes
// through array_for_write(), which first takes a copy of its own: arrays behave as values, as a page
// script's assignment copies them, and passing one around costs a reference count.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/automation/unknown.h"
#include "platform/export.h"

namespace tavrelle {

using String = std::u16string;
using StringView = std::u16string_view;

class IDispatch;
class SafeArray;

// Type tags, numbered as automation numbers them.
enum class VarType : std::uint16_t {
  Empty = 0,
  Null = 1,
  I2 = 2,
  I4 = 3,
  R4 = 4,
  R8 = 5,
  Currency = 6,  // a count of ten-thousandths in 64 bits
  Date = 7,
  String = 8,
  Dispatch = 9,
  Bool = 11,
  Variant = 12,  // used in type descriptions: "any value"
  UI1 = 17,      // Byte: a whole number 0-255
  Array = 0x2000,  // a flag on the element type
  ArrayOfVariant = 0x200C,  // the only array type: Array | Variant
};

// The automation Boolean: true is -1.
inline constexpr std::int16_t kVariantTrue = -1;
inline constexpr std::int16_t kVariantFalse = 0;

// Name of a type tag as the command line and the type library listing print it ("i2", "str", ...).
TAVRELLE_PLATFORM_API const char* var_type_name(VarType t);

class TAVRELLE_PLATFORM_API Variant {
 public:
  Variant() = default;
  // Copies are on every call path too: a value without text or count is copied inline (r8_ holds
  // whichever member is active: all fit in the double), the rest by copy_shared().
  Variant(const Variant& o) : type_(o.type_), r8_(o.r8_), counted_(o.counted_), ref_(o.ref_) {
    if (counted_ || !o.str_.empty()) copy_shared(o);
  }
  Variant(Variant&& o) noexcept { move_from(o); }
  Variant& operator=(const Variant& o);
  Variant& operator=(Variant&& o) noexcept {
    if (this != &o) {
      release_value();
      move_from(o);
    }
    return *this;
  }
  ~Variant() {
    if (counted_) release_counted();
  }

  static Variant null() { return with_type(VarType::Null); }
  static Variant ui1(std::uint8_t v);
  static Variant i2(std::int16_t v);
  static Variant i4(std::int32_t v);
  static Variant r4(float v);
  static Variant r8(double v);
  // `scaled` is the amount times 10,000: Variant::currency(15000) is 1.5.
  static Variant currency(std::int64_t scaled);
  static Variant date(double v);
  static Variant boolean(bool v);
  static Variant string(String v);
  static Variant string(StringView v) { return string(String(v)); }
  static Variant string(const char16_t* v) { return string(String(v)); }
  // Takes a new reference of `obj`; a null pointer gives an object variant holding nothing.
  static Variant object(IDispatch* obj);
  static Variant object(ComPtr<IDispatch> obj);
  // A by-reference variant that refers to `target`, which must outlive it.
  static Variant ref(Variant& target);
  static Variant array(SafeArray a);

  // The type of the value, looking through a reference.
  VarType type() const { return target().type_; }
  bool is_ref() const { return ref_ != nullptr; }
  bool is_empty() const { return type() == VarType::Empty; }
  bool is_null() const { return type() == VarType::Null; }
  bool is_string() const { return type() == VarType::String; }
  bool is_object() const { return type() == VarType::Dispatch; }
  bool is_array() const { return (static_cast<std::uint16_t>(type()) & static_cast<std::uint16_t>(VarType::Array)) != 0; }
  bool is_number() const;  // UI1, I2, I4, R4, R8, Currency

  // The variant a reference refers to, or this one.
  const Variant& target() const { return ref_ ? *ref_ : *this; }
  Variant& target() { return ref_ ? *ref_ : *this; }
  // A copy of the value without the reference.
  Variant value() const { return target(); }

  // Typed access; the type must match (checked in debug builds).
  std::uint8_t as_ui1() const { return target().ui1_; }
  std::int16_t as_i2() const { return target().i2_; }
  std::int32_t as_i4() const { return target().i4_; }
  float as_r4() const { return target().r4_; }
  double as_r8() const { return target().r8_; }
  std::int64_t as_currency() const { return target().cy_; }
  double as_date() const { return target().r8_; }
  bool as_bool() const { return target().i2_ != 0; }
  const String& as_string() const { return target().str_; }
  // The object of an object variant; nullptr for every other variant.
  IDispatch* as_object() const;
  ComPtr<IDispatch> object_ref() const;
  // The array of an array variant (is_array() must hold), shared with the variant's copies.
  const SafeArray& as_array() const;
  // The array for changing its elements or bounds: unshared from every copy first.
  SafeArray& array_for_write();

  // Storage of the value for members that write through typed pointers. The variant keeps its type.
  std::int16_t* i2_storage() { return &target().i2_; }
  std::int32_t* i4_storage() { return &target().i4_; }
  float* r4_storage() { return &target().r4_; }
  double* r8_storage() { return &target().r8_; }
  String* string_storage() { return &target().str_; }

  // Exact equality of type and value (objects by identity); used to tell whether a member changed an
  // argument. Not the comparison of page scripts.
  bool same_as(const Variant& o) const;

  // A fresh value of type `t` (zero, empty text, no object, or an array of no elements).
  static Variant with_type(VarType t);
  // Makes this variant a fresh value of type `t`.
  void set_type(VarType t) {
    release_value();
    type_ = t == VarType::Variant ? VarType::Empty : t;
    r8_ = 0;
    if (is_array()) make_empty_array();
  }

 private:
  // Moves and releases are on every call path, so they stay inline and cheap: objects and arrays
  // alike are one counted pointer, released without looking at the type.
  void release_value() {
    if (counted_) release_counted();
    str_.clear();
    ref_ = nullptr;
    type_ = VarType::Empty;
  }
  void release_counted();
  void copy_shared(const Variant& o);
  void make_empty_array();
  // Called with this variant released (its text empty), so only a text there is to take is moved
  // (inline, where a swap of the strings is a call).
  void move_from(Variant& o) noexcept {
    type_ = o.type_;
    r8_ = o.r8_;
    if (!o.str_.empty()) str_ = std::move(o.str_);
    counted_ = o.counted_;
    o.counted_ = nullptr;
    ref_ = o.ref_;
    o.ref_ = nullptr;
    o.type_ = VarType::Empty;
  }

  VarType type_ = VarType::Empty;
  union {
    std::uint8_t ui1_;
    std::int16_t i2_;
    std::int32_t i4_;
    float r4_;
    double r8_ = 0;  // R8 and Date
    std::int64_t cy_;
  };
  String str_;
  IUnknown* counted_ = nullptr;  // one reference held: the object, or the array's shared storage
  Variant* ref_ = nullptr;
};

// Handy literal for tests and tables: u"text" as a string variant.
inline Variant operator""_v(const char16_t* s, std::size_t n) { return Variant::string(String(s, n)); }

}  // namespace tavrelle
