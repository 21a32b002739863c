#include "host/objects/internal/url_encoding.h"

#include <string>

#include "host/objects/internal/code_pages.h"
#include "platform/text/unicode.h"

namespace tavrelle::host::internal {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

bool alphanumeric(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void append_escaped(String& out, unsigned char c) {
  out += u'%';
  out += static_cast<char16_t>(kHex[c >> 4]);
  out += static_cast<char16_t>(kHex[c & 15]);
}

}  // namespace

String url_encode(StringView text, std::int32_t code_page) {
  std::string bytes;
  encode_text(bytes, text, code_page);
  String r;
  r.reserve(bytes.size());
  for (unsigned char c : bytes) {
    if (alphanumeric(c)) {
      r += static_cast<char16_t>(c);
    } else if (c == ' ') {
      r += u'+';
    } else {
      append_escaped(r, c);
    }
  }
  return r;
}

String url_path_encode(StringView text) {
  static constexpr std::string_view kKept = "-_.~!$&'()*+,;=:@/";
  const std::size_t query = text.find(u'?');
  const std::string path = utf8(text.substr(0, query));
  String r;
  r.reserve(path.size());
  for (unsigned char c : path) {
    if (alphanumeric(c) || kKept.find(c) != std::string_view::npos) {
      r += static_cast<char16_t>(c);
    } else {
      append_escaped(r, c);
    }
  }
  if (query != StringView::npos) r += text.substr(query);
  return r;
}

String html_encode(StringView text, std::int32_t code_page) {
  const bool single_byte_page = code_page != kCodePageUtf8;
  String r;
  r.reserve(text.size());
  for_each_character(text, [&](char32_t c, StringView units) {
    switch (c) {
      case u'<': r += u"&lt;"; break;
      case u'>': r += u"&gt;"; break;
      case u'&': r += u"&amp;"; break;
      case u'"': r += u"&quot;"; break;
      default:
        if (single_byte_page && c >= 0x80) {
          r += u"&#";
          for (char digit : std::to_string(static_cast<std::uint32_t>(c))) r += static_cast<char16_t>(digit);
          r += u';';
        } else {
          r += units;
        }
    }
  });
  return r;
}

}  // namespace tavrelle::host::internal
