#include "host/objects/internal/url_encoding.h"

#include "platform/automation/error.h"

namespace tavrelle::host::internal {

String url_encode(StringView text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  String r;
  for (unsigned char b : utf8(text)) {
    const bool plain = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '-' ||
                       b == '_' || b == '.' || b == '*';
    if (plain) {
      r += static_cast<char16_t>(b);
    } else if (b == ' ') {
      r += u'+';
    } else {
      r += u'%';
      r += static_cast<char16_t>(kHex[b >> 4]);
      r += static_cast<char16_t>(kHex[b & 0xF]);
    }
  }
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
