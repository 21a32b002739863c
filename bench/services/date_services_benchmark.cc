// Our date parser and formatter side by side with glibc's strptime and strftime on equivalent
// inputs: the same date written the same way, under the same locale. glibc is handed the layout,
// while our parser works the layout out from the text, so the numeric pair is the fair one.
//
// Each pair is measured twice: as two lines (BM_*_Ours, BM_*_Strptime / _Strftime), and as one
// line (BM_Pair_*) that alternates batches of ours and glibc's calls in the same loop and reports
// both costs and their ratio as counters, so that a shift in the machine's speed during the run
// moves both sides alike. Run pinned and repeated, and read the medians:
//   taskset -c N build/bin/services_benchmark --benchmark_filter=Pair --benchmark_repetitions=5
//     --benchmark_report_aggregates_only=true
#include <benchmark/benchmark.h>

#include <langinfo.h>
#include <locale.h>

#include <chrono>
#include <ctime>

#include "platform/automation/dispatch.h"
#include "platform/services/date_formatter.h"
#include "platform/services/date_parser.h"
#include "platform/services/server_locale.h"

namespace tavrelle {
namespace {

locale_t glibc_locale(const char* name) {
  static locale_t c = newlocale(LC_ALL_MASK, "C", nullptr);
  locale_t l = newlocale(LC_ALL_MASK, name, nullptr);
  return l ? l : c;
}

const Locale& french() {
  static const Locale l = Locale::from_posix("fr_FR.UTF-8");
  return l;
}

struct ParseCase {
  StringView ours;  // as a page's text arrives: its length known
  const char* glibc_text;
  const char* glibc_format;
};

const ParseCase kParseNumeric{u"1/5/2002 14:03:09", "1/5/2002 14:03:09", "%m/%d/%Y %H:%M:%S"};
const ParseCase kParseNames{u"Saturday, January 5, 2002 14:03:09", "Saturday, January 5, 2002 14:03:09",
                            "%A, %B %d, %Y %H:%M:%S"};
const ParseCase kParseFrench{u"samedi 5 janvier 2002 14:03:09", "samedi 5 janvier 2002 14:03:09", "%A %d %B %Y %H:%M:%S"};

auto parse_ours(const ParseCase& c, const Locale& locale) {
  return [&c, &locale] { benchmark::DoNotOptimize(try_parse_date(c.ours, locale, 2002)); };
}

auto parse_glibc(const ParseCase& c, const char* locale_name) {
  return [&c, l = glibc_locale(locale_name)] {
    std::tm tm{};
    benchmark::DoNotOptimize(strptime_l(c.glibc_text, c.glibc_format, &tm, l));
    benchmark::DoNotOptimize(tm);
  };
}

struct FormatCase {
  StringView ours;  // as a page's pattern arrives: its length known
  const char* glibc_format;
};

// Saturday 5 January 2002, 14:03:09.
const double kDate = 37261.0 + (14 * 3600 + 3 * 60 + 9) / 86400.0;
const std::tm kTm = [] {
  std::tm tm{};
  tm.tm_year = 102;
  tm.tm_mon = 0;
  tm.tm_mday = 5;
  tm.tm_hour = 14;
  tm.tm_min = 3;
  tm.tm_sec = 9;
  tm.tm_wday = 6;
  tm.tm_yday = 4;
  return tm;
}();

const FormatCase kFormatNames{u"dddd, mmmm d, yyyy hh:mm:ss", "%A, %B %-d, %Y %H:%M:%S"};
const FormatCase kFormatNumeric{u"mm/dd/yyyy hh:mm:ss", "%m/%d/%Y %H:%M:%S"};
const FormatCase kFormatGeneral{u"General Date", "%-m/%-d/%Y %-I:%M:%S %p"};

auto format_ours(const FormatCase& c, const Locale& locale) {
  return [&c, &locale] { benchmark::DoNotOptimize(format_date_value(kDate, c.ours, locale)); };
}

auto format_glibc(const FormatCase& c, const char* locale_name) {
  return [&c, l = glibc_locale(locale_name)] {
    char buf[128];
    benchmark::DoNotOptimize(strftime_l(buf, sizeof buf, c.glibc_format, &kTm, l));
    benchmark::ClobberMemory();
  };
}

template <class Call>
void measure(benchmark::State& state, Call call) {
  for (auto _ : state) call();
}

// Batches of ours and glibc's calls in turn, the first of each pair of batches changing sides.
template <class Ours, class Glibc>
void measure_pair(benchmark::State& state, Ours ours, Glibc glibc) {
  using Clock = std::chrono::steady_clock;
  constexpr int kBatch = 32;
  const auto batch = [](auto& call) {
    const Clock::time_point start = Clock::now();
    for (int k = 0; k < kBatch; ++k) call();
    return Clock::now() - start;
  };
  Clock::duration ours_time{}, glibc_time{};
  bool ours_first = true;
  for (auto _ : state) {
    if (ours_first) {
      ours_time += batch(ours);
      glibc_time += batch(glibc);
    } else {
      glibc_time += batch(glibc);
      ours_time += batch(ours);
    }
    ours_first = !ours_first;
  }
  const double calls = static_cast<double>(state.iterations()) * kBatch;
  const double ours_ns = std::chrono::duration<double, std::nano>(ours_time).count() / calls;
  const double glibc_ns = std::chrono::duration<double, std::nano>(glibc_time).count() / calls;
  state.counters["ours_ns"] = ours_ns;
  state.counters["glibc_ns"] = glibc_ns;
  state.counters["ratio"] = glibc_ns > 0 ? ours_ns / glibc_ns : 0;
}

#define TAVRELLE_DATE_PAIR(Name, Glibc, ours, glibc)                                          \
  void BM_##Name##_Ours(benchmark::State& s) { measure(s, ours); }                            \
  void BM_##Name##_##Glibc(benchmark::State& s) { measure(s, glibc); }                        \
  void BM_Pair_##Name(benchmark::State& s) { measure_pair(s, ours, glibc); }                  \
  BENCHMARK(BM_##Name##_Ours);                                                                \
  BENCHMARK(BM_##Name##_##Glibc);

const Locale& en_us() { return Locale::built_in_en_us(); }

TAVRELLE_DATE_PAIR(Parse_Numeric, Strptime, parse_ours(kParseNumeric, en_us()), parse_glibc(kParseNumeric, "en_US.UTF-8"))
TAVRELLE_DATE_PAIR(Parse_MonthNames, Strptime, parse_ours(kParseNames, en_us()), parse_glibc(kParseNames, "en_US.UTF-8"))
TAVRELLE_DATE_PAIR(Parse_French, Strptime, parse_ours(kParseFrench, french()), parse_glibc(kParseFrench, "fr_FR.UTF-8"))
TAVRELLE_DATE_PAIR(Format_Names, Strftime, format_ours(kFormatNames, en_us()), format_glibc(kFormatNames, "en_US.UTF-8"))
TAVRELLE_DATE_PAIR(Format_Numeric, Strftime, format_ours(kFormatNumeric, en_us()), format_glibc(kFormatNumeric, "en_US.UTF-8"))
TAVRELLE_DATE_PAIR(Format_GeneralDate, Strftime, format_ours(kFormatGeneral, en_us()),
                   format_glibc(kFormatGeneral, "en_US.UTF-8"))
TAVRELLE_DATE_PAIR(Format_French, Strftime, format_ours(kFormatNames, french()), format_glibc(kFormatNames, "fr_FR.UTF-8"))

// The pairs after the single lines, in the same order.
BENCHMARK(BM_Pair_Parse_Numeric);
BENCHMARK(BM_Pair_Parse_MonthNames);
BENCHMARK(BM_Pair_Parse_French);
BENCHMARK(BM_Pair_Format_Names);
BENCHMARK(BM_Pair_Format_Numeric);
BENCHMARK(BM_Pair_Format_GeneralDate);
BENCHMARK(BM_Pair_Format_French);

}  // namespace
}  // namespace tavrelle
