// The values of a request field given several times (Request.Form("name") when the form holds the
// name more than once): Item (0, the default member) reads value i for i from 1 to Count and, without
// an index, the values joined by ", " as a single field reads, or Empty for a name the request does
// not hold (Count 0); Count; For Each walks the values.
//
// Errors: an index outside 1 to Count 0x800A0009 "Subscript out of range".
#include "host/objects/internal/host_interfaces.h"
#include "host/objects/internal/page_objects.h"
#include "host/objects/internal/session_interfaces.h"
#include "platform/automation/enumeration.h"
#include "platform/automation/error.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::host::internal {
namespace {

class FieldValues final : public HostObject<FieldValues, IFieldValues> {
 public:
  explicit FieldValues(std::vector<String> values) : values_(std::move(values)) {}

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult get_Item(const Variant& index, Variant* result) override {
    return catch_at_boundary([&] {
      if (index.is_empty()) {
        *result = values_.empty() ? Variant() : Variant::string(joined());
        return;
      }
      const std::int32_t i = to_int32(index);
      if (i < 1 || static_cast<std::size_t>(i) > values_.size())
        throw AutomationError(CTL_E_SUBSCRIPTOUTOFRANGE, u"Request", standard_description(CTL_E_SUBSCRIPTOUTOFRANGE));
      *result = Variant::string(values_[static_cast<std::size_t>(i - 1)]);
    });
  }
  HResult get_Count(std::int32_t* result) override {
    *result = static_cast<std::int32_t>(values_.size());
    return S_OK;
  }
  HResult get__NewEnum(Variant* result) override {
    return catch_at_boundary([&] {
      std::vector<Variant> items;
      items.reserve(values_.size());
      for (const String& v : values_) items.push_back(Variant::string(v));
      *result = Variant::object(list_enumerator(std::move(items)));
    });
  }

 private:
  String joined() const {
    String r;
    for (std::size_t i = 0; i < values_.size(); ++i) r += (i ? u", " : u"") + values_[i];
    return r;
  }

  std::vector<String> values_;
};

using K = MemberKind;
using T = VarType;

constexpr ParamDesc kOptionalIndex[] = {{"Index", T::Variant, false, true}};

constexpr FuncDesc kMembers[] = {
    {0, "Item", K::PropertyGet, kOptionalIndex, T::Variant},
    {1, "Count", K::PropertyGet, {}, T::I4},
    {kDispIdNewEnum, "_NewEnum", K::PropertyGet, {}, T::Variant},
};

constexpr InterfaceDesc kInterface{"IStringList", IID_IFieldValues, kHostInterfaceFlags, kMembers};

const InterfaceDesc& FieldValues::interface_desc() { return kInterface; }
std::span<const Thunk> FieldValues::thunks() {
  static constexpr Thunk kThunks[] = {thunk_of<&IFieldValues::get_Item>, thunk_of<&IFieldValues::get_Count>,
                                      thunk_of<&IFieldValues::get__NewEnum>};
  static_assert(std::size(kThunks) == std::size(kMembers));
  return kThunks;
}

}  // namespace

Variant kept_value(const Variant& value) {
  const Variant& v = value.value();
  if (!v.is_object() || !v.as_object()) return value;
  void* list = nullptr;
  if (failed(v.as_object()->QueryInterface(IID_IFieldValues, &list))) return value;
  Variant text;
  const HResult hr = static_cast<IFieldValues*>(list)->get_Item(Variant(), &text);
  static_cast<IFieldValues*>(list)->Release();
  return succeeded(hr) ? text : value;
}

ComPtr<IDispatch> new_field_values(std::vector<String> values) {
  return ComPtr<IDispatch>::adopt(new FieldValues(std::move(values)));
}

}  // namespace tavrelle::host::internal
