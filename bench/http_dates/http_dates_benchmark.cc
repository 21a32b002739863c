// Writing and reading HTTP dates, against the C library's strftime and libcurl's curl_getdate on the
// same dates and texts. Each benchmark walks one fixed set of 1024 dates spread over 1970-2037 (the
// range every time_t reader handles), the clock pinned and the locale the built-in English.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <ctime>
#include <string>
#include <vector>

#include "date/nelvo_date.h"
#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/services/clock.h"
#include "platform/services/server_locale.h"

namespace {

using namespace tavrelle;
using tavrelle::date::NelvoDate;

constexpr std::size_t kDates = 1024;
constexpr double kUnixEpoch = 25569.0;  // 1 January 1970 as an automation date

struct Sample {
  double date;         // automation date
  std::time_t instant; // the same wall-clock fields as seconds since 1970, read as GMT
};

const std::vector<Sample>& samples() {
  static const std::vector<Sample> s = [] {
    std::vector<Sample> v;
    std::uint64_t x = 0x9E3779B97F4A7C15u;
    for (std::size_t i = 0; i < kDates; ++i) {
      x ^= x << 13, x ^= x >> 7, x ^= x << 17;
      const std::time_t t = static_cast<std::time_t>(x % 2'145'916'800u);  // before 2038
      v.push_back({kUnixEpoch + static_cast<double>(t) / 86400.0, t});
    }
    return v;
  }();
  return s;
}

// The component's pinned surroundings, and one object for all calls.
struct Component {
  FixedClock clock{*date_from_parts({2002, 6, 15, 10, 30, 0, 0})};
  ScopedClock pinned_clock{clock};
  ScopedLocale pinned_locale{Locale::built_in_en_us()};
  NelvoDate* object = NelvoDate::create();
  ~Component() { object->Release(); }
};

String write_with_component(NelvoDate& object, double date, StringView layout) {
  Variant value = Variant::date(date);
  String format(layout), text;
  if (failed(object.DateTimeToGMT(&value, &format, &text))) std::abort();
  return text;
}

void BM_DateTimeToGMT_RFC1123(benchmark::State& state) {
  Component c;
  const auto& s = samples();
  std::size_t i = 0;
  for (auto _ : state) {
    Variant value = Variant::date(s[i++ % kDates].date);
    String format = u"RFC1123", text;
    benchmark::DoNotOptimize(c.object->DateTimeToGMT(&value, &format, &text));
    benchmark::DoNotOptimize(text.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_DateTimeToGMT_RFC1123);

void BM_strftime_RFC1123(benchmark::State& state) {
  const auto& s = samples();
  std::size_t i = 0;
  char buffer[64];
  for (auto _ : state) {
    std::tm fields{};
    gmtime_r(&s[i++ % kDates].instant, &fields);
    benchmark::DoNotOptimize(std::strftime(buffer, sizeof buffer, "%a, %d %b %Y %H:%M:%S GMT", &fields));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_strftime_RFC1123);

// Texts of the sample dates in one layout, as UTF-16 for the component and UTF-8 for libcurl.
struct Texts {
  std::vector<String> utf16_texts;
  std::vector<std::string> utf8_texts;
};

const Texts& texts(StringView layout) {
  static std::vector<std::pair<String, Texts>> cache;
  for (auto& [name, t] : cache)
    if (name == layout) return t;
  Component c;
  Texts t;
  for (const Sample& sample : samples()) {
    String text = write_with_component(*c.object, sample.date, layout);
    // Real asctime headers put two blanks before a one-digit day.
    if (layout == u"ASCTIME" && text[9] == u' ') text.insert(8, 1, u' ');
    t.utf8_texts.push_back(utf8(text));
    t.utf16_texts.push_back(std::move(text));
  }
  cache.emplace_back(String(layout), std::move(t));
  return cache.back().second;
}

void gmt_to_date_time(benchmark::State& state, StringView layout) {
  Component c;
  const Texts& t = texts(layout);
  std::size_t i = 0;
  for (auto _ : state) {
    String text = t.utf16_texts[i++ % kDates];  // read in place, so each call gets its own copy
    double result = 0;
    benchmark::DoNotOptimize(c.object->GMTToDateTime(&text, &result));
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(state.iterations());
}

void curl_getdate_texts(benchmark::State& state, StringView layout) {
  const Texts& t = texts(layout);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(curl_getdate(t.utf8_texts[i++ % kDates].c_str(), nullptr));
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK_CAPTURE(gmt_to_date_time, RFC1123, u"RFC1123")->Name("BM_GMTToDateTime/RFC1123");
BENCHMARK_CAPTURE(curl_getdate_texts, RFC1123, u"RFC1123")->Name("BM_curl_getdate/RFC1123");
BENCHMARK_CAPTURE(gmt_to_date_time, RFC850, u"RFC850")->Name("BM_GMTToDateTime/RFC850");
BENCHMARK_CAPTURE(curl_getdate_texts, RFC850, u"RFC850")->Name("BM_curl_getdate/RFC850");
BENCHMARK_CAPTURE(gmt_to_date_time, ASCTIME, u"ASCTIME")->Name("BM_GMTToDateTime/asctime");
BENCHMARK_CAPTURE(curl_getdate_texts, ASCTIME, u"ASCTIME")->Name("BM_curl_getdate/asctime");

}  // namespace

BENCHMARK_MAIN();
