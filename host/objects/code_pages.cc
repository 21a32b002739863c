#include "host/objects/internal/code_pages.h"

#include "host/objects/session.h"
#include "platform/text/unicode.h"

namespace tavrelle::host::internal {
namespace {

struct CodePageName {
  std::int32_t code_page;
  const char16_t* charset;
};

// The first name of each code page is the one the Content-Type carries.
constexpr CodePageName kNames[] = {
    {kCodePageUtf8, u"utf-8"},       {kCodePageWindows1252, u"windows-1252"}, {kCodePageLatin1, u"iso-8859-1"},
    {kCodePageAscii, u"us-ascii"},   {kCodePageUtf8, u"utf8"},                {kCodePageLatin1, u"latin1"},
    {kCodePageLatin1, u"iso8859-1"}, {kCodePageAscii, u"ascii"},
};

// windows-1252's characters at 0x80 to 0x9F (0 where it has none).
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

}  // namespace

std::optional<char> single_byte(char32_t c, std::int32_t code_page) {
  if (c < 0x80) return static_cast<char>(c);
  if (code_page == kCodePageAscii) return std::nullopt;
  if (code_page == kCodePageLatin1) return c <= 0xFF ? std::optional<char>(static_cast<char>(c)) : std::nullopt;
  if (c >= 0xA0 && c <= 0xFF) return static_cast<char>(c);
  for (std::size_t i = 0; i < 32; ++i)
    if (kWindows1252High[i] != 0 && kWindows1252High[i] == c) return static_cast<char>(0x80 + i);
  return std::nullopt;
}

void encode_text(std::string& out, StringView text, std::int32_t code_page) {
  if (code_page == kCodePageUtf8) {
    append_utf8(out, text);
    return;
  }
  for_each_character(text, [&](char32_t c, StringView) { out += single_byte(c, code_page).value_or('?'); });
}

char16_t windows1252_char(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0 && kWindows1252High[byte - 0x80] != 0) return kWindows1252High[byte - 0x80];
  return byte;
}

std::string_view code_page_name(std::int32_t code_page) {
  static constexpr std::string_view kAscii[] = {"utf-8", "windows-1252", "iso-8859-1", "us-ascii"};
  for (std::size_t i = 0; i < 4; ++i)
    if (kNames[i].code_page == code_page) return kAscii[i];
  return {};
}

std::int32_t code_page_of_charset(StringView charset) {
  for (const CodePageName& n : kNames)
    if (same_state_name(charset, n.charset)) return n.code_page;
  return 0;
}

}  // namespace tavrelle::host::internal
