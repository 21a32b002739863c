#pragma once
// The dual interfaces of the Session, Application and Contents objects.
#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

#include "host/objects/internal/host_interfaces.h"
#include "host/objects/session.h"
#include "platform/automation/error.h"
#include "platform/automation/late_bound.h"
#include "platform/automation/type_info.h"
#include "platform/binding/invoke.h"

namespace tavrelle::host::internal {

inline constexpr Guid IID_ISession{0x1A02F41D, 0x6404, 0x4DAD, {0x98, 0xE5, 0x5F, 0x66, 0xE4, 0xA6, 0xF9, 0x64}};
inline constexpr Guid IID_IApplication{0xA9E2FBEB, 0x3333, 0x4C19, {0xB7, 0x4C, 0xBF, 0xA0, 0xC4, 0xA2, 0xF0, 0xB7}};
inline constexpr Guid IID_IStateContents{0x6D2E4ABA, 0x4C6E, 0x4624, {0xB6, 0x18, 0x0A, 0x4A, 0x51, 0x10, 0x88, 0x04}};

// What Session and Application keep of a value: a request field (`Request("user")`, which JScript
// hands over as the list of its values) is kept as its text, or Empty when absent; anything else as
// given, for the store to admit or refuse.
Variant kept_value(const Variant& value);

// The members Session and Application share, first in both interfaces.
class IStateValues : public IDispatch {
 public:
  virtual HResult get_Value(const String& name, Variant* result) = 0;
  virtual HResult put_Value(const String& name, const Variant& value) = 0;
  virtual HResult get_Contents(const Variant& key, Variant* result) = 0;
  virtual HResult put_Contents(const Variant& key, const Variant& value) = 0;
  virtual HResult get_StaticObjects(Variant* result) = 0;

 protected:
  ~IStateValues() = default;
};

class ISession : public IStateValues {
 public:
  virtual HResult get_SessionID(std::int32_t* result) = 0;
  virtual HResult get_Timeout(std::int32_t* result) = 0;
  virtual HResult put_Timeout(std::int32_t minutes) = 0;
  virtual HResult Abandon() = 0;
  virtual HResult get_LCID(std::int32_t* result) = 0;
  virtual HResult put_LCID(std::int32_t lcid) = 0;
  virtual HResult get_CodePage(std::int32_t* result) = 0;
  virtual HResult put_CodePage(std::int32_t code_page) = 0;

 protected:
  ~ISession() = default;
};

class IApplication : public IStateValues {
 public:
  virtual HResult Lock() = 0;
  virtual HResult Unlock() = 0;

 protected:
  ~IApplication() = default;
};

class IStateContents : public IDispatch {
 public:
  virtual HResult get_Item(const Variant& key, Variant* result) = 0;
  virtual HResult put_Item(const Variant& key, const Variant& value) = 0;
  virtual HResult get_Count(std::int32_t* result) = 0;
  virtual HResult get_Key(const Variant& index, Variant* result) = 0;
  virtual HResult Remove(const Variant& key) = 0;
  virtual HResult RemoveAll() = 0;
  virtual HResult get__NewEnum(Variant* result) = 0;

 protected:
  ~IStateContents() = default;
};

// The members Session and Application share (DispIds 0 to 2), first in both their tables:
// StateValuesObject implements them.
inline constexpr ParamDesc kStateName[] = {{"Name", VarType::String}};
inline constexpr ParamDesc kStateNameValue[] = {{"Name", VarType::String}, {"Value", VarType::Variant}};
inline constexpr ParamDesc kStateOptionalKey[] = {{"Key", VarType::Variant, false, true}};
inline constexpr ParamDesc kStateKeyValue[] = {{"Key", VarType::Variant}, {"Value", VarType::Variant}};

inline constexpr FuncDesc kStateMembers[] = {
    {0, "Value", MemberKind::PropertyGet, kStateName, VarType::Variant},
    {0, "Value", MemberKind::PropertyPut, kStateNameValue, VarType::Empty},
    {1, "Contents", MemberKind::PropertyGet, kStateOptionalKey, VarType::Variant},
    {1, "Contents", MemberKind::PropertyPut, kStateKeyValue, VarType::Empty},
    {2, "StaticObjects", MemberKind::PropertyGet, {}, VarType::Dispatch},
};

// The member table of a state object: the shared rows, then `own`.
template <std::size_t N>
constexpr std::array<FuncDesc, std::size(kStateMembers) + N> state_members(const FuncDesc (&own)[N]) {
  std::array<FuncDesc, std::size(kStateMembers) + N> all{};
  std::copy(std::begin(kStateMembers), std::end(kStateMembers), all.begin());
  std::copy(std::begin(own), std::end(own), all.begin() + std::size(kStateMembers));
  return all;
}

// A thunk of a shared member: Invoke hands its thunks the `Interface` pointer, from which the shared
// base is reached.
template <class Interface, auto Member>
HResult state_thunk(void* self, std::span<Variant> slots) {
  IStateValues* state = static_cast<Interface*>(self);
  return thunk_of<Member>(state, slots);
}

// The thunks of a state object's table: those of the shared rows, then `own`.
template <class Interface, std::size_t N>
constexpr std::array<Thunk, std::size(kStateMembers) + N> state_thunks(const Thunk (&own)[N]) {
  std::array<Thunk, std::size(kStateMembers) + N> all{
      &state_thunk<Interface, &IStateValues::get_Value>,
      &state_thunk<Interface, &IStateValues::put_Value>,
      &state_thunk<Interface, &IStateValues::get_Contents>,
      &state_thunk<Interface, &IStateValues::put_Contents>,
      &state_thunk<Interface, &IStateValues::get_StaticObjects>,
  };
  std::copy(std::begin(own), std::end(own), all.begin() + std::size(kStateMembers));
  return all;
}

// What Session and Application share: the default member Value, Contents over their values, and
// StaticObjects, which is empty (global.asa's <OBJECT> tags make no objects).
template <class Derived, class Interface>
class StateValuesObject : public HostObject<Derived, Interface> {
 public:
  HResult get_Value(const String& name, Variant* result) override {
    return catch_at_boundary([&] { *result = values_->get(name); });
  }
  HResult put_Value(const String& name, const Variant& value) override {
    return catch_at_boundary([&] { values_->put(name, kept_value(value)); });
  }
  // Contents without a key is the collection; `Contents(key)` reads and writes through it, as
  // `Session.Contents("cart") = 3` does.
  HResult get_Contents(const Variant& key, Variant* result) override {
    return catch_at_boundary([&] {
      ComPtr<IDispatch> contents = new_contents_object(values_, contents_source_);
      *result = key.value().is_empty() ? Variant::object(contents) : get_property(contents.get(), u"Item", {key});
    });
  }
  HResult put_Contents(const Variant& key, const Variant& value) override {
    return catch_at_boundary(
        [&] { put_property(new_contents_object(values_, contents_source_).get(), u"Item", {key, value}); });
  }
  HResult get_StaticObjects(Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::object(new_static_objects_object(static_source_)); });
  }

 protected:
  StateValuesObject(std::shared_ptr<StateValues> values, const char16_t* contents_source,
                    const char16_t* static_source)
      : values_(std::move(values)), contents_source_(contents_source), static_source_(static_source) {}

 private:
  std::shared_ptr<StateValues> values_;
  const char16_t* contents_source_;
  const char16_t* static_source_;
};

}  // namespace tavrelle::host::internal
