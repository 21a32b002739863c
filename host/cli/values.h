#pragma once
// Values on the command line and in the JSON output of `tavrelle call`.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/automation/dispatch.h"

namespace tavrelle::host::cli {

// An ARG of `call`: str:TEXT, i2:N, i4:N, r8:X, bool:true|false, date:YYYY-MM-DD,
// date:YYYY-MM-DDTHH:MM:SS (wall clock), the bare words null and empty; any other text is a string.
// A known prefix with a value it cannot read is a UsageError. Example: parse_argument("i2:7") is the
// integer16 7, parse_argument("x:7") the text "x:7".
Variant parse_argument(std::string_view text);

// {"type": "empty|null|i2|i4|r4|r8|bool|date|str|object", "value": ...}. Dates are
// "YYYY-MM-DDTHH:MM:SS", with ".mmm" when the milliseconds are not zero; objects give the name of
// their interface (null for no object); numbers that JSON cannot carry (NaN, infinities) give null.
nlohmann::ordered_json json_of(const Variant& v);

// "2002-03-05T10:20:30" for the automation date of that wall-clock time; the number itself as text
// outside the years 100 to 9999.
std::string date_text(double date);

// A value as the plain output prints it: text as automation converts it under the server locale.
std::string plain_text(const Variant& v);

}  // namespace tavrelle::host::cli
