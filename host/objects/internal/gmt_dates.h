#pragma once
// Dates in the response's header fields, written in GMT from the server's local time.
#include "platform/automation/variant.h"

namespace tavrelle::host::internal {

// A local automation date as GMT under the server time zone (time_zone_query.h), in the form of
// HTTP dates (`separator` ' ': "Sat, 05 Jan 2002 13:03:09 GMT") or of cookie expiry dates ('-':
// "Sat, 05-Jan-2002 13:03:09 GMT"). Throws AutomationError (invalid argument) for a date outside
// the years 100-9999.
// Example: under Europe/Paris, gmt_text(37261.54386574074 /* 5 January 2002 13:03:09 */, ' ') ==
// u"Sat, 05 Jan 2002 12:03:09 GMT"
String gmt_text(double local_date, char16_t separator);

}  // namespace tavrelle::host::internal
