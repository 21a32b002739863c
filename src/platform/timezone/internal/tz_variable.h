#pragma once
// How the process's zone is found from the TZ variable; separate so that tests reach it without
// touching the environment.
#include <optional>
#include <string>
#include <string_view>

namespace tavrelle::timezone_internal {

struct TzSetting {
  enum class Kind {
    SystemLocal,   // TZ unset (or ":"): the system's local zone
    DatabaseName,  // a zone of the database by `name`, if the database has it; else as Rule
    Rule,          // left to the C library: POSIX rules ("EST5EDT4,M3.2.0,M11.1.0"), files elsewhere
  };
  Kind kind = Kind::SystemLocal;
  std::string name;
  friend bool operator==(const TzSetting&, const TzSetting&) = default;
};

// The directory of the system's zone database.
inline constexpr std::string_view kZoneInfoDirectory = "/usr/share/zoneinfo";

// What a TZ value names. `tz` null means TZ is unset. An empty TZ is UTC, as the C library reads it;
// a leading ':' is dropped; a path into the zone database gives the zone's name (the "posix/" and
// "right/" variants count as the zone itself); other paths, such as /etc/localtime, are followed
// through their links first.
TzSetting read_tz_variable(const char* tz);

}  // namespace tavrelle::timezone_internal
