#pragma once
// Where the literals of a page's program end, for the passes that read the program before the engine
// does and must tell its code from its strings and regular expressions. A literal that is not closed
// ends at its line's end (or the text's), as the engine will report it.
#include <algorithm>
#include <cstddef>
#include <string_view>

namespace tavrelle::jscript {

// Past the closing quote of the string literal whose opening quote is at `at`.
inline std::size_t string_literal_end(std::string_view text, std::size_t at) {
  const char quote = text[at];
  std::size_t end = at + 1;
  while (end < text.size() && text[end] != quote && text[end] != '\n') end += text[end] == '\\' ? 2 : 1;
  return std::min(end + 1, text.size());
}

// Past the closing slash of the regular expression literal whose opening slash is at `at` (its flags
// not included); a slash inside a character class closes nothing.
inline std::size_t regex_literal_end(std::string_view text, std::size_t at) {
  std::size_t end = at + 1;
  bool in_class = false;
  while (end < text.size() && text[end] != '\n') {
    const char c = text[end];
    if (c == '\\') {
      end += 2;
      continue;
    }
    if (c == '[') in_class = true;
    else if (c == ']') in_class = false;
    else if (c == '/' && !in_class) break;
    ++end;
  }
  return std::min(end + 1, text.size());
}

}  // namespace tavrelle::jscript
