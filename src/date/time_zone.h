#pragma once
// The module TimeZone: the three readings of the server's time zone that the time-zone members of
// NelvoDate build on. Each asks the time-zone query again, at the current server clock reading; a
// failed query counts as a zone with bias 0 and an empty name.
#include <cstdint>

#include "platform/automation/dispatch.h"

namespace tavrelle::date::TimeZone {

// The daylight-time name as 32 characters: the low byte of each of its 32 UTF-16 units, NUL padded.
// Example: Europe/Paris gives "Romance Daylight Time" and 11 NUL characters, in winter as well.
String GetZoneName();

// Minutes from local time to GMT (GMT = local + bias), the daylight bias included while daylight
// time is in force. Example: Europe/Paris gives -60 in winter, -120 in summer.
std::int16_t GetZoneBias();

// The local hour plus the bias in hours, rounded half to even and not brought into 0-23.
// Example: 23:00 with bias 300 gives 28; 10:00 with bias -330 gives 4 (4.5 rounds to 4).
std::int16_t GetZoneGMTHour();

}  // namespace tavrelle::date::TimeZone
