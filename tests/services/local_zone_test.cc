#include "platform/services/local_zone.h"

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace tavrelle {
namespace {

long offset_now(std::time_t t) {
  std::tm tm{};
  localtime_r(&t, &tm);
  return tm.tm_gmtoff;
}

// Each change of the environment that moves or removes TZ, or edits it in place, is seen at the next
// reading within the same second: the generation moves and local time answers for the new zone.
TEST(LocalZone, EveryChangeOfTzIsSeenAtTheNextReading) {
  const char* old = std::getenv("TZ");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  static char edited[] = "TZ=<+03>-3";  // putenv keeps this buffer as the entry itself
  struct Step {
    const char* what;
    std::function<void()> change;
    std::optional<long> offset;  // expected, in seconds east; none when TZ is unset
  } steps[] = {
      {"set", [] { setenv("TZ", "UTC0", 1); }, 0},
      {"replaced", [] { setenv("TZ", "<+14>-14", 1); }, 14 * 3600},
      {"unset", [] { unsetenv("TZ"); }, std::nullopt},
      {"set again after another variable",
       [] {
         setenv("TAVRELLE_ZONE_TEST_BEFORE", "1", 1);
         setenv("TZ", "<-05>5", 1);
       },
       -5 * 3600},
      {"moved down as the variable before it goes, then replaced",
       [] {
         unsetenv("TAVRELLE_ZONE_TEST_BEFORE");
         setenv("TZ", "<+09>-9", 1);
       },
       9 * 3600},
      {"given by putenv", [] { putenv(edited); }, 3 * 3600},
      {"its buffer edited in place", [] { std::memcpy(edited, "TZ=<+04>-4", sizeof edited); }, 4 * 3600},
      {"back to one seen before", [] { setenv("TZ", "UTC0", 1); }, 0},
  };
  const std::time_t now = std::time(nullptr);
  std::uint64_t generation = local_zone_generation(now);
  for (const Step& step : steps) {
    step.change();
    const std::uint64_t next = local_zone_generation(now);
    EXPECT_NE(next, generation) << step.what;
    if (step.offset) {
      EXPECT_EQ(offset_now(now), *step.offset) << step.what;
    }
    EXPECT_EQ(local_zone_generation(now), next) << step.what << ": read again, nothing changed";
    generation = next;
  }
  if (saved) setenv("TZ", saved->c_str(), 1);
  else unsetenv("TZ");
  local_zone_generation(now);
}

}  // namespace
}  // namespace tavrelle
