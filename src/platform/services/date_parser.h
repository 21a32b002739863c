#pragma once
// Role "date parser": text to date the way OLE Automation's VarDateFromStr reads it under the
// server locale.
#include <optional>

#include "platform/automation/variant.h"
#include "platform/services/server_locale.h"

namespace tavrelle {

// Pure form: the locale and the current year (for two-part dates) are explicit. Empty when the text
// is no date.
std::optional<double> try_parse_date(StringView text, const Locale& locale, int current_year);

// Under the server locale and clock; throws the type-mismatch error when the text is no date.
double parse_date(StringView text);

}  // namespace tavrelle
