#include "host/web/worker_clock.h"

#include <atomic>
#include <ctime>

#include "platform/services/automation_date.h"

namespace tavrelle::web {

namespace {

std::atomic<std::time_t> g_zone_read_at{0};

}  // namespace

double WorkerClock::now() const {
  std::timespec ts{};
  std::timespec_get(&ts, TIME_UTC);
  // One thread a second refreshes the zone; the others read with the zone as last loaded.
  std::time_t last = g_zone_read_at.load(std::memory_order_relaxed);
  if (ts.tv_sec != last && g_zone_read_at.compare_exchange_strong(last, ts.tv_sec)) tzset();
  std::tm tm{};
  localtime_r(&ts.tv_sec, &tm);
  const DateTimeParts p{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        tm.tm_sec > 59 ? 59 : tm.tm_sec, 0};  // a leap second reads as :59
  return date_from_parts(p).value_or(0.0);
}

void use_worker_clock_on_this_thread() {
  static const WorkerClock clock;
  thread_local const ScopedClock pinned(clock);
}

}  // namespace tavrelle::web
