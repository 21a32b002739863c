#include "platform/services/clock.h"

#include <cstdint>
#include <ctime>

#include "platform/services/automation_date.h"
#include "platform/services/local_zone.h"

namespace tavrelle {
namespace {

// Local wall-clock time in whole seconds, as page scripts read the time. A page reads the clock
// many times a second; each thread keeps its last reading for the second and the local zone
// generation it was made under, so a change of TZ (which moves the generation) is seen at once.
class SystemClock final : public Clock {
 public:
  double now() const override {
    thread_local std::time_t read_at = 0;
    thread_local std::uint64_t read_under = 0;  // 0: nothing read yet (generations start at 1)
    thread_local double reading = 0.0;
    std::timespec ts{};
    std::timespec_get(&ts, TIME_UTC);
    const std::uint64_t generation = local_zone_generation(ts.tv_sec);
    if (generation == read_under && ts.tv_sec == read_at) return reading;
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    const DateTimeParts p{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                          tm.tm_sec > 59 ? 59 : tm.tm_sec, 0};  // a leap second reads as :59
    reading = date_from_parts(p).value_or(0.0);
    read_at = ts.tv_sec;
    read_under = generation;
    return reading;
  }
};

thread_local const Clock* t_clock = nullptr;

}  // namespace

const Clock& system_clock() {
  static const SystemClock clock;
  return clock;
}

ScopedClock::ScopedClock(const Clock& clock) : previous_(t_clock) { t_clock = &clock; }
ScopedClock::~ScopedClock() { t_clock = previous_; }

const Clock& server_clock() { return t_clock ? *t_clock : system_clock(); }

double current_date_time() { return server_clock().now(); }

double current_date() { return static_cast<double>(day_number_of(current_date_time())); }

}  // namespace tavrelle
