// Array functions: Array, LBound, UBound, Erase, IsArray, Split, Join, Filter. Arrays are the
// variant's automation arrays; the ones these functions make are one-dimensional from 0.
//
// Errors: a value that is no array where one is needed gives 13, a dimension the array lacks 9, a
// count below -1 or an unknown compare mode 5; Null where a text is needed 94.
#include "host/vbscript/library/internal/arguments.h"
#include "host/vbscript/library/internal/groups.h"
#include "platform/automation/safe_array.h"
#include "platform/services/text.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::vbscript::library {
namespace {

Variant vector_of(std::vector<Variant> items) { return Variant::array(SafeArray::vector(std::move(items))); }

const SafeArray& array_arg(const Args& a, std::size_t i) {
  const Variant& v = a[i];
  if (!v.is_array()) raise_error(kTypeMismatch);
  return v.as_array();
}

// A one-dimensional array, as Join and Filter take; one without bounds yet (Dim a()) is empty.
const SafeArray& list_arg(const Args& a, std::size_t i) {
  const SafeArray& list = array_arg(a, i);
  if (list.dimensions() > 1) raise_error(kTypeMismatch);
  return list;
}

Variant array(CallContext&, std::span<Variant> args) {
  std::vector<Variant> items;
  items.reserve(args.size());
  for (Variant& v : args) items.push_back(v.is_ref() ? v.value() : std::move(v));
  return vector_of(std::move(items));
}

template <bool Upper>
Variant bound(CallContext&, std::span<Variant> args) {
  Args a(args);
  const SafeArray& array = array_arg(a, 0);
  const std::int32_t dim = a.integer_or(1, 1);
  if (dim < 1 || static_cast<std::size_t>(dim) > array.dimensions()) raise_error(kSubscriptOutOfRange);
  return Variant::i4(Upper ? array.upper_bound(static_cast<std::size_t>(dim)) : array.lower_bound(static_cast<std::size_t>(dim)));
}

// Erase: every element of the caller's array back to its empty value; the bounds stay (the interpreter
// frees a dynamic array itself).
Variant erase(CallContext&, std::span<Variant> args) {
  Args a(args);
  Variant& variable = a.variable(0);
  if (!variable.is_array()) raise_error(kTypeMismatch);
  for (Variant& element : variable.array_for_write().elements()) element = Variant();
  return {};
}

Variant is_array(CallContext&, std::span<Variant> args) { return Variant::boolean(Args(args)[0].is_array()); }

// Split(text[, delimiter[, count[, compare]]]): a count limits the pieces, the last holding the rest.
Variant split(CallContext&, std::span<Variant> args) {
  Args a(args);
  const String text = a.text(0);
  const String delimiter = a.has(1) ? a.text(1) : String(u" ");
  const std::int32_t count = a.integer_or(2, -1);
  const std::int32_t mode = a.integer_or(3, 0);  // binary or text only: no database mode here
  if (count < -1 || mode < 0 || mode > 1) raise_error(kInvalidCall);
  std::vector<Variant> pieces;
  if (text.empty() || count == 0) return vector_of({});
  if (delimiter.empty()) return vector_of({Variant::string(text)});
  std::size_t from = 0;
  while (count == -1 || static_cast<std::int32_t>(pieces.size()) < count - 1) {
    const int at = find_text(static_cast<int>(from) + 1, text, delimiter, mode);
    if (at == 0) break;
    pieces.push_back(Variant::string(text.substr(from, static_cast<std::size_t>(at - 1) - from)));
    from = static_cast<std::size_t>(at - 1) + delimiter.size();
    if (from >= text.size()) break;
  }
  pieces.push_back(Variant::string(from <= text.size() ? text.substr(from) : String()));
  return vector_of(std::move(pieces));
}

Variant join(CallContext&, std::span<Variant> args) {
  Args a(args);
  const SafeArray& list = list_arg(a, 0);
  const String delimiter = a.has(1) ? a.text(1) : String(u" ");
  String out;
  bool first = true;
  for (const Variant& item : list.elements()) {
    if (!first) out += delimiter;
    first = false;
    const Variant v = value_of(item);
    require_value(v);
    out += text_of(v);
  }
  return Variant::string(std::move(out));
}

// Filter(list, value[, include[, compare]]): the items that hold `value` (or, with include False,
// the ones that do not).
Variant filter(CallContext&, std::span<Variant> args) {
  Args a(args);
  const SafeArray& list = list_arg(a, 0);
  const String value = a.text(1);
  const bool include = !a.has(2) || a.flag(2);
  const int mode = compare_mode(a, 3);
  std::vector<Variant> kept;
  for (const Variant& item : list.elements()) {
    const Variant v = value_of(item);
    require_value(v);
    String text = text_of(v);
    const bool holds = !text.empty() && find_text(1, text, value, mode) != 0;
    if (holds == include) kept.push_back(Variant::string(std::move(text)));
  }
  return vector_of(std::move(kept));
}

constexpr Builtin kFunctions[] = {
    {u"Array", 0, 255, guarded<array>},
    {u"Erase", 1, 1, guarded<erase>},
    {u"Filter", 2, 4, guarded<filter>},
    {u"IsArray", 1, 1, guarded<is_array>},
    {u"Join", 1, 2, guarded<join>},
    {u"LBound", 1, 2, guarded<bound<false>>},
    {u"Split", 1, 4, guarded<split>},
    {u"UBound", 1, 2, guarded<bound<true>>},
};

}  // namespace

std::span<const Builtin> array_functions() { return kFunctions; }

}  // namespace tavrelle::vbscript::library
