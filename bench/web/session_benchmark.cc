// Requests per second of a page that reads and writes three session values, with the embedded store
// and with Redis (a redis-server this program starts on loopback), beside the same page work on
// local variables without Session, in one run. Each benchmark thread is one browser: its requests
// carry the cookie of its own session. Measured without HTTP, as the page runner serves them.
// Beside them, the cost of a session's start: an empty page asked without a cookie, as every first
// request of a browser (and every request of a client that keeps no cookies) is.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <mutex>

#include "host/cli/page_languages.h"
#include "host/pages/page_runner.h"
#include "host/pages/site_state.h"
#include "host/state/memory_store.h"
#include "host/state/redis_store.h"
#include "platform/automation/error.h"
#include "../../tests/session/redis_server.h"

namespace tavrelle::pages {
namespace {

namespace fs = std::filesystem;

constexpr char kSessionPage[] =
    "<%\n"
    "Session(\"visits\") = Session(\"visits\") + 1\n"
    "Session(\"last\") = \"visit \" & Session(\"visits\")\n"
    "Session(\"seen\") = Now()\n"
    "%><p><%= Session(\"last\") %> at <%= Session(\"seen\") %></p>\n";
constexpr char kLocalPage[] =
    "<%\n"
    "Dim visits, last, seen\n"
    "visits = visits + 1\n"
    "last = \"visit \" & visits\n"
    "seen = Now()\n"
    "%><p><%= last %> at <%= seen %></p>\n";

const std::shared_ptr<const ScriptLanguages>& languages() {
  static const std::shared_ptr<const ScriptLanguages> all = host::cli::make_page_languages();
  return all;
}

struct Site {
  fs::path root;
  std::shared_ptr<const CompiledPage> session_page, local_page, empty_page;
  Site() {
    root = fs::temp_directory_path() / ("tavrelle-session-bench-" + std::to_string(::getpid()));
    fs::create_directories(root);
    root = fs::canonical(root);
    session_page = page("session.asp", kSessionPage);
    local_page = page("local.asp", kLocalPage);
    empty_page = page("empty.asp", "");
  }
  ~Site() { fs::remove_all(root); }
  std::shared_ptr<const CompiledPage> page(const std::string& name, const std::string& text) {
    std::ofstream(root / name) << text;
    return std::make_shared<const CompiledPage>(compile_page({root, root / name, "/" + name}, *languages()));
  }
};

Site& site() {
  static Site s;
  return s;
}

std::unique_ptr<SiteState> site_over(std::shared_ptr<state::StateStore> store) {
  SiteStateOptions o;
  o.root = site().root;
  o.languages = languages();
  o.store = std::move(store);
  return std::make_unique<SiteState>(std::move(o));
}

SiteState& memory_site() {
  static auto s = site_over(state::make_memory_store());
  return *s;
}

SiteState* redis_site() {
  static testing_support::RedisServer server;
  static std::unique_ptr<SiteState> s =
      server.available() ? site_over(state::make_redis_store(*state::parse_redis_url(server.url()))) : nullptr;
  return s.get();
}

host::PageRequest request_with(const std::string& cookie) {
  host::PageRequest r;
  r.server_variables = {{u"HTTP_COOKIE", utf16(cookie)}, {u"HTTPS", u"off"}};
  return r;
}

void run(benchmark::State& state, const std::shared_ptr<const CompiledPage>& page, SiteState* s) {
  const host::PageSettings settings{site().root.string(), {}};
  std::string cookie;
  for (auto _ : state) {
    PageOutcome out = run_page(page, request_with(cookie), settings, {}, s);
    if (out.failure) {
      state.SkipWithError(failure_report_line(*out.failure).c_str());
      return;
    }
    for (const auto& [name, value] : out.headers)
      if (name == "Set-Cookie") cookie = value.substr(0, value.find(';'));
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ThreeValuesWithoutSession(benchmark::State& state) { run(state, site().local_page, nullptr); }
BENCHMARK(BM_ThreeValuesWithoutSession)->Threads(1)->Threads(8)->UseRealTime();

void BM_ThreeSessionValuesInMemory(benchmark::State& state) { run(state, site().session_page, &memory_site()); }
BENCHMARK(BM_ThreeSessionValuesInMemory)->Threads(1)->Threads(8)->UseRealTime();

// Each request starts a session of its own: no cookie is kept.
void BM_NewSessionOnEmptyPage(benchmark::State& state) {
  const host::PageSettings settings{site().root.string(), {}};
  SiteState& s = memory_site();
  for (auto _ : state) {
    PageOutcome out = run_page(site().empty_page, request_with(""), settings, {}, &s);
    if (out.failure || out.headers.empty()) {
      state.SkipWithError("the page did not start a session");
      return;
    }
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewSessionOnEmptyPage)->Threads(1)->Threads(8)->UseRealTime();

void BM_ThreeSessionValuesInRedis(benchmark::State& state) {
  SiteState* s = redis_site();
  if (!s) {
    state.SkipWithError("redis-server is not installed");
    return;
  }
  run(state, site().session_page, s);
}
BENCHMARK(BM_ThreeSessionValuesInRedis)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace
}  // namespace tavrelle::pages
