#pragma once
// The client-side date scripts as the page receives them. A script is the list of its writes, in
// order, one entry per Write call. An entry made with `line` ends its line: it is written with CR LF
// appended. An entry made with `then` runs on into the next entry, on the same line. Every blank of
// a piece is part of the output, and so are the odd spots of the scripts (the "1" after a brace, the
// undeclared p1, p2 and LenY): pages and their form scripts rely on this exact text.
#include <span>
#include <string_view>

namespace tavrelle::date::client_scripts {

struct ScriptPiece {
  std::string_view text;
  bool ends_line;
};

namespace detail {
// Line ends come from `line` alone, and the text is printable ASCII; anything else fails to compile.
consteval std::string_view printable_ascii(std::string_view text) {
  for (char c : text) {
    if (c < 0x20 || c > 0x7E) throw "a script piece holds a control or non-ASCII character";
  }
  return text;
}
}  // namespace detail

consteval ScriptPiece line(std::string_view text) { return {detail::printable_ascii(text), true}; }
consteval ScriptPiece then(std::string_view text) { return {detail::printable_ascii(text), false}; }

// A support function is written once for each function that calls it, and named after it: its first
// line is one write of `before_suffix`, the caller's name and `after_suffix`, with CR LF.
struct SupportFunctionScript {
  std::string_view before_suffix;
  std::string_view after_suffix;
  std::span<const ScriptPiece> body;  // the lines after the first
};

// jsStringReplace<suffix>(strOriginal, strFind, strReplace): every strFind replaced by strReplace.
extern const SupportFunctionScript kStringReplaceScript;
// jsTestCeil<suffix>(Nbre): true for a whole number.
extern const SupportFunctionScript kTestCeilScript;
// jsCheckDateFormat(strDate, strFormat): true for a valid date in the layout strFormat names.
extern const std::span<const ScriptPiece> kCheckDateFormatScript;
// jsCheckDate(strDate): true for a valid date read day first or month first.
extern const std::span<const ScriptPiece> kCheckDateScript;
// jsStrToStrDate(strDate, bSwap): the date rewritten as dd/mm/yyyy, the first two parts swapped on
// request.
extern const std::span<const ScriptPiece> kStrToStrDateScript;

}  // namespace tavrelle::date::client_scripts
