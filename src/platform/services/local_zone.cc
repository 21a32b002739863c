#include "platform/services/local_zone.h"

#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavrelle {

namespace {

// TZ's value (nullptr when unset), as getenv answers it. Local time is read for every date a page
// works with, and getenv walks the whole environment each time; so where TZ stood in it is kept and
// checked first: the same environment array with the same entry at that place (setenv and unsetenv
// put a new entry there or move the later ones down; an entry's text is compared by the caller), or,
// when TZ was missing, the same array with nothing after its last entry (setenv adds at the end).
const char* tz_value() {
  struct Seen {
    char** env = nullptr;
    std::size_t index = 0;          // TZ's entry, or the count of entries when it was missing
    const char* entry = nullptr;    // that entry, or the last one when TZ was missing
    bool found = false;
  };
  thread_local Seen seen;
  char** const env = environ;
  if (env && env == seen.env) {
    if (seen.found && env[seen.index] == seen.entry) return seen.entry + 3;
    if (!seen.found && env[seen.index] == nullptr && (seen.index == 0 || env[seen.index - 1] == seen.entry))
      return nullptr;
  }
  seen = Seen{env};
  if (!env) return nullptr;
  std::size_t i = 0;
  for (; env[i]; ++i) {
    if (std::strncmp(env[i], "TZ=", 3) == 0) {
      seen.index = i;
      seen.entry = env[i];
      seen.found = true;
      return env[i] + 3;
    }
  }
  seen.index = i;
  seen.entry = i > 0 ? env[i - 1] : nullptr;
  return nullptr;
}

}  // namespace

std::uint64_t local_zone_generation(std::time_t now) {
  thread_local std::string seen_tz;
  thread_local bool seen_tz_set = false;
  thread_local std::time_t loaded_at = 0;
  thread_local std::uint64_t generation = 0;
  const char* tz = tz_value();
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
