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
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/objects/internal/host_interfaces.h"
#include "host/objects/internal/page_objects.h"
#include "host/objects/page_memory.h"
#include "platform/automation/enumeration.h"
#include "platform/automation/error.h"
#include "platform/automation/safe_array.h"
#include "platform/services/case_fold.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::host::internal {
namespace {

// Without a source of its own: the page's language reports it as its own run-time error.
AutomationError refusal(HResult number) { return AutomationError(number, u"", standard_description(number)); }

enum CompareMode : std::int32_t { kBinaryCompare = 0, kTextCompare = 1, kDatabaseCompare = 2 };

// A key reduced to what equality looks at, read in place from the caller's variant: its kind and a
// hash that, for every kind but Text, is the value itself (a number's bits, -0 as 0 and every NaN as
// one; an object's identity pointer), so that two keys of those kinds are equal exactly when kind and
// hash are. A text is hashed by its units (upper-cased under text compare) and compared in place.
enum class KeyKind : std::uint8_t { Empty, Null, Number, Date, Boolean, Text, Object };

struct KeyProbe {
  KeyKind kind = KeyKind::Empty;
  bool text_compare = false;
  std::uint64_t hash = 0;
  StringView text;  // Text: the caller's own text
};

std::uint64_t number_bits(double value) {
  if (std::isnan(value)) return 0x7FF8000000000000ull;
  if (value == 0) return 0;
  return std::bit_cast<std::uint64_t>(value);
}

std::uint64_t text_hash(StringView text, bool text_compare) {
  std::uint64_t h = 0xCBF29CE484222325ull;
  if (text_compare) {
    for (char16_t c : text) h = (h ^ text::to_upper(c)) * 0x100000001B3ull;
  } else {
    for (char16_t c : text) h = (h ^ c) * 0x100000001B3ull;
  }
  return h;
}

// Equality of two texts under the collection's compare mode: exact, or of their upper-case forms.
bool texts_equal(StringView a, StringView b, bool text_compare) {
  if (!text_compare || a.size() != b.size()) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i] != b[i] && text::to_upper(a[i]) != text::to_upper(b[i])) return false;
  return true;
}

KeyProbe probe_of(const Variant& key, std::int32_t mode) {
  KeyProbe k;
  auto numeric = [&](KeyKind kind, double value) {
    k.kind = kind;
    k.hash = number_bits(value);
  };
  switch (key.type()) {
    case VarType::Empty: k.kind = KeyKind::Empty; break;
    case VarType::Null: k.kind = KeyKind::Null; break;
    case VarType::UI1: numeric(KeyKind::Number, key.as_ui1()); break;
    case VarType::I2: numeric(KeyKind::Number, key.as_i2()); break;
    case VarType::I4: numeric(KeyKind::Number, key.as_i4()); break;
    case VarType::R4: numeric(KeyKind::Number, key.as_r4()); break;
    case VarType::R8: numeric(KeyKind::Number, key.as_r8()); break;
    case VarType::Date: numeric(KeyKind::Date, key.as_date()); break;
    case VarType::Bool: numeric(KeyKind::Boolean, key.as_bool() ? -1.0 : 0.0); break;
    case VarType::String:
      k.kind = KeyKind::Text;
      k.text_compare = mode != kBinaryCompare;
      k.text = key.as_string();
      k.hash = text_hash(k.text, k.text_compare);
      break;
    case VarType::Dispatch: {
      k.kind = KeyKind::Object;
      const void* identity = nullptr;
      if (IDispatch* obj = key.as_object()) {
        void* unknown = nullptr;
        if (succeeded(obj->QueryInterface(IID_IUnknown, &unknown))) {
          static_cast<IUnknown*>(unknown)->Release();  // the key's variant keeps the object alive
          identity = unknown;
        } else {
          identity = obj;
        }
      }
      k.hash = reinterpret_cast<std::uintptr_t>(identity);
      break;
    }
    default: throw AutomationError::type_mismatch();
  }
  return k;
}

// Entries are kept in a vector in the order their keys came. A small dictionary (the usual one) is
// searched from end to end; from kIndexedFrom entries on, an open-addressed table of positions (at
// most half full) finds them by the key's hash: no node and no copy of a key per entry. A text key
// is compared with the text the entry keeps as its key: nothing is copied to look a key up.
class Dictionary final : public HostObject<Dictionary, IDictionary> {
 public:
  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult put_Item(const Variant& key, const Variant& item) override {
    return catch_at_boundary([&] {
      const KeyProbe k = probe_of(key, mode_);
      if (const std::size_t at = find(k); at != kAbsent) {
        Variant& kept = entries_[at].item;
        memory_.drop(kept);
        kept = item;
        memory_.keep(kept);
      } else {
        insert(k, key, item);
      }
    });
  }
  HResult get_Item(const Variant& key, Variant* result) override {
    return catch_at_boundary([&] {
      const KeyProbe k = probe_of(key, mode_);
      if (const std::size_t at = find(k); at != kAbsent) {
        *result = entries_[at].item;
      } else {
        insert(k, key, Variant());
        *result = Variant();
      }
    });
  }
  HResult Add(const Variant& key, const Variant& item) override {
    return catch_at_boundary([&]() -> Refusal {
      const KeyProbe k = probe_of(key, mode_);
      if (find(k) != kAbsent) return refusal(CTL_E_KEYALREADYEXISTS);
      insert(k, key, item);
      return {};
    });
  }
  HResult get_Count(std::int32_t* result) override {
    *result = static_cast<std::int32_t>(entries_.size());
    return S_OK;
  }
  HResult Exists(const Variant& key, Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::boolean(find(probe_of(key, mode_)) != kAbsent); });
  }
  HResult Items(Variant* result) override {
    return catch_at_boundary([&] { *result = list_of(&Entry::item); });
  }
  HResult put_Key(const Variant& key, const Variant& new_key) override {
    return catch_at_boundary([&]() -> Refusal {
      const std::size_t at = find(probe_of(key, mode_));
      if (at == kAbsent) return refusal(CTL_E_ELEMENTNOTFOUND);
      const KeyProbe new_k = probe_of(new_key, mode_);
      Entry& e = entries_[at];
      if (!matches(e, new_k)) {
        if (find(new_k) != kAbsent) return refusal(CTL_E_KEYALREADYEXISTS);
        e.kind = new_k.kind;
        e.hash = new_k.hash;
        reindex();
      }
      memory_.drop(e.key);
      e.key = new_key;
      memory_.keep(e.key);
      return {};
    });
  }
  HResult Keys(Variant* result) override {
    return catch_at_boundary([&] { *result = list_of(&Entry::key); });
  }
  HResult Remove(const Variant& key) override {
    return catch_at_boundary([&]() -> Refusal {
      const std::size_t at = find(probe_of(key, mode_));
      if (at == kAbsent) return refusal(CTL_E_ELEMENTNOTFOUND);
      memory_.drop(entries_[at].key);
      memory_.drop(entries_[at].item);
      entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
      reindex();
      return {};
    });
  }
  HResult RemoveAll() override {
    slots_.clear();
    entries_.clear();
    memory_.clear();
    return S_OK;
  }
  HResult put_CompareMode(std::int32_t mode) override {
    return catch_at_boundary([&]() -> Refusal {
      if (mode < kBinaryCompare || !entries_.empty()) return refusal(CTL_E_ILLEGALFUNCTIONCALL);
      mode_ = mode;
      return {};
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
    Entry(const KeyProbe& k, const Variant& key_, const Variant& item_)
        : key(key_), item(item_), hash(k.hash), kind(k.kind) {}
    Variant key;  // as it was given (no reference), so that Keys returns it with its own type
    Variant item;
    std::uint64_t hash;  // the probe's, for the kind and compare mode of the key
    KeyKind kind;
  };
  static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
  static constexpr std::size_t kIndexedFrom = 16;

  static bool matches(const Entry& e, const KeyProbe& k) {
    if (e.hash != k.hash || e.kind != k.kind) return false;
    return k.kind != KeyKind::Text || texts_equal(e.key.as_string(), k.text, k.text_compare);
  }

  bool indexed() const { return !slots_.empty(); }

  // The first slot to probe for a hash. The hash is mixed first: an object's hash is its address,
  // whose low bits are alike, and a small number's bits differ only at the top.
  std::size_t first_slot(std::uint64_t h) const {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 33;
    return static_cast<std::size_t>(h) & (slots_.size() - 1);
  }
  std::size_t find(const KeyProbe& k) const {
    if (!indexed()) {
      for (std::size_t i = 0; i < entries_.size(); ++i)
        if (matches(entries_[i], k)) return i;
      return kAbsent;
    }
    for (std::size_t s = first_slot(k.hash);; s = (s + 1) & (slots_.size() - 1)) {
      const std::uint32_t taken = slots_[s];
      if (taken == 0) return kAbsent;
      if (matches(entries_[taken - 1], k)) return taken - 1;
    }
  }
  void place(std::size_t at) {
    std::size_t s = first_slot(entries_[at].hash);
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
  void insert(const KeyProbe& k, const Variant& key, const Variant& item) {
    if (entries_.empty()) entries_.reserve(kIndexedFrom / 2);
    const Entry& e = entries_.emplace_back(k, key, item);
    if (!indexed() ? entries_.size() == kIndexedFrom : 2 * entries_.size() > slots_.size()) {
      reindex();
    } else if (indexed()) {
      place(entries_.size() - 1);
    }
    memory_.keep(e.key, e.item);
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
