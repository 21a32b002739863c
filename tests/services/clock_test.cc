#include "platform/services/clock.h"

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>

#include "test_support.h"

namespace tavrelle {
namespace {

using namespace tavrelle::testing;

TEST(Clock, PinnedClocksNestAndGiveTheCurrentDate) {
  FixedClock outer(D(2002, 1, 5, 18));
  FixedClock inner(D(1999, 12, 31, 23, 59, 59));
  {
    ScopedClock pin(outer);
    EXPECT_EQ(current_date_time(), D(2002, 1, 5, 18));
    EXPECT_EQ(current_date(), D(2002, 1, 5));
    {
      ScopedClock pin2(inner);
      EXPECT_EQ(current_date(), D(1999, 12, 31));
      inner.set(D(2000, 1, 1, 0, 0, 1));
      EXPECT_EQ(current_date(), D(2000, 1, 1));
    }
    EXPECT_EQ(current_date_time(), D(2002, 1, 5, 18));
  }
  EXPECT_EQ(&server_clock(), &system_clock());
}

TEST(Clock, SystemClockReadsWholeSecondsInTheProcessZone) {
  const char* old = std::getenv("TZ");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  setenv("TZ", "UTC0", 1);
  const double utc = system_clock().now();
  setenv("TZ", "<+14>-14", 1);  // fourteen hours east, no daylight time
  const double east = system_clock().now();
  if (saved) setenv("TZ", saved->c_str(), 1);
  else unsetenv("TZ");
  tzset();
  // The two readings are apart by the zone difference, give or take the seconds between them.
  EXPECT_NEAR((east - utc) * 24, 14.0, 1.0 / 60);
  const double seconds = (utc - std::floor(utc)) * 86400;
  EXPECT_NEAR(seconds, std::round(seconds), 1e-3);
}

}  // namespace
}  // namespace tavrelle
