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
      fields.emplace_back(decode(field), String());
    else
      fields.emplace_back(decode(field.substr(0, eq)), decode(field.substr(eq + 1)));
  }
  return fields;
}

}  // namespace tavrelle::http
