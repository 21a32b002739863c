#pragma once
// Fields of a query string or of a url-encoded form body: "a=1&b=x+y%21" gives (a, 1), (b, x y!).
// Names and values are read as UTF-8; "+" is a blank; a "%" not followed by two hexadecimal digits
// stays as it is; "%u" and four hexadecimal digits (what the script function escape() writes for a
// character past 255) is that UTF-16 unit; a field without "=" has the empty value; empty fields are
// skipped.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/automation/dispatch.h"  // variant.h needs IDispatch complete
#include "platform/text/url_encoding.h"

namespace tavrelle::http {

std::vector<std::pair<String, String>> parse_form_data(std::string_view text);

// The reverse: "name=value&..." in the form encoding of URLs (platform/text/url_encoding.h: letters,
// digits and "*-._" kept, a blank as "+", every other UTF-8 byte as %XX). Request paths and fields are
// read with that header's percent_decode.
std::string encode_form_data(const std::vector<std::pair<String, String>>& fields);

}  // namespace tavrelle::http
