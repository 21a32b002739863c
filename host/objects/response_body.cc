// The response body as bytes: the page's text in the response's code page, and BinaryWrite's bytes
// where the page wrote them.
#include <algorithm>

#include "host/objects/in_memory_page.h"
#include "host/objects/internal/code_pages.h"
#include "host/objects/internal/url_encoding.h"
#include "platform/text/unicode.h"

namespace tavrelle::host {

std::string response_body(const ResponseState& state) {
  std::string out;
  out.reserve(state.body.size() + state.binary_bytes);
  std::size_t at = 0;
  const StringView body = state.body;
  for (const auto& [offset, bytes] : state.binary) {
    const std::size_t until = std::min(offset, body.size());
    if (until > at) internal::encode_text(out, body.substr(at, until - at), state.code_page);
    at = std::max(at, until);
    out += bytes;
  }
  if (at < body.size()) internal::encode_text(out, body.substr(at), state.code_page);
  if (state.redirected_to) {
    const String link = internal::html_encode(*state.redirected_to, state.code_page);
    internal::encode_text(out,
                          u"<html><head><title>Object moved</title></head><body><h1>Object moved</h1><p>The page is now at <a href=\"" +
                              link + u"\">" + link + u"</a>.</p></body></html>\r\n",
                          state.code_page);
  }
  return out;
}

std::string take_unsent_body(ResponseState& state) {
  std::string bytes = response_body(state);
  state.units_sent_out += state.body.size() + state.binary_bytes;
  state.body.clear();
  state.binary.clear();
  state.binary_bytes = 0;
  state.sent_units = 0;
  state.sent_pieces = 0;
  return bytes;
}

std::string response_charset(const ResponseState& state) {
  if (!state.charset.empty()) return utf8(state.charset);
  return std::string(internal::code_page_name(state.code_page));
}

}  // namespace tavrelle::host
