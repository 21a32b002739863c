// What the page host adds to every request before and around the component's own work.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include "host/objects/in_memory_page.h"
#include "platform/automation/late_bound.h"

namespace tavrelle::host {
namespace {

// An empty registry of its own, so that ProgIDs come from the library beside the program.
struct OwnRegistry {
  OwnRegistry() { setenv("TAVRELLE_REGISTRY", "/tmp/tavrelle-bench-registry-absent.reg", 1); }
} g_registry;

PageRequest typical_request() {
  PageRequest r;
  r.form = {{u"date_jour", u"3/1/2002"}, {u"date_sel", u"3/15/2002"}};
  r.server_variables = {{u"SCRIPT_NAME", u"/calendar.asp"}, {u"HTTP_USER_AGENT", u"Mozilla/5.0"}};
  return r;
}

void BM_PageWithItsObjects(benchmark::State& state) {
  for (auto _ : state) {
    InMemoryPage page(typical_request());
    benchmark::DoNotOptimize(page.scripting_context());
  }
}
BENCHMARK(BM_PageWithItsObjects);

// Server.CreateObject of a component class: registry check, library lookup, factory, OnStartPage,
// and OnEndPage at the end of the page.
void BM_CreateComponentOnAPage(benchmark::State& state) {
  for (auto _ : state) {
    InMemoryPage page(typical_request());
    benchmark::DoNotOptimize(call_method(page.server(), u"CreateObject", {u"Tavrelle.NelvoDate"_v}));
    page.end_page();
  }
}
BENCHMARK(BM_CreateComponentOnAPage);

void BM_RequestValue(benchmark::State& state) {
  InMemoryPage page(typical_request());
  std::vector<Variant> args{u"Date_jour"_v};
  for (auto _ : state) benchmark::DoNotOptimize(invoke(page.request(), DISPID_VALUE, kMethod | kPropertyGet, args));
}
BENCHMARK(BM_RequestValue);

// The calendar reads its collections a few hundred times per page, mostly by small integer keys.
void BM_DictionaryReadByIntegerKey(benchmark::State& state) {
  InMemoryPage page;
  ComPtr<IDispatch> dict = object_of(call_method(page.server(), u"CreateObject", {u"Scripting.Dictionary"_v}));
  for (std::int16_t k = 1; k <= 7; ++k) call_method(dict.get(), u"Add", {Variant::i2(k), Variant::boolean(false)});
  const DispId exists = dispid_of(dict.get(), u"Exists");
  std::int16_t k = 0;
  for (auto _ : state) {
    std::vector<Variant> item_args{Variant::i2(static_cast<std::int16_t>(k % 7 + 1))};
    benchmark::DoNotOptimize(invoke(dict.get(), DISPID_VALUE, kPropertyGet, item_args));
    benchmark::DoNotOptimize(invoke(dict.get(), exists, kMethod, item_args));
    ++k;
  }
}
BENCHMARK(BM_DictionaryReadByIntegerKey);

void BM_ResponseWrite(benchmark::State& state) {
  InMemoryPage page;
  const DispId write = dispid_of(page.response(), u"Write");
  std::vector<Variant> args{u"<TD bgcolor=#FFFFFF valign='middle' align='center'>"_v};
  for (auto _ : state) {
    invoke(page.response(), write, kMethod, args);
    if (page.written().size() > (1 << 20)) page.clear_written();
  }
}
BENCHMARK(BM_ResponseWrite);

}  // namespace
}  // namespace tavrelle::host
