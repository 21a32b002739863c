#pragma once
// The server's time zone as the component reads it: one query that tells, for one reading of the
// server clock, whether daylight time is in force, the base bias, the daylight bias and the name of
// the zone's daylight time. Biases are in minutes and signed the Windows way: GMT = local + bias
// (+ daylight bias while daylight time is in force), so zones east of Greenwich have negative biases.
//
// Example (Europe/Paris):
//   query(15 January 2002 12:00)  ->  {daylight_in_force false, bias -60, daylight_bias -60, "Romance Daylight Time"}
//   query(15 June 2002 12:00)     ->  {daylight_in_force true,  bias -60, daylight_bias -60, "Romance Daylight Time"}
//
// Behind an interface so that tests pin the zone (ScopedTimeZone) the way they pin the clock.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace tavrelle {

inline constexpr std::size_t kZoneNameUnits = 32;

struct TAVRELLE_PLATFORM_API ZoneInformation {
  bool daylight_in_force = false;
  std::int32_t bias = 0;           // minutes; GMT = local + bias
  std::int32_t daylight_bias = 0;  // minutes; added to bias while daylight time is in force
  // The daylight-time name, or for a zone without daylight time its standard name; NUL padded.
  std::array<char16_t, kZoneNameUnits> daylight_name{};

  // `name` cut to kZoneNameUnits units.
  void set_daylight_name(std::u16string_view name);
  friend bool operator==(const ZoneInformation&, const ZoneInformation&) = default;
};

class TAVRELLE_PLATFORM_API TimeZoneQuery {
 public:
  virtual ~TimeZoneQuery() = default;
  // The zone at `local_time`, an automation date read from the server clock (a wall-clock reading of
  // this zone). A reading that occurs twice or never at a daylight-time change counts as the earlier
  // of the two. Empty when the zone cannot be read.
  virtual std::optional<ZoneInformation> at(double local_time) const = 0;
};

// The process's zone: the TZ variable when set (a zone name, ":name", a path into the zone database,
// or a POSIX rule such as "CET-1CEST,M3.5.0,M10.5.0/3"), else the system's local zone. Found again
// by the rule of platform/services/local_zone.h: a change of TZ shows at the next query, a change of
// the system zone within a second.
TAVRELLE_PLATFORM_API const TimeZoneQuery& system_time_zone();

// A zone of the time-zone database by its name ("Europe/Paris", "UTC"); null when unknown.
TAVRELLE_PLATFORM_API std::unique_ptr<TimeZoneQuery> named_time_zone(std::string_view name);

// The same answer at every reading, or a failing query (empty); for tests.
class TAVRELLE_PLATFORM_API FixedTimeZone final : public TimeZoneQuery {
 public:
  explicit FixedTimeZone(std::optional<ZoneInformation> info) : info_(std::move(info)) {}
  std::optional<ZoneInformation> at(double) const override { return info_; }

 private:
  std::optional<ZoneInformation> info_;
};

// Pins the zone of the calling thread for the scope's lifetime; scopes nest.
class TAVRELLE_PLATFORM_API ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const TimeZoneQuery& zone);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  const TimeZoneQuery* previous_;
};

// The zone in force on this thread: the pinned one, else the process's.
TAVRELLE_PLATFORM_API const TimeZoneQuery& server_time_zone();

}  // namespace tavrelle
