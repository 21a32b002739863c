#pragma once
// The code pages a response can be written in, by number and by charset name.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/automation/variant.h"

namespace tavrelle::host::internal {

inline constexpr std::int32_t kCodePageUtf8 = 65001;
inline constexpr std::int32_t kCodePageWindows1252 = 1252;
inline constexpr std::int32_t kCodePageLatin1 = 28591;
inline constexpr std::int32_t kCodePageAscii = 20127;

// "utf-8" for 65001, ...; empty for a code page the server cannot write.
std::string_view code_page_name(std::int32_t code_page);
// The code page a charset names, case-blind ("UTF-8", "ISO-8859-1", "latin1", "Windows-1252",
// "US-ASCII"); 0 for one the server cannot write.
std::int32_t code_page_of_charset(StringView charset);

// The byte of `c` in a single-byte code page (1252, 28591, 20127); none when the code page has no
// such character. Example: single_byte(U'\u20AC', 1252) == '\x80', single_byte(U'\u20AC', 28591) is none.
std::optional<char> single_byte(char32_t c, std::int32_t code_page);

// Appends `text` written in `code_page` to `out`: UTF-8, or a byte a character, "?" for one the code
// page cannot hold (a surrogate pair counts as one character).
void encode_text(std::string& out, StringView text, std::int32_t code_page);

// The character a windows-1252 byte stands for; the five bytes it leaves unassigned (0x81, 0x8D, 0x8F,
// 0x90, 0x9D) read as the control characters of the same number.
char16_t windows1252_char(unsigned char byte);

// Calls `each(c, units)` for each character of `text`: a surrogate pair is one character of two units.
template <class F>
void for_each_character(StringView text, F each) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      each(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00U), text.substr(i, 2));
      ++i;
    } else {
      each(c, text.substr(i, 1));
    }
  }
}

}  // namespace tavrelle::host::internal
