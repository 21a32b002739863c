// What late binding adds to a member call: the same member called directly through the dual
// interface, through Invoke by DISPID, and by name (lookup, then Invoke).
#include <benchmark/benchmark.h>

#include "date/nelvo_date.h"
#include "platform/automation/late_bound.h"

namespace tavrelle::date {
namespace {

using component::_NelvoDate;

constexpr DispId kVersion = 0x68030000;
constexpr DispId kGetDayNameFromNumber = 0x60030007;

ComPtr<NelvoDate> make() { return ComPtr<NelvoDate>::adopt(NelvoDate::create()); }

void BM_VersionDirect(benchmark::State& state) {
  auto obj = make();
  _NelvoDate* dual = obj.get();
  for (auto _ : state) {
    String s;
    dual->get_Version(&s);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_VersionDirect);

void BM_VersionByDispId(benchmark::State& state) {
  auto obj = make();
  IDispatch* disp = obj.get();
  for (auto _ : state) {
    Variant result;
    ExceptionInfo excep;
    disp->Invoke(kVersion, kPropertyGet, {}, &result, &excep, nullptr);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_VersionByDispId);

void BM_VersionByName(benchmark::State& state) {
  auto obj = make();
  for (auto _ : state) {
    Variant result = get_property(obj.get(), u"Version");
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_VersionByName);

// A member with a by-reference integer argument that needs coercion from the caller's type.
void BM_DayNameDirect(benchmark::State& state) {
  auto obj = make();
  _NelvoDate* dual = obj.get();
  for (auto _ : state) {
    std::int16_t day = 3;
    String s;
    dual->GetDayNameFromNumber(&day, &s);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_DayNameDirect);

void BM_DayNameByDispId(benchmark::State& state) {
  auto obj = make();
  IDispatch* disp = obj.get();
  for (auto _ : state) {
    Variant arg = Variant::i4(3);
    Variant result;
    ExceptionInfo excep;
    disp->Invoke(kGetDayNameFromNumber, kMethod, std::span<Variant>(&arg, 1), &result, &excep, nullptr);
    benchmark::DoNotOptimize(result);
  }
}
BENCHMARK(BM_DayNameByDispId);

}  // namespace
}  // namespace tavrelle::date

BENCHMARK_MAIN();
