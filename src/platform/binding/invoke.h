#pragma once
// Invocation driven by the type description: the invoker finds the member, checks the argument count,
// coerces each argument to its declared type, fills optional defaults, calls the member through a
// thunk and writes changed by-reference arguments back to the caller's variants.
//
// A thunk is generated from a dual-interface member function. Each argument slot holds a value of
// the declared type; the slot after the parameters, present when the member has a result, receives
// the result. Parameter types map to slots as follows:
//   const String&, String*        string (by value, by reference)
//   const Variant&, Variant*      any value (a by-reference Variant* is the caller's own variant)
//   std::int16_t, std::int16_t*   integer16;  std::int32_t, std::int32_t*  integer32
//   double, double*               date or double;  float*  single;  bool  Boolean;  IDispatch*  object
#include <atomic>
#include <cstdint>
#include <span>
#include <utility>

#include "platform/automation/dispatch.h"
#include "platform/automation/error.h"
#include "platform/automation/type_info.h"
#include "platform/binding/member_table.h"
#include "platform/binding/variant_buffer.h"
#include "platform/export.h"

namespace tavrelle {

using Thunk = HResult (*)(void* self, std::span<Variant> slots);

// Invoke on `self` through the interface of `members`, whose members align with `thunks`.
TAVRELLE_PLATFORM_API HResult invoke_described(const MemberTable& members, std::span<const Thunk> thunks, void* self,
                                               DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result,
                                               ExceptionInfo* excep, std::uint32_t* arg_err);
// The same through the description alone, which is scanned for the member on each call (the entry
// point of components built against an earlier runtime).
TAVRELLE_PLATFORM_API HResult invoke_described(const InterfaceDesc& desc, std::span<const Thunk> thunks, void* self,
                                               DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result,
                                               ExceptionInfo* excep, std::uint32_t* arg_err);

namespace detail {
template <class T>
struct SlotArg;
template <>
struct SlotArg<const String&> {
  static const String& get(Variant& s) { return s.as_string(); }
};
template <>
struct SlotArg<String*> {
  static String* get(Variant& s) { return s.string_storage(); }
};
template <>
struct SlotArg<const Variant&> {
  static const Variant& get(Variant& s) { return s.target(); }
};
template <>
struct SlotArg<Variant*> {
  static Variant* get(Variant& s) { return &s.target(); }
};
template <>
struct SlotArg<std::int16_t> {
  static std::int16_t get(Variant& s) { return s.as_i2(); }
};
template <>
struct SlotArg<std::int16_t*> {
  static std::int16_t* get(Variant& s) { return s.i2_storage(); }
};
template <>
struct SlotArg<std::int32_t> {
  static std::int32_t get(Variant& s) { return s.as_i4(); }
};
template <>
struct SlotArg<std::int32_t*> {
  static std::int32_t* get(Variant& s) { return s.i4_storage(); }
};
template <>
struct SlotArg<double> {
  static double get(Variant& s) { return s.as_r8(); }
};
template <>
struct SlotArg<double*> {
  static double* get(Variant& s) { return s.r8_storage(); }
};
template <>
struct SlotArg<float*> {
  static float* get(Variant& s) { return s.r4_storage(); }
};
template <>
struct SlotArg<bool> {
  static bool get(Variant& s) { return s.as_bool(); }
};
template <>
struct SlotArg<IDispatch*> {
  static IDispatch* get(Variant& s) { return s.as_object(); }
};

// The invoker's general path, for calls that need slots of their own: arguments converted to their
// declared types, copies of typed by-reference arguments written back when changed, defaults of
// optional parameters and the result's slot.
TAVRELLE_PLATFORM_API HResult call_with_slots(const FuncDesc* f, Thunk thunk, void* self, std::span<Variant> args,
                                              Variant* result, ExceptionInfo* excep, std::uint32_t* arg_err);
// The report of a call with more or fewer arguments than `f` takes.
TAVRELLE_PLATFORM_API HResult bad_param_count(const FuncDesc& f, std::size_t given, ExceptionInfo* excep);

// Whether every argument can be its own slot: by value, and of the declared type or for a variant
// parameter.
inline bool passes_as_slots(const FuncDesc& f, std::span<const Variant> args) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const ParamDesc& p = f.params[i];
    if (p.by_ref || (p.type != VarType::Variant && args[i].type() != p.type)) return false;
  }
  return true;
}

// Whether one of `args` is or refers to `v`.
inline bool refers_to(std::span<const Variant> args, const Variant* v) {
  for (const Variant& a : args)
    if (&a == v || &a.target() == v) return true;
  return false;
}

// Calls `f` with `slots` whose last one is (or refers to) `result`, which the member fills: it is
// given the declared type first and made empty again when the member fails.
inline HResult call_into_result(const FuncDesc& f, Thunk thunk, void* self, std::span<Variant> slots, Variant* result,
                                ExceptionInfo* excep) {
  result->set_type(f.result);
  const HResult hr = thunk(self, slots);
  if (failed(hr)) {
    result->set_type(VarType::Empty);
    fill_exception(hr, excep);
    return DISP_E_EXCEPTION;
  }
  return S_OK;
}

// Calls `f` through its thunk. The most frequent kinds of call need no converted slots and are made
// here, inline in the object's Invoke; every other call takes call_with_slots.
inline HResult call_member(const FuncDesc& f, Thunk thunk, void* self, std::span<Variant> args, Variant* result,
                           ExceptionInfo* excep, std::uint32_t* arg_err) {
  const std::size_t declared = f.params.size();
  if (args.size() > declared) return bad_param_count(f, args.size(), excep);
  const bool has_result = f.result != VarType::Empty;

  // A call without a result whose arguments all go by value and already have their declared types
  // (a page's writes, a collection's puts) hands the caller's variants to the member as its slots:
  // the member sees a by-value slot only through a const reference, so there is nothing to copy,
  // convert or write back.
  if (!has_result && args.size() == declared && passes_as_slots(f, args)) {
    const HResult hr = thunk(self, args);
    if (failed(hr)) {
      fill_exception(hr, excep);
      return DISP_E_EXCEPTION;
    }
    if (result) result->set_type(VarType::Empty);
    return S_OK;
  }

  // A call with a result writes it straight into the caller's variant when that is empty, no
  // reference and none of the arguments: nothing is moved after the call, and a failure leaves the
  // variant empty, as it was. A member without parameters (a property read) takes that variant as
  // its only slot; one whose arguments pass as slots (a collection's Exists or Item) takes slots
  // that refer to the caller's arguments and to that variant.
  if (has_result && result && !result->is_ref() && result->is_empty() && args.size() == declared) {
    if (declared == 0) return call_into_result(f, thunk, self, {result, 1}, result, excep);
    if (passes_as_slots(f, args) && !refers_to(args, result)) {
      VariantBuffer slots(declared + 1);
      for (Variant& a : args) slots.add_made([&] { return Variant::ref(a.target()); });
      slots.add_made([&] { return Variant::ref(*result); });
      return call_into_result(f, thunk, self, slots.items(), result, excep);
    }
  }
  return call_with_slots(&f, thunk, self, args, result, excep, arg_err);
}

template <auto Member>
struct ThunkFor;
template <class I, class... A, HResult (I::*Member)(A...)>
struct ThunkFor<Member> {
  static HResult call(void* self, std::span<Variant> slots) {
    return call_with(static_cast<I*>(self), slots, std::index_sequence_for<A...>{});
  }
  template <std::size_t... N>
  static HResult call_with(I* self, [[maybe_unused]] std::span<Variant> slots, std::index_sequence<N...>) {
    return (self->*Member)(SlotArg<A>::get(slots[N])...);
  }
};
}  // namespace detail

// The thunk of a dual-interface member function.
template <auto Member>
inline constexpr Thunk thunk_of = &detail::ThunkFor<Member>::call;

// IUnknown and IDispatch for an object whose default interface `Interface` (derived from IDispatch)
// is described by `Derived::interface_desc()` with thunks `Derived::thunks()`.
template <class Derived, class Interface>
class DispatchObject : public Interface {
 public:
  HResult QueryInterface(const Guid& iid, void** out) override {
    if (!out) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == Derived::interface_desc().iid) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    std::uint32_t left = --refs_;
    if (left == 0) delete static_cast<Derived*>(this);
    return left;
  }
  HResult GetTypeInfoCount(std::uint32_t* count) override {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
  }
  HResult GetTypeInfo(std::uint32_t index, const InterfaceDesc** out) override {
    if (!out) return E_POINTER;
    if (index != 0) return DISP_E_BADINDEX;
    *out = &Derived::interface_desc();
    return S_OK;
  }
  HResult GetIDsOfNames(StringView name, DispId* out) override {
    if (!out) return E_POINTER;
    *out = Derived::interface_desc().id_of(name);
    return *out == DISPID_UNKNOWN ? DISP_E_UNKNOWNNAME : S_OK;
  }
  HResult Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result, ExceptionInfo* excep,
                 std::uint32_t* arg_err) override {
    // The call is made here rather than through invoke_described: one function between the caller
    // and the member.
    static const MemberTable members(Derived::interface_desc());
    const FuncDesc* f = members.select(id, flags);
    if (!f) return DISP_E_MEMBERNOTFOUND;
    const Thunk thunk = Derived::thunks()[static_cast<std::size_t>(f - members.desc().members.data())];
    return detail::call_member(*f, thunk, static_cast<Interface*>(this), args, result, excep, arg_err);
  }

 protected:
  DispatchObject() = default;
  virtual ~DispatchObject() = default;

 private:
  std::atomic<std::uint32_t> refs_{1};  // the creator's reference
};

}  // namespace tavrelle
