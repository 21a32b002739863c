// The attack table: hostile pages and hostile requests sent to a running server. Each row gets the
// answer it should; while it is under way an ordinary page is answered within a second; the server's
// resident memory after the table is within 10% of what it was before; and the server still stops
// at once when asked, with pages running.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <future>
#include <iostream>
#include <thread>

#include "server_process.h"

namespace tavrelle::hostile {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace std::string_literals;

constexpr int kMemoryLimitMib = 16;  // small, so that a page reaches it long before its time limit

// The site: an ordinary page, a page that shows whether the built-ins are as they were, and the
// hostile pages.
const std::pair<const char*, const char*> kPages[] = {
    {"ok.asp", "<%= 'ok' %>"},
    {"static.html", "<p>static</p>"},
    {"check.asp",
     "<%= (({}).isAdmin === undefined && 'a'.toUpperCase() === 'A' && JSON.stringify(1) === '1') ? 'clean' : 'changed' %>"},
    {"loop.asp", "<% while (true) {} %>"},
    {"loop_finally.asp", "<% try { while (true) {} } finally { while (true) {} } %>"},
    {"getter_message.asp",
     "<% var o = {}; Object.defineProperty(o, 'message', {get: function () { while (true) {} }}); throw o; %>"},
    {"getter_fields.asp",
     "<% var o = {}; ['number', 'description', 'name', 'source', 'lineNumber'].forEach(function (k) {\n"
     "  Object.defineProperty(o, k, {get: function () { while (true) {} }}); }); throw o; %>"},
    {"looping_to_string.asp", "<% throw {toString: function () { while (true) {} }}; %>"},
    {"thrown_proxy.asp", "<% throw new Proxy({}, {get: function () { while (true) {} }}); %>"},
    {"native_calls.asp", "<% for (;;) { try { new Array(1000000).join('x'); } catch (e) {} } %>"},
    {"backtracking.asp", "<% /(a+)+$/.test('aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab'); %>"},
    {"array_buffers.asp", "<% var l = []; for (;;) l.push(new ArrayBuffer(100000000)); %>"},
    {"small_arrays.asp", "<% var a = []; for (;;) a.push([1, 2, 3, 4, 5, 6, 7, 8]); %>"},
    {"caught_allocations.asp",
     "<% var s = 'a', k = [], i = 0; while (s.length < 1 << 20) s += s; for (;;) { try { k.push(s + i++); } catch (e) {} } %>"},
    {"pp.asp", "<% var o = {}; o[Request('a')][Request('b')] = Request('c'); %>stored"},
    {"replace_builtins.asp",
     "<% String.prototype.toUpperCase = function () { return 'fr'; };\n"
     "JSON.stringify = function () { return '<img src=x onerror=alert(1)>'; }; %>replaced"},
    {"echo_error.asp", "<% throw new Error('bad: ' + Request('v')); %>"},
    {"redirect.asp", "<% Response.Redirect(Request('to')); %>"},
};

std::string get_request(const std::string& path) {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
}

struct Attack {
  const char* name;      // what the row does
  std::string request;   // the exact bytes sent
  int status;            // the answer it gets
  const char* body_part;  // text the answer holds ("" for any)
  bool closes = false;   // the server closes the connection after it
};

class AttackTable : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tavrelle-hostile-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "site");
    for (const auto& [name, text] : kPages) std::ofstream(dir_ / "site" / name) << text;
    start("2");
  }
  // Four workers, pages stopped after `script_timeout` seconds or at the memory limit.
  void start(const std::string& script_timeout) {
    server_.reset();
    server_.emplace(dir_ / "site",
                    std::vector<std::string>{"--threads", "4", "--script-timeout", script_timeout,
                                             "--page-memory-limit", std::to_string(kMemoryLimitMib),
                                             "--request-timeout", "3", "--stop-timeout", "1", "--default-language", "JScript"},
                    log_file());
  }
  void TearDown() override {
    server_.reset();
    fs::remove_all(dir_);
  }

  fs::path log_file() const { return dir_ / "server.log"; }
  int port() const { return server_->port(); }

  // An ordinary page, answered within a second.
  void expect_ordinary_page_answered(const std::string& during) {
    const Reply r = get(port(), "/ok.asp", 1s);
    EXPECT_EQ(r.status, 200) << "while " << during;
    EXPECT_EQ(r.body, "ok") << "while " << during;
  }

  // Sends the attack on a connection of its own; while it is under way, an ordinary page is answered.
  void run(const Attack& a) {
    SCOPED_TRACE(a.name);
    std::promise<Reply> answered;
    std::future<Reply> answer = answered.get_future();
    bool closed = false;
    std::thread attacker([&] {
      RawClient c(port());
      c.send(a.request);
      Reply r = c.read(30s);
      if (a.closes && !r.closed) r.closed = c.closes_within(2s);
      closed = r.closed;
      answered.set_value(std::move(r));
    });
    std::this_thread::sleep_for(200ms);  // the hostile page is running, or its request being read
    expect_ordinary_page_answered(a.name);
    attacker.join();
    const Reply r = answer.get();
    EXPECT_EQ(r.status, a.status) << r.head;
    EXPECT_NE(r.body.find(a.body_part), std::string::npos) << r.body;
    if (a.closes) {
      EXPECT_TRUE(closed) << "the connection stays open";
    }
  }

  std::optional<ServerProcess> server_;
  fs::path dir_;
};

TEST_F(AttackTable, EachAttackGetsItsAnswerWhileOtherRequestsAreServedAndTheMemoryComesBack) {
  const std::string memory = "The page used more than " + std::to_string(kMemoryLimitMib) + " MiB and was stopped";
  const std::string timed_out = "The page ran longer than 2 s and was stopped";
  const Attack attacks[] = {
      // A thrown value is read without running its getters, toString or Proxy.
      {"a getter of message that loops", get_request("/getter_message.asp"), 500, "0x800A139E"},
      {"getters of every field that loop", get_request("/getter_fields.asp"), 500, "0x800A139E"},
      {"a toString that loops", get_request("/looping_to_string.asp"), 500, "0x800A139E"},
      {"a thrown Proxy", get_request("/thrown_proxy.asp"), 500, "0x800A139E"},
      // Script, finally blocks and native calls all stop at the time limit.
      {"an endless loop", get_request("/loop.asp"), 500, timed_out.c_str()},
      {"a loop in finally", get_request("/loop_finally.asp"), 500, timed_out.c_str()},
      {"time spent in native calls", get_request("/native_calls.asp"), 500, timed_out.c_str()},
      {"a backtracking pattern", get_request("/backtracking.asp"), 500, timed_out.c_str()},
      // Memory.
      {"100 MB array buffers", get_request("/array_buffers.asp"), 500, memory.c_str()},
      {"small arrays without end", get_request("/small_arrays.asp"), 500, memory.c_str()},
      {"failed allocations caught", get_request("/caught_allocations.asp"), 500, memory.c_str()},
      // Built-ins changed by one page.
      {"Object.prototype through __proto__", get_request("/pp.asp?a=__proto__&b=isAdmin&c=true"), 200, "stored"},
      {"String.prototype and JSON replaced", get_request("/replace_builtins.asp"), 200, "replaced"},
      // Responses.
      {"a redirect to javascript:", get_request("/redirect.asp?to=javascript:alert(1)"), 500, "0x80070057"},
      {"a redirect to data:", get_request("/redirect.asp?to=data:text/html,x"), 500, "0x80070057"},
      {"request data with a line break in an error", get_request("/echo_error.asp?v=x%0d%0aforged%20line"), 500,
       "forged line"},
      // Request framing and headers.
      {"Content-Length with chunked",
       "POST /ok.asp HTTP/1.1\r\nHost: a\r\nContent-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400, "",
       true},
      {"two Content-Length headers", "POST /ok.asp HTTP/1.1\r\nHost: a\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab",
       400, "", true},
      {"a request hidden after a bad one", "GET /ok.asp HTTP/1.1\r\nHost: a\r\nContent-Length: abc\r\n\r\n" + get_request("/ok.asp"),
       400, "", true},
      {"Content-Length 5x", "POST /ok.asp HTTP/1.1\r\nHost: a\r\nContent-Length: 5x\r\n\r\n12345", 400, "", true},
      {"Content-Length +5", "POST /ok.asp HTTP/1.1\r\nHost: a\r\nContent-Length: +5\r\n\r\n12345", 400, "", true},
      {"a space before the colon", "GET /ok.asp HTTP/1.1\r\nHost : a\r\n\r\n", 400, "", true},
      {"a folded header line", "GET /ok.asp HTTP/1.1\r\nHost: a\r\nX-A: b\r\n c\r\n\r\n", 400, "", true},
      {"a bare CR in a header", "GET /ok.asp HTTP/1.1\r\nHost: a\r\nX-A: b\rc\r\n\r\n", 400, "", true},
      {"a NUL in a header", "GET /ok.asp HTTP/1.1\r\nHost: a\r\nX-A: b\0c\r\n\r\n"s, 400, "", true},
      {"double spaces in the request line", "GET  /ok.asp HTTP/1.1\r\nHost: a\r\n\r\n", 400, "", true},
      {"a chunked body past the body limit",
       "POST /ok.asp HTTP/1.1\r\nHost: a\r\nTransfer-Encoding: chunked\r\n\r\n" +
           [] {
             std::string chunks;
             for (int i = 0; i < 40; ++i) chunks += "10000\r\n" + std::string(0x10000, 'a') + "\r\n";
             return chunks + "0\r\n\r\n";
           }(),
       413, "", true},
      {"a 256 MB post to a static file", "POST /static.html HTTP/1.1\r\nHost: a\r\nContent-Length: 268435456\r\n\r\n", 405,
       "", true},
      {"a header line of 10 KB", "GET /ok.asp HTTP/1.1\r\nHost: a\r\nX-Long: " + std::string(10 * 1024, 'a') + "\r\n\r\n",
       200, "ok"},
      {"a head of 20 KB", "GET /ok.asp HTTP/1.1\r\nHost: a\r\nX-Long: " + std::string(20 * 1024, 'a') + "\r\n\r\n", 431,
       "", true},
      {"lines ending in a bare LF, refused at once", "GET /ok.asp HTTP/1.1\nHost: a\n\n", 400, "", true},
  };

  // The first pass fills what the server keeps by right (compiled pages, each worker's bytecode of
  // them, its buffers); the memory is measured around the second.
  for (const Attack& a : attacks) run(a);
  for (int i = 0; i < 16; ++i) expect_ordinary_page_answered("warming up");
  const long before = server_->rss_kib();
  for (const Attack& a : attacks) {
    run(a);
    std::cout << "  " << a.name << ": resident " << server_->rss_kib() << " KiB\n";
  }
  // No page's change to the built-ins reached the later requests, whichever worker ran them.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(get(port(), "/check.asp", 5s).body, "clean");
  // No line of the log was forged by the request data the error repeated.
  std::ifstream log(log_file());
  for (std::string line; std::getline(log, line);) EXPECT_FALSE(line.starts_with("forged")) << line;

  // The allocator hands freed memory back to the system after a short decay, on a thread of its own
  // that a busy machine may hold up: a few seconds are given for it, which a leak never comes back in.
  const long bound = before + before / 10;
  long after = server_->rss_kib();
#if !defined(__SANITIZE_ADDRESS__)  // the sanitizer's allocator keeps freed memory
  for (const auto until = std::chrono::steady_clock::now() + 5s; after > bound && std::chrono::steady_clock::now() < until;
       after = server_->rss_kib())
    std::this_thread::sleep_for(100ms);
#endif
  std::cout << "resident memory before the table " << before << " KiB, after " << after << " KiB\n";
#if !defined(__SANITIZE_ADDRESS__)
  EXPECT_LE(after, bound);
#endif
  EXPECT_EQ(server_->stop(10s), 0) << "the server stops cleanly after the table (and leaks nothing)";
}

TEST_F(AttackTable, ClientsTricklingBodiesHoldNoWorker) {
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 12; ++i) {  // three times the workers
    slow.push_back(std::make_unique<RawClient>(port()));
    slow.back()->send("POST /ok.asp HTTP/1.1\r\nHost: a\r\nContent-Type: text/plain\r\n"
                      "Content-Length: 100000\r\n\r\na");
  }
  std::this_thread::sleep_for(300ms);
  expect_ordinary_page_answered("12 clients trickle their bodies");
  expect_ordinary_page_answered("12 clients trickle their bodies");
  for (auto& c : slow) {
    const Reply r = c->read(10s);
    EXPECT_TRUE(r.status == 408 || (r.status == 0 && r.closed)) << r.head;
  }
}

TEST_F(AttackTable, ManyHostilePagesAtOnceLeaveTheServerAnswering) {
  std::vector<std::thread> attackers;
  std::atomic<int> answered{0};
  for (int i = 0; i < 12; ++i)  // three times the workers
    attackers.emplace_back([&, i] {
      const Reply r = get(port(), i % 2 ? "/getter_message.asp" : "/loop.asp", 30s);
      if (r.status == 500) ++answered;
    });
  std::this_thread::sleep_for(200ms);
  const Reply file = get(port(), "/static.html", 1s);
  EXPECT_EQ(file.status, 200);
  for (std::thread& t : attackers) t.join();
  EXPECT_EQ(answered, 12);
  expect_ordinary_page_answered("after the hostile pages");
}

TEST_F(AttackTable, TheServerStopsWithinItsStopTimeoutWhenAskedWithPagesRunning) {
  start("600");  // the pages would run for ten minutes
  std::vector<std::thread> attackers;
  for (int i = 0; i < 4; ++i) attackers.emplace_back([&] { get(port(), "/loop_finally.asp", 30s); });
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(server_->stop(10s), 0);
  for (std::thread& t : attackers) t.join();
}

}  // namespace
}  // namespace tavrelle::hostile
