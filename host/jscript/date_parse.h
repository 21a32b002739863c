#pragma once
// Dates as text the way the classic engine read them (date_parse.cc lists the forms).
#include <optional>
#include <string_view>

namespace tavrelle::jscript {

// The time value (milliseconds from 1970 UTC) of `text`; none when it reads as no date. A text
// without a zone is the script's local time.
// Example: parse_date_text("Sat, 5 Jan 2002 19:03:09 UTC") == 1010257389000
std::optional<double> parse_date_text(std::string_view text);

}  // namespace tavrelle::jscript
