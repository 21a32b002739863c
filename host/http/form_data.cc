#include "host/http/form_data.h"

#include <string>

#include "platform/automation/error.h"
#include "platform/services/text.h"
#include "platform/text/url_encoding.h"

namespace tavrelle::http {

namespace {

// UTF-8 when the bytes are UTF-8; else they come from a page written in windows-1252 (as classic
// sites' forms are: the browser posts in the page's code page) and are read as its characters.
String decode(std::string_view s) {
  const std::string bytes = percent_decode(s, Plus::Blank);
  String text = utf16(bytes);
  if (text.find(u'\uFFFD') == String::npos || bytes.find("\xEF\xBF\xBD") != std::string::npos) return text;
  text.clear();
  for (unsigned char c : bytes) {
    const char16_t ch = c < 0x80 ? static_cast<char16_t>(c) : char_from_code(c).front();
    text += ch != 0 || c == 0 ? ch : u'\uFFFD';  // the five bytes windows-1252 leaves unassigned
  }
  return text;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%u4E00", as the script function escape() writes a character past 255: the UTF-16 unit, or -1
// when `s` holds no such escape at `i`.
int unicode_escape_at(std::string_view s, std::size_t i) {
  if (i + 6 > s.size() || s[i] != '%' || (s[i + 1] != 'u' && s[i + 1] != 'U')) return -1;
  int unit = 0;
  for (std::size_t k = i + 2; k < i + 6; ++k) {
    const int digit = hex_value(s[k]);
    if (digit < 0) return -1;
    unit = unit * 16 + digit;
  }
  return unit;
}

// A name or value: %uXXXX escapes are read as their units, the text between them as decode() reads it.
String decode_field(std::string_view s) {
  std::size_t at = s.find('%');
  while (at != std::string_view::npos && unicode_escape_at(s, at) < 0) at = s.find('%', at + 1);
  if (at == std::string_view::npos) return decode(s);
  String out;
  std::size_t run = 0;
  for (; at != std::string_view::npos; at = s.find('%', at + 1)) {
    const int unit = unicode_escape_at(s, at);
    if (unit < 0) continue;
    out += decode(s.substr(run, at - run));
    out += static_cast<char16_t>(unit);
    run = at + 6;
    at += 5;
  }
  out += decode(s.substr(run));
  // An escaped unit may be half of a pair that is not there: such a half reads as U+FFFD, as bytes
  // that are no UTF-8 do, so that a field is always valid text.
  for (std::size_t i = 0; i < out.size(); ++i) {
    const bool high = out[i] >= 0xD800 && out[i] <= 0xDBFF;
    const bool low = out[i] >= 0xDC00 && out[i] <= 0xDFFF;
    if (high && i + 1 < out.size() && out[i + 1] >= 0xDC00 && out[i + 1] <= 0xDFFF) ++i;
    else if (high || low) out[i] = u'\uFFFD';
  }
  return out;
}

}  // namespace

std::string encode_form_data(const std::vector<std::pair<String, String>>& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out += '&';
    out += form_encode(name);
    out += '=';
    out += form_encode(value);
  }
  return out;
}

std::vector<std::pair<String, String>> parse_form_data(std::string_view text) {
  std::vector<std::pair<String, String>> fields;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t end = text.find('&', pos);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view field = text.substr(pos, end - pos);
    pos = end + 1;
    if (field.empty()) continue;
    const std::size_t eq = field.find('=');
    if (eq == std::string_view::npos)
      fields.emplace_back(decode_field(field), String());
    else
      fields.emplace_back(decode_field(field.substr(0, eq)), decode_field(field.substr(eq + 1)));
  }
  return fields;
}

}  // namespace tavrelle::http
