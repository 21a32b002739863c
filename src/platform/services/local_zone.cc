#include "platform/services/local_zone.h"

#include <cstdlib>
#include <string>

namespace tavrelle {

std::uint64_t local_zone_generation(std::time_t now) {
  thread_local std::string seen_tz;
  thread_local bool seen_tz_set = false;
  thread_local std::time_t loaded_at = 0;
  thread_local std::uint64_t generation = 0;
  const char* tz = std::getenv("TZ");
  const bool tz_set = tz != nullptr;
  if (generation != 0 && now == loaded_at && tz_set == seen_tz_set && (!tz_set || seen_tz == tz))
    return generation;
  tzset();
  loaded_at = now;
  seen_tz_set = tz_set;
  seen_tz = tz_set ? tz : "";
  return ++generation;
}

std::uint64_t local_zone_generation() { return local_zone_generation(std::time(nullptr)); }

}  // namespace tavrelle
