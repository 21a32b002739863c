// The default calendar page written into an in-memory response, beside the time to copy that many
// bytes once. Counters:
//   bytes_per_page     bytes the response holds for one page (UTF-16)
//   copy_ns            one memcpy of that many bytes
//   page_vs_copy       time of one page over copy_ns
//   allocs_first/last  heap allocations per page, over the first and the last tenth of a long run;
//                      the two stay equal when nothing accumulates from page to page
// BM_PieceWritesAlone is the same number of Write calls with nothing else, the host's share:
//   ns_per_write       one late-bound Write by DISPID
//   floor_vs_copy      those writes over one copy of their bytes, the least page_vs_copy can be while
//                      the page goes out piece by piece
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "calendar/nelvo_calendar.h"
#include "host/objects/in_memory_page.h"
#include "platform/automation/late_bound.h"
#include "platform/services/automation_date.h"
#include "platform/services/clock.h"
#include "platform/services/server_locale.h"

namespace {
std::atomic<std::uint64_t> g_allocations{0};
}  // namespace

// Counts every allocation of the process; the page is written on one thread, so the difference
// around a page is that page's count.
void* operator new(std::size_t size) {
  g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace tavrelle::calendar {
namespace {

constexpr DispId kShowCalendar = 0x60030029;

struct BoundCalendar {
  host::InMemoryPage page{[] {
    host::PageRequest request;
    request.server_variables = {{u"SCRIPT_NAME", u"/popup/calendar.asp"},
                                {u"HTTP_USER_AGENT", u"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)"}};
    return request;
  }()};
  ComPtr<IDispatch> calendar = ComPtr<IDispatch>::adopt(NelvoCalendar::create());

  BoundCalendar() { call_method(calendar.get(), u"OnStartPage", {Variant::object(page.scripting_context())}); }

  // One page, as a page script asks for it: Invoke by DISPID on a fresh response.
  void write_page() {
    page.clear_written();
    invoke(calendar.get(), kShowCalendar, kMethod, {});
  }
};

double nanoseconds_per_copy(std::size_t bytes) {
  std::vector<char> from(bytes, 'x');
  std::vector<char> to(bytes);
  constexpr int kRounds = 20000;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < kRounds; ++i) {
    benchmark::DoNotOptimize(from.data());
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::ClobberMemory();
  }
  std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  return elapsed.count() / kRounds;
}

void BM_DefaultPage(benchmark::State& state) {
  FixedClock clock(*date_from_parts({2002, 3, 20, 14, 25, 0, 0}));
  ScopedClock pinned_clock(clock);
  ScopedLocale pinned_locale(Locale::built_in_en_us());
  BoundCalendar bound;
  bound.write_page();  // warm: DISPIDs looked up, buffers grown
  const std::size_t bytes = bound.page.written().size() * sizeof(char16_t);

  std::uint64_t pages = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    bound.write_page();
    ++pages;
  }
  std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;

  const double copy_ns = nanoseconds_per_copy(bytes);
  state.SetItemsProcessed(static_cast<std::int64_t>(pages));
  state.SetBytesProcessed(static_cast<std::int64_t>(pages * bytes));
  state.counters["bytes_per_page"] = static_cast<double>(bytes);
  state.counters["copy_ns"] = copy_ns;
  state.counters["page_vs_copy"] = elapsed.count() / static_cast<double>(pages) / copy_ns;
}
BENCHMARK(BM_DefaultPage);

void BM_CopyPageBytes(benchmark::State& state) {
  FixedClock clock(*date_from_parts({2002, 3, 20, 14, 25, 0, 0}));
  ScopedClock pinned_clock(clock);
  ScopedLocale pinned_locale(Locale::built_in_en_us());
  BoundCalendar bound;
  bound.write_page();
  const String page = bound.page.written();
  String copy(page.size(), u' ');
  for (auto _ : state) {
    std::memcpy(copy.data(), page.data(), page.size() * sizeof(char16_t));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * page.size() * sizeof(char16_t)));
}
BENCHMARK(BM_CopyPageBytes);

// The floor the host's response sets: as many Write calls as the default page makes, each with a
// piece of the page's mean length, by DISPID and without a result variant as the page makes them, and
// nothing else.
void BM_PieceWritesAlone(benchmark::State& state) {
  FixedClock clock(*date_from_parts({2002, 3, 20, 14, 25, 0, 0}));
  ScopedClock pinned_clock(clock);
  ScopedLocale pinned_locale(Locale::built_in_en_us());
  BoundCalendar bound;
  bound.write_page();
  const std::size_t writes = bound.page.write_count();
  const std::size_t length = bound.page.written().size() / writes;
  IDispatch* response = bound.page.response();
  const DispId write = dispid_of(response, u"Write");
  Variant piece = Variant::string(String(length, u'x'));
  std::uint64_t pages = 0;
  auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    bound.page.clear_written();
    for (std::size_t i = 0; i < writes; ++i) invoke_without_result(response, write, kMethod, {&piece, 1});
    ++pages;
  }
  std::chrono::duration<double, std::nano> elapsed = std::chrono::steady_clock::now() - start;
  const double page_ns = elapsed.count() / static_cast<double>(pages);
  state.counters["writes_per_page"] = static_cast<double>(writes);
  state.counters["ns_per_write"] = page_ns / static_cast<double>(writes);
  // The lowest page_vs_copy any page made of these writes can reach.
  state.counters["floor_vs_copy"] = page_ns / nanoseconds_per_copy(writes * length * sizeof(char16_t));
}
BENCHMARK(BM_PieceWritesAlone);

// Allocation per page, early and late in a long run of pages on one object.
void BM_AllocationsPerPage(benchmark::State& state) {
  FixedClock clock(*date_from_parts({2002, 3, 20, 14, 25, 0, 0}));
  ScopedClock pinned_clock(clock);
  ScopedLocale pinned_locale(Locale::built_in_en_us());
  BoundCalendar bound;
  bound.write_page();
  constexpr int kPages = 2000;
  constexpr int kTenth = kPages / 10;
  double first = 0;
  double last = 0;
  for (auto _ : state) {
    for (int i = 0; i < kPages; ++i) {
      const std::uint64_t before = g_allocations.load(std::memory_order_relaxed);
      bound.write_page();
      const std::uint64_t used = g_allocations.load(std::memory_order_relaxed) - before;
      if (i < kTenth) first += static_cast<double>(used);
      if (i >= kPages - kTenth) last += static_cast<double>(used);
    }
  }
  const double sampled = static_cast<double>(state.iterations()) * kTenth;
  state.counters["allocs_first"] = first / sampled;
  state.counters["allocs_last"] = last / sampled;
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kPages);
}
BENCHMARK(BM_AllocationsPerPage)->Iterations(3);

}  // namespace
}  // namespace tavrelle::calendar

BENCHMARK_MAIN();
