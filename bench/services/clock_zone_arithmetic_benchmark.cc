// The services a page's date members call over and over within one request: the server clock, the
// server's time-zone query at that reading, and the interval arithmetic. The clock and the zone are
// the process's own (not pinned): what is measured is their reading within one second, as a page
// makes it many times. Run pinned and repeated, or count instructions:
//   taskset -c N build/bin/services_benchmark --benchmark_filter='Clock|Zone|Interval'
//   valgrind --tool=callgrind build/bin/services_benchmark --benchmark_filter=SystemClock
#include <benchmark/benchmark.h>

#include "platform/services/clock.h"
#include "platform/services/date_arithmetic.h"
#include "platform/timezone/time_zone_query.h"

namespace tavrelle {
namespace {

void BM_SystemClockNow(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(system_clock().now());
}
BENCHMARK(BM_SystemClockNow);

// The query at the clock's reading, as the time-zone members ask it.
void BM_SystemZoneAtClockReading(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(system_time_zone().at(system_clock().now()));
}
BENCHMARK(BM_SystemZoneAtClockReading);

// A span split into units, as the time-span members do it: a difference and a step per unit.
void BM_IntervalDifferenceAndStep(benchmark::State& state) {
  const double from = 37422.4375;  // 15 June 2002 10:30
  const double to = 37988.75;      // 1 January 2004 18:00
  for (auto _ : state) {
    double target = to;
    for (StringView code : {u"yyyy", u"m", u"d", u"h", u"n"}) {
      const std::int32_t count = interval_difference(code, from, target);
      target = add_interval(code, -count, target);
    }
    benchmark::DoNotOptimize(interval_difference(u"s", from, target));
  }
}
BENCHMARK(BM_IntervalDifferenceAndStep);

}  // namespace
}  // namespace tavrelle
