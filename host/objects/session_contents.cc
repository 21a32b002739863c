// The Contents collection of Session and Application: their values by name or by 1-based position;
// For Each goes over the names (_NewEnum).
#include "host/objects/internal/session_interfaces.h"
#include "host/objects/session.h"
#include "platform/automation/enumeration.h"
#include "platform/automation/error.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::host {
namespace {

using internal::HostObject;
using internal::IStateContents;

constexpr HResult kSubscriptOutOfRange = hresult(0x800A0009);

class Contents final : public HostObject<Contents, IStateContents> {
 public:
  Contents(std::shared_ptr<StateValues> values, String source) : values_(std::move(values)), source_(std::move(source)) {}

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult get_Item(const Variant& key, Variant* result) override {
    return catch_at_boundary([&] {
      if (key.value().is_number()) {
        *result = at(key).second;
      } else {
        *result = values_->get(text_of(key));
      }
    });
  }
  HResult put_Item(const Variant& key, const Variant& value) override {
    return catch_at_boundary([&] { values_->put(name_of(key), internal::kept_value(value)); });
  }
  HResult get_Count(std::int32_t* result) override {
    return catch_at_boundary([&] { *result = static_cast<std::int32_t>(values_->all().size()); });
  }
  HResult get_Key(const Variant& index, Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::string(at(index).first); });
  }
  HResult Remove(const Variant& key) override {
    return catch_at_boundary([&] { values_->remove(name_of(key)); });
  }
  HResult RemoveAll() override {
    return catch_at_boundary([&] { values_->remove_all(); });
  }
  HResult get__NewEnum(Variant* result) override {
    return catch_at_boundary([&] {
      std::vector<Variant> names;
      for (auto& [name, value] : values_->all()) names.push_back(Variant::string(std::move(name)));
      *result = Variant::object(list_enumerator(std::move(names)));
    });
  }

 private:
  // The entry at a 1-based position.
  std::pair<String, Variant> at(const Variant& index) {
    const std::int32_t i = to_int32(index);
    auto all = values_->all();
    if (i < 1 || static_cast<std::size_t>(i) > all.size())
      throw AutomationError(kSubscriptOutOfRange, source_, standard_description(kSubscriptOutOfRange));
    return std::move(all[static_cast<std::size_t>(i - 1)]);
  }
  String name_of(const Variant& key) { return key.value().is_number() ? at(key).first : text_of(key); }

  std::shared_ptr<StateValues> values_;
  String source_;
};

using K = MemberKind;
using T = VarType;

constexpr ParamDesc kKey[] = {{"Key", T::Variant}};
constexpr ParamDesc kKeyValue[] = {{"Key", T::Variant}, {"Value", T::Variant}};
constexpr ParamDesc kIndex[] = {{"Index", T::Variant}};

constexpr FuncDesc kMembers[] = {
    {0, "Item", K::PropertyGet, kKey, T::Variant},
    {0, "Item", K::PropertyPut, kKeyValue, T::Empty},
    {1, "Count", K::PropertyGet, {}, T::I4},
    {2, "Key", K::PropertyGet, kIndex, T::Variant},
    {3, "Remove", K::Method, kKey, T::Empty},
    {4, "RemoveAll", K::Method, {}, T::Empty},
    {kDispIdNewEnum, "_NewEnum", K::PropertyGet, {}, T::Variant},
};

constexpr InterfaceDesc kInterface{"IVariantDictionary", internal::IID_IStateContents, internal::kHostInterfaceFlags,
                                   kMembers};

const InterfaceDesc& Contents::interface_desc() { return kInterface; }
std::span<const Thunk> Contents::thunks() {
  static constexpr Thunk kThunks[] = {
      thunk_of<&IStateContents::get_Item>, thunk_of<&IStateContents::put_Item>, thunk_of<&IStateContents::get_Count>,
      thunk_of<&IStateContents::get_Key>,  thunk_of<&IStateContents::Remove>,   thunk_of<&IStateContents::RemoveAll>,
      thunk_of<&IStateContents::get__NewEnum>,
  };
  static_assert(std::size(kThunks) == std::size(kMembers));
  return kThunks;
}

// What StaticObjects lists: nothing.
class NoValues final : public StateValues {
 public:
  explicit NoValues(String source) : source_(std::move(source)) {}
  Variant get(StringView) override { return {}; }
  void put(StringView, const Variant&) override {
    throw AutomationError(E_ACCESSDENIED, source_, u"StaticObjects is read-only");
  }
  void remove(StringView) override {}
  void remove_all() override {}
  std::vector<std::pair<String, Variant>> all() override { return {}; }

 private:
  String source_;
};

}  // namespace

ComPtr<IDispatch> new_static_objects_object(String source) {
  auto none = std::make_shared<NoValues>(source);
  return new_contents_object(std::move(none), std::move(source));
}

ComPtr<IDispatch> new_contents_object(std::shared_ptr<StateValues> values, String source) {
  return ComPtr<IDispatch>::adopt(new Contents(std::move(values), std::move(source)));
}

}  // namespace tavrelle::host
