#pragma once
// When local time is read again: the one rule for the clock, script dates and the time-zone query.
// The C library's zone is loaded again when TZ differs from what the calling thread saw last, and
// otherwise at most once a second (a load takes a process-wide lock and reads the zone file, which
// would serialise busy worker threads if done on every reading). A change of TZ shows at the next
// reading; a change of the system's zone within a second.
//
// Each load moves the calling thread's zone generation. What is derived from local time and kept
// (an offset cache, a resolved zone) keeps the generation it was made under and is made again when
// the generation has moved.
//
// Example: const std::uint64_t g = local_zone_generation();
//          setenv("TZ", "Asia/Tokyo", 1);
//          local_zone_generation() != g  (and localtime_r now answers for Tokyo)
#include <cstdint>
#include <ctime>

#include "platform/export.h"

namespace tavrelle {

// Applies the rule at `now` (seconds since the epoch) and answers the calling thread's generation.
TAVRELLE_PLATFORM_API std::uint64_t local_zone_generation(std::time_t now);
// The same at the present second.
TAVRELLE_PLATFORM_API std::uint64_t local_zone_generation();

}  // namespace tavrelle
