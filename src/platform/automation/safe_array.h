#pragma once
// The automation array: a block of variants with one to 60 dimensions (or none, before a first ReDim), each with its own lower bound
// and element count. Elements are stored with the first index varying fastest, so a(0, 0), a(1, 0),
// a(2, 0), a(0, 1), ... lie side by side, and growing the last dimension only adds at the end.
//
// Errors: bounds that make no array (no dimension, more than 60, an upper bound past the 32-bit range)
// are E_INVALIDARG; more elements than an array may hold E_OUTOFMEMORY; a dimension number that the
// array does not have DISP_E_BADINDEX. An element index out of range is no error here: `at` answers
// nullptr and the caller raises its own error.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/export.h"

namespace tavrelle {

struct TAVRELLE_PLATFORM_API ArrayBound {
  std::int32_t lower = 0;
  std::uint32_t count = 0;

  friend bool operator==(const ArrayBound&, const ArrayBound&) = default;
};

class TAVRELLE_PLATFORM_API SafeArray {
 public:
  static constexpr std::size_t kMaxDimensions = 60;

  // An array of Empty elements.
  // Example: SafeArray({{0, 3}, {1, 2}}) is Dim a(2, 1 To 2): six elements, upper_bound(1) == 2
  explicit SafeArray(std::vector<ArrayBound> bounds);
  // One dimension, lower bound 0, holding `items`.
  // Example: SafeArray::vector({}) has upper_bound(1) == -1, as Array() has
  static SafeArray vector(std::vector<Variant> items);
  // An array variable with no dimensions yet (VBScript's `Dim a()`, or a dynamic array after
  // Erase): no element, and every dimension number is out of range.
  static SafeArray unallocated() { return SafeArray(); }

  std::size_t dimensions() const { return bounds_.size(); }
  // Dimension numbers count from 1, as UBound(a, 2) does.
  std::int32_t lower_bound(std::size_t dim) const { return bound(dim).lower; }
  std::int32_t upper_bound(std::size_t dim) const;
  std::uint32_t count(std::size_t dim) const { return bound(dim).count; }
  const std::vector<ArrayBound>& bounds() const { return bounds_; }
  std::size_t size() const { return elements_.size(); }

  // The element at `index` (one index per dimension, first dimension first); nullptr when the count
  // of indices is wrong or an index is out of its dimension's range.
  // Example: with Dim a(2, 1), at({{2, 1}}) is the last element; at({{3, 0}}) and at({{0}}) are nullptr
  Variant* at(std::span<const std::int32_t> index);
  const Variant* at(std::span<const std::int32_t> index) const;
  // Every element in storage order.
  std::span<Variant> elements() { return elements_; }
  std::span<const Variant> elements() const { return elements_; }

  // ReDim Preserve: the last dimension may get another count (and lower bound); every other dimension
  // must stay as it is (else DISP_E_BADINDEX, the array unchanged). Kept elements keep their values, new
  // ones are Empty.
  // Example: Dim a(1, 2) then redim_preserve({{0, 2}, {0, 5}}) keeps a(1, 2); {{0, 3}, {0, 3}} throws
  void redim_preserve(std::vector<ArrayBound> bounds);

  // Exact equality of bounds and elements (Variant::same_as on each).
  bool same_as(const SafeArray& o) const;

 private:
  SafeArray() = default;
  const ArrayBound& bound(std::size_t dim) const;

  std::vector<ArrayBound> bounds_;
  std::vector<Variant> elements_;
};

}  // namespace tavrelle
