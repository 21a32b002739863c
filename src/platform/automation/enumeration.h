#pragma once
// Enumeration of collections: the standard enumerator member `_NewEnum` answers an object that
// walks the collection's items through IEnumVariant, which is how For Each and JScript's Enumerator
// reach any collection.
//
// An enumerator arrives as an object variant (the variant holds objects as IDispatch), so an
// enumerator is an object that also answers IID_IEnumVARIANT through QueryInterface; list_enumerator
// makes one over a list of items.
#include <cstdint>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/export.h"

namespace tavrelle {

inline constexpr Guid IID_IEnumVARIANT{0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// The dispatch id of `_NewEnum`.
inline constexpr DispId kDispIdNewEnum = -4;

class TAVRELLE_PLATFORM_API IEnumVariant : public IUnknown {
 public:
  // Copies up to `count` next items into out[0], out[1], ... and moves past them; `fetched` (may be
  // null) receives how many. S_FALSE when fewer than `count` were left.
  virtual HResult Next(std::uint32_t count, Variant* out, std::uint32_t* fetched) = 0;
  // Moves past `count` items; S_FALSE when fewer were left.
  virtual HResult Skip(std::uint32_t count) = 0;
  // Back to the first item.
  virtual HResult Reset() = 0;
  // A new enumerator at the same place over the same items.
  virtual HResult Clone(IEnumVariant** out) = 0;

 protected:
  ~IEnumVariant() = default;
};

// An enumerator over `items`, for a collection's `_NewEnum` (a collection passes the snapshot that
// For Each should see: keys, names or values).
TAVRELLE_PLATFORM_API ComPtr<IDispatch> list_enumerator(std::vector<Variant> items);

// For interpreters: calls `collection`'s `_NewEnum` and asks the answer for its IEnumVariant. Throws
// AutomationError CTL_E_NOTCOLLECTION ("Object not a collection") when there is no object, no such
// member or no enumerator; an error the member raises passes on as it is.
TAVRELLE_PLATFORM_API ComPtr<IEnumVariant> enumerator_of(IDispatch* collection);

// The next item into `out`; false, with `out` untouched, once every item was seen. Throws
// AutomationError when the enumerator fails.
// Example: for (Variant key; next_item(*e, key);) ... walks a Dictionary's keys
TAVRELLE_PLATFORM_API bool next_item(IEnumVariant& e, Variant& out);

}  // namespace tavrelle
