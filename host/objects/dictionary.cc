// "Scripting.Dictionary", the keyed collection page scripts and components create through
// Server.CreateObject. Members and dispatch ids are those page scripts know:
//   Item (0, get/put; the default member)  Add (1)  Count (2)  Exists (3)  Items (4)  Key (5, put)
//   Keys (6)  Remove (7)  RemoveAll (8)  CompareMode (9, get/put)  _NewEnum (-4: the keys)
//
// Keys. Numbers compare by value whatever their type (integer16 7, integer32 7 and double 7.0 are one
// key); dates compare by value with dates, Booleans with Booleans; texts exactly (binary compare), or
// case-blind after CompareMode = 1 (text) or 2; Empty and Null are keys of their own; objects compare
// by identity. A number and a date, a number and a Boolean, a number and its text are different keys.
// Keys and items keep the order in which the keys were added.
//
// Reading Item with a key that is not there adds that key with Empty and returns Empty, as page
// scripts are used to; Exists is the way to test for a key without adding it.
//
// Keys and Items return arrays (0 to Count - 1), copies of the keys and items at the time of the call.
// For Each walks the keys as they were when it started.
//
// Errors: Add of a present key 0x800A01C9 "This key is already associated with an element of this
// collection"; Remove or Key of an absent key 0x800A802B "Element not found"; CompareMode changed on a
// collection that holds items 0x800A0005 "Invalid procedure call or argument"; the page's language
// names itself as their source, as for the file system's errors.
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "host/objects/internal/host_interfaces.h"
#include "host/objects/internal/page_objects.h"
#include "host/objects/page_memory.h"
#include "platform/automation/enumeration.h"
#include "platform/automation/error.h"
#include "platform/automation/safe_array.h"
#include "platform/services/text.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::host::internal {
namespace {

// Without a source of its own: the page's language reports it as its own run-time error.
[[noreturn]] void raise(HResult number) { throw AutomationError(number, u"", standard_description(number)); }

enum CompareMode : std::int32_t { kBinaryCompare = 0, kTextCompare = 1, kDatabaseCompare = 2 };

// A key reduced to what equality looks at.
struct KeyValue {
  enum class Kind : std::uint8_t { Empty, Null, Number, Date, Boolean, Text, Object };
  Kind kind = Kind::Empty;
  double number = 0;             // Number, Date, Boolean; 0 for the other kinds
  String text;                   // Text, upper-cased under text compare
  const void* object = nullptr;  // Object: the identity (IUnknown) pointer

  // Searches compare a key with each entry in turn, so the kinds before Text (whose number is 0 for
  // Empty and Null) take one comparison of numbers and no jump through a table.
  friend bool operator==(const KeyValue& a, const KeyValue& b) {
    if (a.kind != b.kind) return false;
    if (a.kind < Kind::Text) return a.number == b.number || (std::isnan(a.number) && std::isnan(b.number));
    return a.kind == Kind::Text ? a.text == b.text : a.object == b.object;
  }
};

struct KeyValueHash {
  std::size_t operator()(const KeyValue& k) const {
    std::size_t h = static_cast<std::size_t>(k.kind) * 0x9E3779B97F4A7C15ull;
    switch (k.kind) {
      case KeyValue::Kind::Number:
      case KeyValue::Kind::Date:
      case KeyValue::Kind::Boolean:
        // -0 equals 0 and every NaN equals every NaN: hash them alike.
        if (std::isnan(k.number)) return h ^ 0x7FF8;
        return h ^ std::hash<double>()(k.number == 0 ? 0.0 : k.number);
      case KeyValue::Kind::Text: return h ^ std::hash<String>()(k.text);
      case KeyValue::Kind::Object: return h ^ std::hash<const void*>()(k.object);
      default: return h;
    }
  }
};

KeyValue key_value(const Variant& key, std::int32_t mode) {
  using Kind = KeyValue::Kind;
  KeyValue k;
  auto numeric = [&](Kind kind, double value) {
    k.kind = kind;
    k.number = value;
  };
  switch (key.type()) {
    case VarType::Empty: k.kind = Kind::Empty; break;
    case VarType::Null: k.kind = Kind::Null; break;
    case VarType::UI1: numeric(Kind::Number, key.as_ui1()); break;
    case VarType::I2: numeric(Kind::Number, key.as_i2()); break;
    case VarType::I4: numeric(Kind::Number, key.as_i4()); break;
    case VarType::R4: numeric(Kind::Number, key.as_r4()); break;
    case VarType::R8: numeric(Kind::Number, key.as_r8()); break;
    case VarType::Date: numeric(Kind::Date, key.as_date()); break;
    case VarType::Bool: numeric(Kind::Boolean, key.as_bool() ? -1.0 : 0.0); break;
    case VarType::String:
      k.kind = Kind::Text;
      k.text = mode == kBinaryCompare ? key.as_string() : upper_text(key.as_string());
      break;
    case VarType::Dispatch: {
      k.kind = Kind::Object;
      if (IDispatch* obj = key.as_object()) {
        void* identity = nullptr;
        if (succeeded(obj->QueryInterface(IID_IUnknown, &identity))) {
          static_cast<IUnknown*>(identity)->Release();  // the key's variant keeps the object alive
          k.object = identity;
        } else {
          k.object = obj;
        }
      }
      break;
    }
    default: throw AutomationError::type_mismatch();
  }
  return k;
}

// Entries are kept in a vector in the order their keys came. A small dictionary (the usual one) is
// searched from end to end; from kIndexedFrom entries on, an open-addressed table of positions (at
// most half full) finds them by the key's hash: no node and no copy of a key per entry.
class Dictionary final : public HostObject<Dictionary, IDictionary> {
 public:
  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult put_Item(const Variant& key, const Variant& item) override {
    return catch_at_boundary([&] {
      KeyValue k = key_value(key, mode_);
      if (const std::size_t at = find(k); at != kAbsent) {
        memory_.drop(entries_[at].item);
        entries_[at].item = item;
        memory_.keep(entries_[at].item);
      } else {
        insert(std::move(k), key, item);
      }
    });
  }
  HResult get_Item(const Variant& key, Variant* result) override {
    return catch_at_boundary([&] {
      KeyValue k = key_value(key, mode_);
      if (const std::size_t at = find(k); at != kAbsent) {
        *result = entries_[at].item;
      } else {
        insert(std::move(k), key, Variant());
        *result = Variant();
      }
    });
  }
  HResult Add(const Variant& key, const Variant& item) override {
    return catch_at_boundary([&] {
      KeyValue k = key_value(key, mode_);
      if (find(k) != kAbsent) raise(CTL_E_KEYALREADYEXISTS);
      insert(std::move(k), key, item);
    });
  }
  HResult get_Count(std::int32_t* result) override {
    *result = static_cast<std::int32_t>(entries_.size());
    return S_OK;
  }
  HResult Exists(const Variant& key, Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::boolean(find(key_value(key, mode_)) != kAbsent); });
  }
  HResult Items(Variant* result) override {
    return catch_at_boundary([&] { *result = list_of(&Entry::item); });
  }
  HResult put_Key(const Variant& key, const Variant& new_key) override {
    return catch_at_boundary([&] {
      const std::size_t at = find(key_value(key, mode_));
      if (at == kAbsent) raise(CTL_E_ELEMENTNOTFOUND);
      KeyValue new_k = key_value(new_key, mode_);
      if (new_k == entries_[at].k) {
        memory_.drop(entries_[at].key);
        entries_[at].key = new_key.value();
        memory_.keep(entries_[at].key);
        return;
      }
      if (find(new_k) != kAbsent) raise(CTL_E_KEYALREADYEXISTS);
      entries_[at].k = std::move(new_k);
      reindex();
      memory_.drop(entries_[at].key);
      entries_[at].key = new_key.value();
      memory_.keep(entries_[at].key);
    });
  }
  HResult Keys(Variant* result) override {
    return catch_at_boundary([&] { *result = list_of(&Entry::key); });
  }
  HResult Remove(const Variant& key) override {
    return catch_at_boundary([&] {
      const std::size_t at = find(key_value(key, mode_));
      if (at == kAbsent) raise(CTL_E_ELEMENTNOTFOUND);
      memory_.drop(entries_[at].key);
      memory_.drop(entries_[at].item);
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
      reindex();
    });
  }
  HResult RemoveAll() override {
    slots_.clear();
    entries_.clear();
    memory_.clear();
    return S_OK;
  }
  HResult put_CompareMode(std::int32_t mode) override {
    return catch_at_boundary([&] {
      if (mode < kBinaryCompare || !entries_.empty()) raise(CTL_E_ILLEGALFUNCTIONCALL);
      mode_ = mode;
    });
  }
  HResult get_CompareMode(std::int32_t* result) override {
    *result = mode_;
    return S_OK;
  }
  HResult get__NewEnum(Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::object(list_enumerator(column(&Entry::key))); });
  }

 private:
  struct Entry {
    Entry(KeyValue k_, Variant key_, Variant item_) : k(std::move(k_)), key(std::move(key_)), item(std::move(item_)) {}
    KeyValue k;   // what equality looks at
    Variant key;  // as it was given, so that Keys returns it with its own type
    Variant item;
  };
  static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
  static constexpr std::size_t kIndexedFrom = 16;

  bool indexed() const { return !slots_.empty(); }

  // The first slot to probe for `k`. The hash is mixed first: an object's hash is its address,
  // whose low bits are alike.
  std::size_t first_slot(const KeyValue& k) const {
    std::uint64_t h = KeyValueHash()(k);
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h) & (slots_.size() - 1);
  }
  std::size_t find(const KeyValue& k) const {
    if (!indexed()) {
      for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].k == k) return i;
      return kAbsent;
    }
    for (std::size_t s = first_slot(k);; s = (s + 1) & (slots_.size() - 1)) {
      const std::uint32_t taken = slots_[s];
      if (taken == 0) return kAbsent;
      if (entries_[taken - 1].k == k) return taken - 1;
    }
  }
  void place(std::size_t at) {
    std::size_t s = first_slot(entries_[at].k);
    while (slots_[s] != 0) s = (s + 1) & (slots_.size() - 1);
    slots_[s] = static_cast<std::uint32_t>(at + 1);
  }
  // Builds the table again for the entries there are now (none below kIndexedFrom).
  void reindex() {
    slots_.clear();
    if (entries_.size() < kIndexedFrom) return;
    std::size_t size = 4 * kIndexedFrom;
    while (size < 2 * entries_.size()) size *= 2;
    slots_.assign(size, 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) place(i);
  }
  void insert(KeyValue k, const Variant& key, const Variant& item) {
    if (entries_.empty()) entries_.reserve(kIndexedFrom / 2);
    entries_.emplace_back(std::move(k), key.value(), item.value());
    if (!indexed() ? entries_.size() == kIndexedFrom : 2 * entries_.size() > slots_.size()) {
      reindex();
    } else if (indexed()) {
      place(entries_.size() - 1);
    }
    memory_.keep(entries_.back().key);
    memory_.keep(entries_.back().item);
  }
  std::vector<Variant> column(Variant Entry::*field) const {
    std::vector<Variant> values;
    values.reserve(entries_.size());
    for (const Entry& e : entries_) values.push_back(e.*field);
    return values;
  }
  Variant list_of(Variant Entry::*field) const { return Variant::array(SafeArray::vector(column(field))); }

  std::vector<Entry> entries_;
  std::vector<std::uint32_t> slots_;  // position + 1 of an entry, 0 when free; empty below kIndexedFrom entries
  std::int32_t mode_ = kBinaryCompare;
  MemoryCharge memory_;  // the keys and items, charged to the page that made the collection
};

using K = MemberKind;
using T = VarType;

constexpr ParamDesc kKey[] = {{"Key", T::Variant}};
constexpr ParamDesc kKeyItem[] = {{"Key", T::Variant}, {"Item", T::Variant}};
constexpr ParamDesc kKeyNewKey[] = {{"Key", T::Variant}, {"NewKey", T::Variant}};
constexpr ParamDesc kMode[] = {{"Compare", T::I4}};

constexpr FuncDesc kDictionaryMembers[] = {
    {0, "Item", K::PropertyPut, kKeyItem, T::Empty},
    {0, "Item", K::PropertyGet, kKey, T::Variant},
    {1, "Add", K::Method, kKeyItem, T::Empty},
    {2, "Count", K::PropertyGet, {}, T::I4},
    {3, "Exists", K::Method, kKey, T::Bool},
    {4, "Items", K::Method, {}, T::Variant},
    {5, "Key", K::PropertyPut, kKeyNewKey, T::Empty},
    {6, "Keys", K::Method, {}, T::Variant},
    {7, "Remove", K::Method, kKey, T::Empty},
    {8, "RemoveAll", K::Method, {}, T::Empty},
    {9, "CompareMode", K::PropertyPut, kMode, T::Empty},
    {9, "CompareMode", K::PropertyGet, {}, T::I4},
    {kDispIdNewEnum, "_NewEnum", K::PropertyGet, {}, T::Variant},
};

// Named after the class, as TypeName shows it to page scripts ("Dictionary").
constexpr InterfaceDesc kDictionaryInterface{"Dictionary", IID_IDictionary, kHostInterfaceFlags,
                                             kDictionaryMembers};

const InterfaceDesc& Dictionary::interface_desc() { return kDictionaryInterface; }
std::span<const Thunk> Dictionary::thunks() {
  static constexpr Thunk kThunks[] = {
      thunk_of<&IDictionary::put_Item>,        thunk_of<&IDictionary::get_Item>,
      thunk_of<&IDictionary::Add>,             thunk_of<&IDictionary::get_Count>,
      thunk_of<&IDictionary::Exists>,          thunk_of<&IDictionary::Items>,
      thunk_of<&IDictionary::put_Key>,         thunk_of<&IDictionary::Keys>,
      thunk_of<&IDictionary::Remove>,          thunk_of<&IDictionary::RemoveAll>,
      thunk_of<&IDictionary::put_CompareMode>, thunk_of<&IDictionary::get_CompareMode>,
      thunk_of<&IDictionary::get__NewEnum>,
  };
  static_assert(std::size(kThunks) == std::size(kDictionaryMembers));
  return kThunks;
}

}  // namespace

ComPtr<IDispatch> new_dictionary() { return ComPtr<IDispatch>::adopt(new Dictionary()); }

}  // namespace tavrelle::host::internal
