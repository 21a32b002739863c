#pragma once
// GMTToDateTime and DateTimeToGMT step by step as specified, through the platform services only and
// without the shortcuts of the component, for the fuzz target to compare against.
#include "platform/automation/error.h"

namespace tavrelle::fuzzing {

// Reads `text` in place; throws what the member raises.
double reference_gmt_to_date_time(String& text);

// The layout ("RFC1123", "RFC850", "ASCTIME") of a date value or date text from the formatter's
// pieces; throws what the formatter raises.
String reference_date_time_to_gmt(const Variant& date, StringView layout);

}  // namespace tavrelle::fuzzing
