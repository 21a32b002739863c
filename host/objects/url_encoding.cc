#include "host/objects/internal/url_encoding.h"

#include "platform/text/url_encoding.h"

namespace tavrelle::host::internal {

String url_encode(StringView text) { return utf16(form_encode(text)); }

String url_path_encode(StringView text) {
  static constexpr std::string_view kKept = "-_.~!$&'()*+,;=:@/";
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::size_t query = text.find(u'?');
  const std::string path = utf8(text.substr(0, query));
  String r;
  r.reserve(path.size());
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kKept.find(c) != std::string_view::npos) {
      r += static_cast<char16_t>(c);
    } else {
      r += u'%';
      r += static_cast<char16_t>(kHex[c >> 4]);
      r += static_cast<char16_t>(kHex[c & 15]);
    }
  }
  if (query != StringView::npos) r += text.substr(query);
  return r;
}

String html_encode(StringView text) {
  String r;
  r.reserve(text.size());
  for (char16_t c : text) {
    switch (c) {
      case u'<': r += u"&lt;"; break;
      case u'>': r += u"&gt;"; break;
      case u'&': r += u"&amp;"; break;
      case u'"': r += u"&quot;"; break;
      default: r += c;
    }
  }
  return r;
}

}  // namespace tavrelle::host::internal
