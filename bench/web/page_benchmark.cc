// Cost of pages on one worker thread, without HTTP: an empty page, a page of text and expressions,
// the calendar pop-up of the demo site (NelvoCalendar with its collections and its whole page), and
// the same page work written in VBScript and in JScript (Duktape), side by side.
#include <benchmark/benchmark.h>

#include <time.h>

#include <filesystem>
#include <fstream>

#include "host/cli/page_languages.h"
#include "host/objects/in_memory_page.h"
#include "host/pages/page_runner.h"
#include "platform/automation/late_bound.h"
#include "platform/text/unicode.h"

namespace tavrelle::pages {
namespace {

namespace fs = std::filesystem;

const ScriptLanguages& languages() {
  static const auto all = host::cli::make_page_languages();
  return *all;
}

struct Site {
  fs::path root;
  Site() {
    root = fs::temp_directory_path() / ("tavrelle-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
  }
  ~Site() { fs::remove_all(root); }
  std::shared_ptr<const CompiledPage> page(const std::string& name, const std::string& text) {
    std::ofstream(root / name) << text;
    const fs::path file = fs::canonical(root / name);
    return std::make_shared<const CompiledPage>(compile_page({fs::canonical(root), file, "/" + name}, languages()));
  }
};

host::PageSettings settings(const fs::path& root) {
  host::PageSettings s;
  s.site_root = root.string();
  s.objects.component_libraries = {TAVRELLE_COMPONENT_PATH};
  return s;
}

void run(benchmark::State& state, const std::shared_ptr<const CompiledPage>& page, const fs::path& root,
         host::PageRequest request = {}) {
  const host::PageSettings s = settings(root);
  std::size_t bytes = 0;
  for (auto _ : state) {
    PageOutcome out = run_page(page, request, s, {});
    if (out.failure) {
      state.SkipWithError(failure_report_line(*out.failure).c_str());
      return;
    }
    bytes += out.body.size();
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(bytes));
}

void BM_EmptyPage(benchmark::State& state) {
  Site site;
  run(state, site.page("empty.asp", ""), site.root);
}
BENCHMARK(BM_EmptyPage);

void BM_TextAndExpressions(benchmark::State& state) {
  Site site;
  std::string text = "<%@ LANGUAGE=\"JScript\" %>\n<table>\n";
  for (int i = 0; i < 50; ++i) text += "<tr><td><%= " + std::to_string(i) + " * 2 %></td><td>row</td></tr>\n";
  text += "</table>\n";
  run(state, site.page("text.asp", text), site.root);
}
BENCHMARK(BM_TextAndExpressions);

// 1000 puts and 1000 reads of a dictionary through its default member, and 1000 property reads:
// the cost of the binding per call (the counter `per_call`, the page's time over its 3,000 calls).
constexpr int kDictionaryCalls = 3000;
constexpr const char* kDictionaryPage =
    "<%@ LANGUAGE=\"JScript\" %><% var d = Server.CreateObject('Scripting.Dictionary'), sum = 0;\n"
    "for (var i = 0; i < 1000; i++) d(i, i);\n"
    "for (var i = 0; i < 1000; i++) sum += d(i);\n"
    "for (var i = 0; i < 1000; i++) sum += d.Count; %><%= sum %>";

void count_calls(benchmark::State& state) {
  state.counters["per_call"] = benchmark::Counter(static_cast<double>(kDictionaryCalls) * state.iterations(),
                                                  benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Runs a page of kDictionaryCalls calls, with their cost each.
void run_calls(benchmark::State& state, const std::string& name, const char* text) {
  Site site;
  run(state, site.page(name, text), site.root);
  count_calls(state);
}

void BM_DictionaryCalls(benchmark::State& state) { run_calls(state, "dict.asp", kDictionaryPage); }
BENCHMARK(BM_DictionaryCalls);

// The same 3,000 calls made by name from C++ (the client side of late binding: the name looked up
// and the member invoked on each call), on a dictionary made by the page's Server.CreateObject.
double dictionary_calls_by_name(host::InMemoryPage& page) {
  Variant args[] = {Variant::string(u"Scripting.Dictionary")};
  const ComPtr<IDispatch> d = object_of(call_method(page.server(), u"CreateObject", args));
  double sum = 0;
  for (int i = 0; i < 1000; ++i) {
    Variant put[] = {Variant::i4(i), Variant::i4(i)};
    put_property(d.get(), u"Item", put);
  }
  for (int i = 0; i < 1000; ++i) {
    Variant key[] = {Variant::i4(i)};
    sum += get_property(d.get(), u"Item", key).as_i4();
  }
  for (int i = 0; i < 1000; ++i) sum += get_property(d.get(), u"Count").as_i4();
  return sum;
}

void BM_DictionaryCallsByNameInCpp(benchmark::State& state) {
  host::InMemoryPage page;
  for (auto _ : state) benchmark::DoNotOptimize(dictionary_calls_by_name(page));
  count_calls(state);
}
BENCHMARK(BM_DictionaryCallsByNameInCpp);

// The thread's processor time in nanoseconds: on a shared machine, time the thread waited for a
// core does not count.
double thread_ns() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e9 + static_cast<double>(t.tv_nsec);
}

// A dictionary page and the same calls by name in C++, in turn in one loop: `script_ns` and
// `cpp_ns` a call each (the thread's processor time) and their `ratio`, so that a change of the
// machine's speed during the run moves both alike. Run pinned and repeated, and read the medians.
void run_pair(benchmark::State& state, const std::string& name, const char* text) {
  Site site;
  const auto page = site.page(name, text);
  const host::PageSettings s = settings(site.root);
  host::InMemoryPage cpp_page;
  double script = 0, cpp = 0;
  for (auto _ : state) {
    const double t0 = thread_ns();
    PageOutcome out = run_page(page, {}, s, {});
    const double t1 = thread_ns();
    benchmark::DoNotOptimize(dictionary_calls_by_name(cpp_page));
    const double t2 = thread_ns();
    if (out.failure) {
      state.SkipWithError(failure_report_line(*out.failure).c_str());
      return;
    }
    script += t1 - t0;
    cpp += t2 - t1;
  }
  const double calls = static_cast<double>(kDictionaryCalls) * static_cast<double>(state.iterations());
  const double script_ns = script / calls;
  const double cpp_ns = cpp / calls;
  state.counters["script_ns"] = script_ns;
  state.counters["cpp_ns"] = cpp_ns;
  state.counters["ratio"] = cpp_ns > 0 ? script_ns / cpp_ns : 0;
}

void BM_Pair_DictionaryCalls(benchmark::State& state) { run_pair(state, "dict.asp", kDictionaryPage); }
BENCHMARK(BM_Pair_DictionaryCalls);

// The engine's floor for the binding's shape: the same page calling a Proxy over a built-in native
// function, with a native `get` trap (Boolean) on a handler without a prototype, as objects are
// handed to pages, but with no automation call behind it. Its `ratio` to the same C++ calls is the
// least the dictionary page's ratio can come to while objects are Proxies.
constexpr const char* kNativeProxyPage =
    "<%@ LANGUAGE=\"JScript\" %><% var h = Object.create(null); h.get = Boolean;\n"
    "var d = new Proxy(Math.max, h), sum = 0;\n"
    "for (var i = 0; i < 1000; i++) d(i, i);\n"
    "for (var i = 0; i < 1000; i++) sum += d(i);\n"
    "for (var i = 0; i < 1000; i++) sum += d.Count; %><%= sum %>";

void BM_Pair_NativeProxyCalls(benchmark::State& state) { run_pair(state, "native_proxy.asp", kNativeProxyPage); }
BENCHMARK(BM_Pair_NativeProxyCalls);

// The same 3,000 calls from a VBScript page: puts and reads through the default member, and a
// property read.
constexpr const char* kDictionaryPageVBScript =
    "<%@ LANGUAGE=\"VBScript\" %><% Dim d, sum, i\n"
    "Set d = Server.CreateObject(\"Scripting.Dictionary\") : sum = 0\n"
    "For i = 0 To 999 : d(i) = i : Next\n"
    "For i = 0 To 999 : sum = sum + d(i) : Next\n"
    "For i = 0 To 999 : sum = sum + d.Count : Next %><%= sum %>";

void BM_DictionaryCallsVBScript(benchmark::State& state) { run_calls(state, "dict_vbs.asp", kDictionaryPageVBScript); }
BENCHMARK(BM_DictionaryCallsVBScript);

void BM_Pair_DictionaryCallsVBScript(benchmark::State& state) {
  run_pair(state, "dict_vbs.asp", kDictionaryPageVBScript);
}
BENCHMARK(BM_Pair_DictionaryCallsVBScript);

// The same page shape calling a script function that does nothing instead of the dictionary, and
// reading a plain property: the engine's own cost of the loops, the page-level variables and a call,
// below which no binding can go.
void BM_ScriptFunctionCalls(benchmark::State& state) {
  Site site;
  run(state,
      site.page("script_calls.asp",
                "<%@ LANGUAGE=\"JScript\" %><% var o = {Count: 1}, sum = 0;\n"
                "function d(k, v) { return k; }\n"
                "for (var i = 0; i < 1000; i++) d(i, i);\n"
                "for (var i = 0; i < 1000; i++) sum += d(i);\n"
                "for (var i = 0; i < 1000; i++) sum += o.Count; %><%= sum %>"),
      site.root);
  count_calls(state);
}
BENCHMARK(BM_ScriptFunctionCalls);

// The pop-up of the demo site: `name` is calendar.asp (JScript) or vb/calendar.asp (VBScript).
void run_calendar(benchmark::State& state, const std::string& name) {
  const fs::path root = fs::canonical(TAVRELLE_SITE_DIR);
  auto page = std::make_shared<const CompiledPage>(compile_page({root, root / name, "/" + name}, languages()));
  host::PageRequest request;
  request.server_variables = {{u"SCRIPT_NAME", utf16("/" + name)}, {u"HTTP_USER_AGENT", u"Mozilla/5.0"}};
  run(state, page, root, request);
}
void BM_CalendarPage(benchmark::State& state) { run_calendar(state, "calendar.asp"); }
BENCHMARK(BM_CalendarPage)->ThreadRange(1, 16)->UseRealTime();
void BM_CalendarPageVBScript(benchmark::State& state) { run_calendar(state, "vb/calendar.asp"); }
BENCHMARK(BM_CalendarPageVBScript)->ThreadRange(1, 16)->UseRealTime();

// The work: 20,000 rounds of arithmetic, a 2,000-piece string, 1,000 dictionary puts and reads,
// 1,000 calls to NelvoDate. The page writes a checksum that both languages must agree on.
const char* const kVBScriptPage = R"(<%@ LANGUAGE="VBScript" %><%
Dim i, sum, s, d, nd, names
sum = 0
For i = 1 To 20000
  sum = (sum + i * 3) Mod 1000003
Next
s = ""
For i = 1 To 2000
  s = s & "x" & (i Mod 10)
Next
Set d = Server.CreateObject("Scripting.Dictionary")
For i = 1 To 1000
  d.Add "k" & i, i
Next
For i = 1 To 1000
  sum = sum + d("k" & i)
Next
Set nd = Server.CreateObject("Tavrelle.NelvoDate")
names = 0
For i = 1 To 1000
  names = names + Len(nd.GetDayNameFromNumber((i Mod 7) + 1))
Next
Response.Write sum & "|" & Len(s) & "|" & names
%>)";

const char* const kJScriptPage = R"(<%@ LANGUAGE="JScript" %><%
var i, sum = 0, s = "", d, nd, names = 0;
for (i = 1; i <= 20000; i++) sum = (sum + i * 3) % 1000003;
for (i = 1; i <= 2000; i++) s = s + "x" + (i % 10);
d = Server.CreateObject("Scripting.Dictionary");
for (i = 1; i <= 1000; i++) d.Add("k" + i, i);
for (i = 1; i <= 1000; i++) sum = sum + d("k" + i);
nd = Server.CreateObject("Tavrelle.NelvoDate");
for (i = 1; i <= 1000; i++) names = names + nd.GetDayNameFromNumber((i % 7) + 1).length;
Response.Write(sum + "|" + s.length + "|" + names);
%>)";

// Each page writes its checksum; the label shows it, so that the two runs are seen to agree.
void run_work(benchmark::State& state, const char* name, const char* text) {
  Site site;
  const auto page = site.page(name, text);
  const PageOutcome first = run_page(page, {}, settings(site.root), {});
  state.SetLabel(first.failure ? failure_report_line(*first.failure) : first.body);
  run(state, page, site.root);
}

void BM_WorkAsVBScriptPage(benchmark::State& state) { run_work(state, "work_vbs.asp", kVBScriptPage); }
BENCHMARK(BM_WorkAsVBScriptPage)->Unit(benchmark::kMillisecond);

void BM_WorkAsJScriptPage(benchmark::State& state) { run_work(state, "work_js.asp", kJScriptPage); }
BENCHMARK(BM_WorkAsJScriptPage)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrelle::pages
