// The response body as bytes: the page's text in the response's code page, and BinaryWrite's bytes
// where the page wrote them.
#include <algorithm>

#include "host/objects/in_memory_page.h"
#include "host/objects/internal/code_pages.h"
#include "platform/text/unicode.h"

namespace tavrelle::host {
namespace {

// windows-1252's characters at 0x80 to 0x9F (0 where it has none).
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char single_byte(char32_t c, std::int32_t code_page) {
  if (c < 0x80) return static_cast<char>(c);
  if (code_page == internal::kCodePageAscii) return '?';
  if (code_page == internal::kCodePageLatin1) return c <= 0xFF ? static_cast<char>(c) : '?';
  if (c >= 0xA0 && c <= 0xFF) return static_cast<char>(c);
  for (std::size_t i = 0; i < 32; ++i)
    if (kWindows1252High[i] != 0 && kWindows1252High[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

void append_text(std::string& out, StringView text, std::int32_t code_page) {
  if (code_page == internal::kCodePageUtf8) {
    out += utf8(text);
    return;
  }
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out += single_byte(c, code_page);
  }
}

}  // namespace

std::string response_body(const ResponseState& state) {
  std::string out;
  out.reserve(state.body.size() + state.binary_bytes);
  std::size_t at = 0;
  const StringView body = state.body;
  for (const auto& [offset, bytes] : state.binary) {
    const std::size_t until = std::min(offset, body.size());
    if (until > at) append_text(out, body.substr(at, until - at), state.code_page);
    at = std::max(at, until);
    out += bytes;
  }
  if (at < body.size()) append_text(out, body.substr(at), state.code_page);
  return out;
}

std::string response_charset(const ResponseState& state) {
  if (!state.charset.empty()) return utf8(state.charset);
  return std::string(internal::code_page_name(state.code_page));
}

}  // namespace tavrelle::host
