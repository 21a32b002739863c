#pragma once
// HTTP dates: written in the fixed English of the protocol (IMF-fixdate), read in the three forms
// HTTP accepts (IMF-fixdate, the obsolete RFC 850 form and the C library's asctime form).
//
// Example: http_date(784111777) == "Sun, 06 Nov 1994 08:49:37 GMT";
//          read_http_date("Sunday, 06-Nov-94 08:49:37 GMT", now) == 784111777;
//          read_http_date("Sun Nov  6 08:49:37 1994", now) == 784111777; read_http_date("yesterday", now) is empty
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrelle::http {

std::string http_date(std::int64_t unix_seconds);

// Seconds since 1970 of an HTTP date; empty for text in none of the three forms (or a field that is
// out of range, such as 31 April or 24:00:00). The two-digit year of the RFC 850 form is the latest
// year with those digits that is not more than 50 years after `now_unix_seconds`.
std::optional<std::int64_t> read_http_date(std::string_view text, std::int64_t now_unix_seconds);

}  // namespace tavrelle::http
