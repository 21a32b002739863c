// The web server, started in the test on a free loopback port: pages and files, and the requests it
// must refuse, each followed by a request that shows the server still serving.
#include "host/http/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ctime>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/cli/page_languages.h"
#include "host/http/http_answer.h"
#include "host/http/http_date.h"
#include "test_site.h"

namespace tavrelle::http {
namespace {

using namespace std::chrono_literals;
using testing_support::TestSite;

// What RawClient::read makes of one answer. The status stays 0 when no complete head arrived, so a
// comparison with an expected status then fails.
struct Reply {
  int status = 0;
  // Ends before the blank line, so the last field has no CR LF here. A search that includes a
  // field's line end matches only when another field follows it.
  std::string head;
  std::string body;
  // False does not prove the connection open: an answer with a Content-Length is returned as soon
  // as its body is in, before a close could be seen. Use closed_by_server for that.
  bool closed = false;  // the server closed the connection after it
};

// A raw client: the test writes the exact bytes it wants the server to see.
class RawClient {
 public:
  // A constructor cannot use the fatal ASSERT macros, which return from the function, so a failed
  // connect is recorded with ADD_FAILURE and the test runs on to fail at its reads.
  explicit RawClient(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) ADD_FAILURE() << "connect failed";
  }
  // After close() this closes -1, which merely fails; no other descriptor is touched.
  ~RawClient() { ::close(fd_); }

  // True only if one call took all the bytes. MSG_NOSIGNAL turns a write to a connection the
  // server has closed into an error result; without it SIGPIPE would end the whole test process.
  bool send(std::string_view bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(bytes.size());
  }

  // Reads one answer: the head, then Content-Length bytes of body (or up to the close); none when
  // the answer is to a HEAD request.
  Reply read(std::chrono::milliseconds limit = 5s, bool head_request = false) {
    Reply r;
    // One deadline for the whole answer, so bytes that keep dribbling in do not extend it.
    const auto until = std::chrono::steady_clock::now() + limit;
    std::size_t head_end = std::string::npos;
    // npos stands for a length not known. If the head brings no Content-Length it stays so, and
    // the answer is read up to the close, even one to a HEAD request.
    std::size_t length = std::string::npos;
    while (true) {
      if (head_end == std::string::npos) {
        // The buffer is searched before the socket is waited on, because an earlier read may have
        // taken in this answer along with its own.
        head_end = buffer_.find("\r\n\r\n");
        if (head_end != std::string::npos) {
          r.head = buffer_.substr(0, head_end);
          // In "HTTP/1.1 200 OK" the code is the three characters from offset 9.
          r.status = std::stoi(r.head.substr(9, 3));
          const std::size_t cl = lower(r.head).find("content-length: ");
          // The name, colon and blank are 16 characters. A HEAD answer states the length of a body
          // it does not carry, so waiting for those bytes would run into the time limit.
          if (cl != std::string::npos) length = head_request ? 0 : std::stoul(r.head.substr(cl + 16));
        }
      }
      if (head_end != std::string::npos && length != std::string::npos && buffer_.size() >= head_end + 4 + length) {
        r.body = buffer_.substr(head_end + 4, length);
        // Removes just this answer, with the 4 bytes of the blank line; what follows belongs to
        // the next one and must stay for the next read.
        buffer_.erase(0, head_end + 4 + length);
        return r;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      // The remaining time is tested first, because poll takes a negative timeout as no limit and
      // would hang the test.
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
        ADD_FAILURE() << "no answer in time; received: " << buffer_;
        return r;
      }
      char chunk[65536];
      const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
      // Zero is an orderly close and a negative value an error such as a reset; both end the
      // answer. With a head in hand, whatever followed it is the body, which is how an answer
      // without a Content-Length ends.
      if (n <= 0) {
        r.closed = true;
        if (head_end != std::string::npos) r.body = buffer_.substr(head_end + 4);
        return r;
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

  // Half-closes the connection: the client sends nothing more.
  void shut_writing() { ::shutdown(fd_, SHUT_WR); }

  // Everything received up to and with `end` (it stays unread after it); what came when time ran out
  // or the server closed first.
  std::string read_until(std::string_view end, std::chrono::milliseconds limit = 5s) {
    // Gives raw bytes, chunk sizes included, which read() does not decode. Used for answers whose
    // framing is itself under test or which are still being sent.
    const auto until = std::chrono::steady_clock::now() + limit;
    while (buffer_.find(end) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
      pollfd p{fd_, POLLIN, 0};
      char chunk[65536];
      ssize_t n = 0;
      // The order counts: no poll with a negative timeout, and no recv unless poll reported
      // something, since recv on this blocking socket could wait past the limit.
      if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0 ||
          (n = ::recv(fd_, chunk, sizeof chunk, 0)) <= 0)
        return std::exchange(buffer_, std::string());
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
    // `end` counts as part of what is returned, so callers can test the result with ends_with.
    const std::size_t at = buffer_.find(end) + end.size();
    std::string got = buffer_.substr(0, at);
    buffer_.erase(0, at);
    return got;
  }
  void close() {
    ::close(fd_);
    // The system may give the same descriptor number to another socket; with -1 here the
    // destructor cannot close that one by mistake.
    fd_ = -1;
  }

  // True when nothing has arrived (the server neither answered nor closed).
  bool silent() {
    // A zero timeout only looks. A close also makes the socket readable, so it counts as not
    // silent, like an answer does.
    pollfd p{fd_, POLLIN, 0};
    return buffer_.empty() && ::poll(&p, 1, 0) == 0;
  }

  // True when the server has closed the connection (within `limit`).
  bool closed_by_server(std::chrono::milliseconds limit = 5s) {
    pollfd p{fd_, POLLIN, 0};
    // Waits once and does not look at buffer_. Any byte that arrives instead of the close makes
    // the result false, so a true result also shows that no further answer was sent. It takes that
    // byte off the connection.
    if (::poll(&p, 1, static_cast<int>(limit.count())) <= 0) return false;
    char c;
    return ::recv(fd_, &c, 1, 0) == 0;
  }

 private:
  // Field names are case-insensitive. Changing ASCII letters alone keeps the length, so an offset
  // found in the lowered copy fits the original head.
  static std::string lower(std::string s) {
    for (char& c : s)
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return s;
  }
  int fd_ = -1;
  // Bytes received and not yet handed out. read() and read_until() share it, so they can be mixed
  // on one connection without losing what came early.
  std::string buffer_;
};

// Each line in `extra_headers` must bring its own CR LF; the last one added here ends the head.
// The path goes out as written, so tests can send spellings that an ordinary client would tidy up.
std::string get(const std::string& path, const std::string& extra_headers = "") {
  return "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra_headers + "\r\n";
}

// Every test gets a site, a port and a running server of its own. SetUp writes the pages, lets
// adjust() change the settings, binds, and then runs the server on a second thread while the test
// body acts as its clients.
class ServerTest : public ::testing::Test {
 protected:
  // What a test changes in the settings before the server starts.
  virtual void adjust(ServerSettings&) {}

  void SetUp() override {
    // Echoes the name and the method, so a reply's body tells which request it answers.
    site.write("hello.asp", "<%@ LANGUAGE=\"JScript\" %>Hello <%= Request('name') %>, <%= Request.ServerVariables('REQUEST_METHOD') %>");
    site.write("static.html", "<p>café</p>");
    site.write("loop.asp", "<%@ LANGUAGE=\"JScript\" %><% while (true) {} %>");
    site.write("throws.asp", "<%@ LANGUAGE=\"JScript\" %>first line\n<% Server.CreateObject('No.Such.Class'); %>");
    site.write("broken.asp", "<%@ LANGUAGE=\"JScript\" %><% var x = ; %>");
    site.write("secret.inc", "<% var password = 'x'; %>");
    site.write("vbs_loop.asp", "<%\nDo\nLoop %>");
    site.write("vbs_recursion.asp", "<%\nSub Down(n)\n  Down n + 1\nEnd Sub\nDown 0 %>");
    // The string doubles on each turn, so it meets the 8 MiB page limit set below within about 23
    // turns (2 to the 23rd is 8 MiB), well before its time is up.
    site.write("vbs_growth.asp", "<%\ns = \"x\"\nDo\n  s = s & s\nLoop %>");
    site.write("sub/default.asp", "folder page");
    // Lies beside the root, not in it. Its text holds the word the refusal test looks for to see
    // whether the file leaked.
    site.write("../outside.html", "outside");
    // The link's path is an ordinary one inside the site; that it leads outside shows only when
    // the link is resolved.
    std::filesystem::create_symlink(site.root().parent_path() / "outside.html", site.root() / "link.html");

    ServerSettings s;
    s.root = site.root();
    s.languages = host::cli::make_page_languages();
    // With port 0 the system picks a free port, so tests can run side by side. The number is known
    // only after bind, from port().
    s.port = 0;
    s.threads = 4;
    // Short, so that the endless pages fail quickly. Fixtures whose pages run longer on purpose
    // must raise it in adjust().
    s.page.script_timeout = 300ms;
    s.page.max_page_memory_bytes = 8u << 20;
    s.request_timeout = 500ms;
    s.keep_alive_timeout = 2s;
    s.max_header_bytes = 4096;
    // Below the separate limit for forms, so with these settings this one is met first;
    // LongFormTest raises it to reach the other.
    s.max_body_bytes = 64 * 1024;
    s.objects.registry_path = (site.root().parent_path() / "no-registry.reg").string();
    // The server may call this from its own threads while the test reads the log, hence the lock.
    // It captures the fixture, which must outlive the running server.
    s.log = [this](const std::string& line) {
      std::lock_guard lock(log_mutex);
      log.push_back(line);
    };
    // Comes after the defaults and the pages, so an override can replace any setting and write
    // further files, and before the server is built from the settings.
    adjust(s);
    server = std::make_unique<WebServer>(s);
    std::string error;
    // Binding happens before the thread starts: the port is then known, and a failure is reported
    // on the test's own thread and keeps the test body from running.
    ASSERT_TRUE(server->bind(error)) << error;
    port = server->port();
    runner = std::thread([this] { server->run(); });
  }
  // Runs even when the test or SetUp failed. stop() must come before join(), which otherwise waits
  // for a run() that does not end. Tests that have joined already leave the thread not joinable,
  // and joining it again would throw; stop() is then called a second time, which the server has to
  // accept.
  void TearDown() override {
    server->stop();
    if (runner.joinable()) runner.join();
  }

  // The server answers an ordinary page on a new connection.
  void expect_still_serving() {
    // A new connection, so the result does not depend on what the test did to its earlier ones.
    RawClient c(port);
    c.send(get("/hello.asp?name=again"));
    const Reply r = c.read();
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.body, "Hello again, GET");
  }

  // Members are destroyed from the last to the first, so the log and its mutex go before the
  // server. run() must have ended by then, which TearDown sees to.
  TestSite site;
  std::unique_ptr<WebServer> server;
  std::thread runner;
  int port = 0;
  // Guards `log`; hold it for as long as a reference into the vector is in use.
  std::mutex log_mutex;
  std::vector<std::string> log;
};

// Pages in two languages, served one after the other on the workers' kept engines: each request
// runs both programs afresh, and a page in one language served between them is untouched.
TEST_F(ServerTest, PagesInTwoLanguagesAreServedAgainAndAgain) {
  // The counter starts at 0 and is raised once per run, so each reply must end in 1. A 2 would
  // mean that a kept engine carried the variable over from the request before.
  site.write("vb_calls_js.asp",
             "<script language=\"JScript\" runat=\"server\">\nvar calls = 0;\n"
             "function greet(n) { calls++; return 'hi ' + n + ' ' + calls; }\n</script>"
             "<%= greet(Request.QueryString(\"n\")) %>");
  // Total(3) is 1 + 2 + 3 = 6. `greet` belongs to the page served just before, so finding it
  // defined here would mean that one page's functions leak into another.
  site.write("js_calls_vb.asp",
             "<%@ LANGUAGE=\"JScript\" %><script language=\"VBScript\" runat=\"server\">\n"
             "Function Total(n)\n  For i = 1 To n : Total = Total + i : Next\nEnd Function\n</script>"
             "<%= Total(3) %>|<%= typeof greet %>");
  RawClient c(port);
  for (int i = 0; i < 3; ++i) {
    c.send(get("/vb_calls_js.asp?n=" + std::to_string(i)));
    const Reply vb = c.read();
    EXPECT_EQ(vb.status, 200);
    EXPECT_EQ(vb.body, "hi " + std::to_string(i) + " 1");
    c.send(get("/js_calls_vb.asp"));
    EXPECT_EQ(c.read().body, "6|undefined");
    c.send(get("/hello.asp?name=x"));
    EXPECT_EQ(c.read().body, "Hello x, GET");
  }
}

TEST_F(ServerTest, PagesAndFilesAreServedAsUtf8WithTheirCharsetOnOneKeptConnection) {
  RawClient c(port);
  // The escapes %C3%89 are the two UTF-8 bytes of a capital E with an acute accent; the page must
  // give back the same two bytes.
  c.send(get("/hello.asp?name=%C3%89lodie"));
  Reply page = c.read();
  EXPECT_EQ(page.status, 200);
  EXPECT_EQ(page.body, "Hello \xC3\x89lodie, GET");
  EXPECT_NE(page.head.find("Content-Type: text/html; charset=utf-8"), std::string::npos) << page.head;

  // The page reads Request('name') without saying where from, so the same page must find the value
  // in a posted form as well. The body "name=posted" is 11 bytes.
  c.send("POST /hello.asp HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
         "Content-Length: 11\r\n\r\nname=posted");
  EXPECT_EQ(c.read().body, "Hello posted, POST");

  c.send(get("/static.html"));
  Reply file = c.read();
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.body, "<p>caf\xC3\xA9</p>");
  EXPECT_NE(file.head.find("charset=utf-8"), std::string::npos);

  // A folder asked for without its slash is answered with a redirect. The raw client does not
  // follow it, so the next request asks for the target itself.
  c.send(get("/sub"));
  Reply moved = c.read();
  EXPECT_EQ(moved.status, 301);
  EXPECT_NE(moved.head.find("Location: /sub/"), std::string::npos) << moved.head;
  c.send(get("/sub/"));
  EXPECT_EQ(c.read().body, "folder page");
}

// A request that must not be served and the status that says so.
struct Refused {
  const char* name;
  std::string request;
  int status;
};

TEST_F(ServerTest, PathsThatLeaveTheRootOrAreNotServedAreRefused) {
  // Paths that climb with dots, plain or percent-encoded, get 400. The link, the include file and
  // the missing page have well-formed paths and get 404, so the answer does not tell a hidden file
  // from an absent one.
  const Refused cases[] = {
      {"parent segment", get("/../outside.html"), 400},
      {"encoded dots", get("/%2e%2e/outside.html"), 400},
      {"encoded dots below a folder", get("/sub/%2E%2E/%2e%2e/outside.html"), 400},
      {"encoded slash and dots", get("/sub%2f..%2f..%2foutside.html"), 400},
      {"a link out of the site", get("/link.html"), 404},
      {"an include file", get("/secret.inc"), 404},
      {"nothing there", get("/missing.asp"), 404},
      {"a method the site does not answer", "DELETE /hello.asp HTTP/1.1\r\nHost: x\r\n\r\n", 405},
  };
  for (const Refused& r : cases) {
    // A connection for each case, since a refusal may close it.
    RawClient c(port);
    c.send(r.request);
    const Reply reply = c.read();
    EXPECT_EQ(reply.status, r.status) << r.name << "\n" << reply.head;
    // The requested paths hold this word too, so the check also fails if the refusal repeats the
    // path in its body.
    EXPECT_EQ(reply.body.find("outside"), std::string::npos) << r.name;
    EXPECT_EQ(reply.body.find("password"), std::string::npos) << r.name;
  }
  expect_still_serving();
}

TEST_F(ServerTest, OversizedHeadsAndBodiesAreRefused) {
  {
    RawClient c(port);
    // 6000 bytes in a single field, against a head limit of 4096.
    c.send("GET /hello.asp HTTP/1.1\r\nHost: x\r\nX-Filler: " + std::string(6000, 'a') + "\r\n\r\n");
    EXPECT_EQ(c.read().status, 431);
  }
  {
    RawClient c(port);  // many small headers add up just the same
    std::string head = "GET /hello.asp HTTP/1.1\r\nHost: x\r\n";
    // Each line is 38 to 40 bytes, 7890 in all, so the limit is passed although no single field
    // comes near it.
    for (int i = 0; i < 200; ++i) head += "X-H" + std::to_string(i) + ": " + std::string(30, 'b') + "\r\n";
    c.send(head + "\r\n");
    EXPECT_EQ(c.read().status, 431);
  }
  {
    RawClient c(port);
    // No byte of the body is sent: the stated 100000 against the limit of 65536 must be enough for
    // the refusal.
    c.send("POST /hello.asp HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nContent-Length: 100000\r\n\r\n");
    EXPECT_EQ(c.read().status, 413);
  }
  expect_still_serving();
}

TEST_F(ServerTest, SlowClientsGetRequestTimeoutAndIdleOnesAreClosed) {
  RawClient partial_head(port);
  // The blank line that ends the head does not come, so this request stays incomplete.
  partial_head.send("GET /hello.asp HTTP/1.1\r\nHost: x\r\n");
  RawClient trickle(port);
  RawClient slow_body(port);
  // States 20 bytes and sends 5, so the head is whole and the body is what the server waits for.
  slow_body.send("POST /hello.asp HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
                 "Content-Length: 20\r\n\r\nname=");
  RawClient silent(port);
  // The trickling client sends a byte at a time, each well within any per-read timeout.
  const std::string head = get("/hello.asp");
  std::thread drip([&] {
    // 30 bytes at 50 ms take 1.5 s, three times the request limit of 500 ms. They end at "Host:",
    // so the head is still incomplete when the time is up; a limit that began anew at each byte
    // would not catch this client.
    for (char ch : head.substr(0, 30)) {
      // Fails once the server has closed the connection, and the thread then ends early.
      if (!trickle.send(std::string_view(&ch, 1))) return;
      std::this_thread::sleep_for(50ms);
    }
  });
  // Meanwhile the server answers others.
  expect_still_serving();

  EXPECT_EQ(partial_head.read(3s).status, 408);
  EXPECT_EQ(slow_body.read(3s).status, 408);
  // Reads while the other thread may still be sending. The two share the socket but not buffer_,
  // which send() does not touch.
  EXPECT_EQ(trickle.read(3s).status, 408);
  // Must come before `trickle` and `head` go out of scope, as the thread refers to both.
  drip.join();
  EXPECT_TRUE(silent.closed_by_server(3s));  // never sent a byte: closed without an answer
  expect_still_serving();
}

TEST_F(ServerTest, AFailingPageAnswers500WithItsErrorAndTheServerGoesOn) {
  // What the report must hold for each page: the error number, the kind of error, and the page
  // with the line on which it failed.
  struct Failing {
    const char* path;
    const char* number;
    const char* source;
    const char* page_and_line;
  } cases[] = {
      {"/loop.asp", "'80004004'", "Page host error", "/loop.asp, line 1"},
      {"/throws.asp", "'80040154'", "", "/throws.asp, line 2"},
      {"/broken.asp", "'800a03ea'", "JScript compilation error", "/broken.asp, line 1"},
      {"/vbs_loop.asp", "'80004004'", "Page host error", "/vbs_loop.asp, line 2"},
      {"/vbs_recursion.asp", "'800a001c'", "VBScript runtime error", "/vbs_recursion.asp, line 3"},
      {"/vbs_growth.asp", "'800a0007'", "Page host error", "/vbs_growth.asp, line 4"},
  };
  for (const Failing& f : cases) {
    // Client and connection are shared by the failing request and the good one after it, so a
    // failed page must neither close the connection nor leave stray bytes on it.
    RawClient c(port);
    c.send(get(f.path));
    const Reply r = c.read();
    // throws.asp has already written a line when it fails; the status can still be 500 because
    // that output has not been sent yet.
    EXPECT_EQ(r.status, 500) << f.path;
    EXPECT_NE(r.body.find(f.number), std::string::npos) << f.path << "\n" << r.body;
    EXPECT_NE(r.body.find(f.source), std::string::npos) << f.path << "\n" << r.body;
    EXPECT_NE(r.body.find(f.page_and_line), std::string::npos) << f.path << "\n" << r.body;
    // The same connection goes on.
    c.send(get("/hello.asp?name=next"));
    EXPECT_EQ(c.read().body, "Hello next, GET") << f.path;
  }
  std::lock_guard lock(log_mutex);
  // Fatal, because the next line would otherwise index an empty vector.
  ASSERT_GE(log.size(), 3u);
  // The loop page is the first case, and the earlier requests of this test are none, so its
  // failure is the first line logged.
  EXPECT_NE(log[0].find("/loop.asp:1: error 0x80004004"), std::string::npos) << log[0];
}

// A site with an error page: it answers failed pages in their place, with their failure in
// Server.GetLastError, and leaves the report when it fails itself.
class ErrorPageTest : public ServerTest {
 protected:
  void adjust(ServerSettings& s) override {
    // Writes the fields of the error separated by bars, so that an empty one shows as two bars
    // together. With `again` in the query it raises an error of its own, which tests the fallback
    // to the report.
    site.write("errors/500.asp",
               "<% Set e = Server.GetLastError()\nIf Request(\"again\") <> \"\" Then Err.Raise 5\n"
               "Response.Write Response.Status & \"|\" & e.ASPCode & \"|\" & e.Number & \"|\" & e.Category & \"|\" & "
               "e.File & \"|\" & e.Line & \"|\" & e.Column & \"|\" & e.Description & \"|\" & e.ASPDescription & \"|\" & "
               "e.Source & \"|\" & Request(\"q\") %>");
    site.write("divides.asp", "<% Response.Write \"lost\"\nResponse.AddHeader \"X-Kept\", \"1\"\n  x = 1 / 0 %>");
    site.write("clean.asp", "<% Set e = Server.GetLastError() : Response.Write e.Number & e.Line & e.Column & \"[\" & e.Category & e.File & \"]\" %>");
    s.error_page = "/errors/500.asp";
  }
};

TEST_F(ErrorPageTest, AFailedPageIsAnsweredByTheErrorPageWithItsFailure) {
  struct Case {
    const char* path;
    int status;
    // The error page writes numbers as signed 32-bit values where the report uses hex: 0x800a000b
    // less 2 to the 32nd is -2146828277, and 0x80004004 becomes -2147467260.
    const char* want;  // the body, or a part of it for the report
  } cases[] = {
      {"/divides.asp?q=kept", 500,
       "500 Internal Server Error||-2146828277|VBScript runtime|/divides.asp|3|-1|Division by zero||  x = 1 / 0 %>|kept"},
      {"/broken.asp", 500, "|-2146827286|JScript compilation|/broken.asp|1|"},
      {"/loop.asp", 500, "||-2147467260|Page host|/loop.asp|1|-1|The page ran longer than"},
      {"/clean.asp", 200, "00-1[]"},
      {"/divides.asp?again=1", 500, "Division by zero"},  // the error page fails: the report, of the page
  };
  for (const Case& c : cases) {
    RawClient client(port);
    client.send(get(c.path));
    const Reply r = client.read();
    EXPECT_EQ(r.status, c.status) << c.path;
    EXPECT_NE(r.body.find(c.want), std::string::npos) << c.path << "\n" << r.body;
    // The failed page's buffered output must be dropped whether the error page or the report
    // answers.
    EXPECT_EQ(r.body.find("lost"), std::string::npos) << c.path << "\n" << r.body;
  }
  RawClient client(port);
  client.send(get("/divides.asp?again=1"));
  const Reply report = client.read();
  // When the error page fails too, the report must describe the failure of the page that was asked
  // for, not that of the error page.
  EXPECT_NE(report.body.find("/divides.asp, line 3"), std::string::npos) << report.body;
  EXPECT_NE(report.body.find("800a000b"), std::string::npos) << report.body;
  client.send(get("/divides.asp"));
  // Fields that the failed page added are dropped along with its output.
  EXPECT_EQ(client.read().head.find("X-Kept"), std::string::npos) << "the error page's answer is its own";
}

TEST_F(ServerTest, ASecondServerCannotTakeThePortOfTheFirst) {
  ServerSettings s;
  s.root = site.root();
  s.languages = host::cli::make_page_languages();
  // The port the fixture's server really holds, not 0, which would simply get the second server
  // another free one.
  s.port = port;
  WebServer second(s);
  std::string error;
  // bind must report the conflict through its result and the message. The second server is not
  // run, so it needs no stop.
  EXPECT_FALSE(second.bind(error));
  EXPECT_NE(error.find("cannot listen on 127.0.0.1:" + std::to_string(port)), std::string::npos) << error;
  expect_still_serving();
}

TEST_F(ServerTest, AnEditedPageOrIncludeIsCompiledAgain) {
  site.write("part.inc", "one");
  site.write("edited.asp", "<!-- #include file=\"part.inc\" -->");
  RawClient c(port);
  c.send(get("/edited.asp"));
  EXPECT_EQ(c.read().body, "one");
  // Only the include changes, not the page that names it, so the server has to watch both. The new
  // text also has another length, so the change does not show in the modification time alone.
  site.write("part.inc", "two, longer");
  c.send(get("/edited.asp"));
  EXPECT_EQ(c.read().body, "two, longer");
  // The language changes as well, so nothing of the earlier compilation can serve for the new
  // text.
  site.write("edited.asp", "<%@ LANGUAGE=\"JScript\" %><%= 'page' %>");
  c.send(get("/edited.asp"));
  EXPECT_EQ(c.read().body, "page");
}

TEST_F(ServerTest, PagesRunConcurrentlyEachOnOneThread) {
  // Each request stores its number in an object and reads it back, so a value that crossed from
  // one page run to another would show in the reply.
  site.write("thread.asp", "<%@ LANGUAGE=\"JScript\" %><% var d = Server.CreateObject('Scripting.Dictionary'); d(1, Request('n')); %><%= d(1) %>");
  std::vector<std::thread> clients;
  std::atomic<int> good{0};
  // Eight clients against four workers keep pages running side by side. The index is captured by
  // value because the loop changes it while the threads run.
  for (int t = 0; t < 8; ++t)
    clients.emplace_back([&, t] {
      RawClient c(port);
      for (int i = 0; i < 25; ++i) {
        // Unique to each request: client 7 sends 700 to 724, and no other client's range overlaps
        // it.
        const std::string n = std::to_string(t * 100 + i);
        c.send(get("/thread.asp?n=" + n));
        if (c.read().body == n) ++good;
      }
    });
  for (auto& c : clients) c.join();
  // 8 clients times 25 requests. The joins above have finished the counting before it is read.
  EXPECT_EQ(good, 200);
}


// Adds no Content-Length, so a test can state a wrong one, two, or none. The lines in `fields`
// bring their own CR LF.
std::string post(const std::string& path, const std::string& fields, const std::string& body) {
  return "POST " + path + " HTTP/1.1\r\nHost: x\r\n" + fields + "\r\n" + body;
}

// A chunked body of `size` bytes of 'a', in chunks of 4000.
std::string chunked(std::size_t size) {
  std::string out;
  // A size of 70000 gives 17 chunks of 4000 and one of 2000; a size of 0 gives the last chunk
  // alone.
  for (std::size_t done = 0; done < size; done += 4000) {
    const std::size_t n = std::min<std::size_t>(4000, size - done);
    std::ostringstream head;
    // Chunk sizes are written in hex, so 4000 goes out as fa0.
    head << std::hex << n << "\r\n";
    out += head.str() + std::string(n, 'a') + "\r\n";
  }
  return out + "0\r\n\r\n";
}

// Each request on a connection of its own: the status it gets, and whether the server then closes
// the connection (a request smuggled behind a refused one must never be answered) or keeps it (a
// second request on it is answered).
struct Exchange {
  const char* name;
  std::string request;
  int status;
  bool closes;
};

TEST_F(ServerTest, MalformedFramingAndFieldsAreRefusedWith400AndTheConnectionClosed) {
  // Placed right behind a refused request. If the server went on reading after the refusal, this
  // would be answered and its bytes would arrive where the close is expected.
  const std::string smuggled = get("/hello.asp?name=smuggled");
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  // In the control character row the literal is split before the b, because b is a hex digit and
  // would otherwise become part of the \x01 escape. The NUL row gives its length because a C
  // string would end at the zero.
  const Exchange cases[] = {
      {"Content-Length with chunked", post("/hello.asp", "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n" + smuggled), 400, true},
      {"chunked with Content-Length", post("/hello.asp", "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n", "0\r\n\r\n" + smuggled), 400, true},
      {"two equal Content-Lengths", post("/hello.asp", "Content-Length: 6\r\nContent-Length: 6\r\n", "name=x" + smuggled), 400, true},
      {"two Content-Lengths", post("/hello.asp", "Content-Length: 6\r\nContent-Length: 60\r\n", "name=x" + smuggled), 400, true},
      {"a list of lengths", post("/hello.asp", "Content-Length: 6, 6\r\n", "name=x"), 400, true},
      {"a length of letters", post("/hello.asp", "Content-Length: abc\r\n", smuggled), 400, true},
      {"a length with a tail", post("/hello.asp", "Content-Length: 5x\r\n", "name="), 400, true},
      {"a signed length", post("/hello.asp", "Content-Length: +5\r\n", "name="), 400, true},
      {"a coding other than chunked", post("/hello.asp", "Transfer-Encoding: gzip\r\n", ""), 400, true},
      {"chunked twice", post("/hello.asp", "Transfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n"), 400, true},
      {"a blank before the colon", "GET /hello.asp HTTP/1.1\r\nHost : x\r\n\r\n", 400, true},
      {"a folded field line", "GET /hello.asp HTTP/1.1\r\nHost: x\r\nX-A: one\r\n two\r\n\r\n", 400, true},
      {"a bare CR in a field", "GET /hello.asp HTTP/1.1\r\nHost: x\rX-A: y\r\n\r\n", 400, true},
      {"a NUL in a field", std::string("GET /hello.asp HTTP/1.1\r\nHost: x\r\nX-A: a\0b\r\n\r\n", 45), 400, true},
      {"a control character in a field", "GET /hello.asp HTTP/1.1\r\nHost: x\r\nX-A: a\x01" "b\r\n\r\n", 400, true},
      {"two blanks after the method", "GET  /hello.asp HTTP/1.1\r\nHost: x\r\n\r\n", 400, true},
      {"two blanks before the version", "GET /hello.asp  HTTP/1.1\r\nHost: x\r\n\r\n", 400, true},
      // Refused at once, not left to wait for a CR LF that never comes.
      {"bare LF line ends", "GET /hello.asp HTTP/1.1\nHost: x\n\n", 400, true},
      {"no version", "GET /hello.asp\r\n\r\n", 400, true},
      {"a path out of the site", get("/../outside.html") + smuggled, 400, true},
      {"chunked body past the body limit", post("/hello.asp", "Transfer-Encoding: chunked\r\n", chunked(70000)), 413, true},
      {"a field line past the head limit", get("/hello.asp", "X-Filler: " + std::string(6000, 'a') + "\r\n"), 431, true},
      // A file refuses a POST before its body comes, however long it is said to be.
      {"a huge POST to a file", post("/static.html", "Content-Length: 268435456\r\n", "abc"), 405, true},
      {"the client asks to close", get("/hello.asp", "Connection: close\r\n"), 200, true},
      {"HTTP/1.0 without keep-alive", "GET /hello.asp HTTP/1.0\r\n\r\n", 200, true},
      {"a chunked form", post("/hello.asp", form + "Transfer-Encoding: chunked\r\n", "4\r\nname\r\n3\r\n=ch\r\n0\r\n\r\n"), 200, false},
      {"a form with Expect", post("/hello.asp", form + "Content-Length: 6\r\nExpect: 100-continue\r\n", "name=e"), 200, false},
      {"HTTP/1.0 with keep-alive", "GET /hello.asp HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 200, false},
      {"a method the site does not answer", "DELETE /hello.asp HTTP/1.1\r\nHost: x\r\n\r\n", 405, false},
      {"nothing there", get("/missing.asp"), 404, false},
  };
  for (const Exchange& e : cases) {
    RawClient c(port);
    c.send(e.request);
    const Reply r = c.read();
    EXPECT_EQ(r.status, e.status) << e.name << "\n" << r.head;
    if (e.closes) {
      // read() has seen the close itself only if the answer had no length to stop at; otherwise
      // the close is still to come. A second answer in its place makes closed_by_server false.
      EXPECT_TRUE(r.closed || c.closed_by_server(3s)) << e.name << ": the connection stays open";
    } else {
      EXPECT_EQ(r.head.find("Connection: close"), std::string::npos) << e.name << "\n" << r.head;
      // Shows that the body of the request before was consumed in full: leftover bytes would be
      // taken for the start of this one.
      c.send(get("/hello.asp?name=kept"));
      EXPECT_EQ(c.read().body, "Hello kept, GET") << e.name;
    }
  }
  expect_still_serving();
}

TEST_F(ServerTest, AHeadThatArrivesInPiecesIsReadAsIfWhole) {
  // The pieces split the head after its request line, where the parser has taken that line already.
  const struct {
    const char* name;
    // Sent one by one with a pause between. In the last case the request line and two fields make
    // 25 + 2007 + 2007 = 4039 bytes, still under 4096; the third field passes the limit, so the
    // sum over the pieces must count.
    std::vector<std::string> pieces;
    int status;
  } cases[] = {
      {"a form", {"POST /hello.asp HTTP/1.1\r\nHost: x\r\nContent-Ty", "pe: application/x-www-form-urlencoded\r\n",
                  "Content-Length: 9\r\n\r\nname=part"}, 200},
      {"a folded line in a later piece", {"GET /hello.asp HTTP/1.1\r\nHost: x\r\n", "X-A: one\r\n", " two\r\n\r\n"}, 400},
      {"a bare LF in a later piece", {"GET /hello.asp HTTP/1.1\r\n", "Host: x\r\nX-A: one\n\r\n"}, 400},
      {"a CR at the end of a piece", {"GET /hello.asp?name=cr HTTP/1.1\r\nHost: x\r", "\n\r\n"}, 200},
      {"a head past the limit in pieces under it",
       {"GET /hello.asp HTTP/1.1\r\n", "X-A: " + std::string(2000, 'a') + "\r\n", "X-B: " + std::string(2000, 'b') + "\r\n",
        "X-C: " + std::string(2000, 'c') + "\r\n\r\n"},
       431},
  };
  for (const auto& c : cases) {
    RawClient client(port);
    for (const std::string& piece : c.pieces) {
      client.send(piece);
      // Without the pause the system could join the pieces into one read, and the split would go
      // untested. Four pauses take 80 ms, well within the request limit of 500 ms.
      std::this_thread::sleep_for(20ms);  // each piece is read on its own
    }
    EXPECT_EQ(client.read().status, c.status) << c.name;
  }
}

TEST_F(ServerTest, PipelinedRequestsAreAnsweredInOrder) {
  RawClient c(port);
  // One send, so the later requests are there before the first is answered. The replies may arrive
  // joined too, and read() then finds the next one in its buffer.
  c.send(get("/hello.asp?name=one") + get("/static.html") + get("/hello.asp?name=three"));
  EXPECT_EQ(c.read().body, "Hello one, GET");
  EXPECT_EQ(c.read().body, "<p>caf\xC3\xA9</p>");
  EXPECT_EQ(c.read().body, "Hello three, GET");
}

TEST_F(ServerTest, FilesAnswerHeadAndIfModifiedSinceAndTheHealthCheckAnswersOk) {
  RawClient c(port);
  c.send(get("/static.html"));
  const Reply full = c.read();
  ASSERT_EQ(full.status, 200);
  const std::size_t at = full.head.find("Last-Modified: ");
  ASSERT_NE(at, std::string::npos) << full.head;
  // The name with its colon and blank is 15 characters. If this were the last field no CR LF would
  // follow, but the count would then run past the end and substr would stop there.
  const std::string modified = full.head.substr(at + 15, full.head.find("\r\n", at) - at - 15);

  c.send(get("/static.html", "If-Modified-Since: " + modified + "\r\n"));
  // A 304 has no body whatever length its head states, so it is read like an answer to HEAD.
  const Reply same = c.read(5s, true);
  EXPECT_EQ(same.status, 304);
  c.send(get("/static.html", "If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT\r\n"));
  EXPECT_EQ(c.read().status, 200);
  // The field is read as a date: a later one, or the same in another of HTTP's forms, is 304 too; an
  // earlier one or text that is no date gets the file.
  const std::int64_t seconds = read_http_date(modified, std::time(nullptr)).value();
  const std::time_t instant = static_cast<std::time_t>(seconds);
  std::tm fields{};
  gmtime_r(&instant, &fields);
  char asctime_form[40];
  // %e pads the day with a blank, as asctime does, where %d would write a zero.
  std::strftime(asctime_form, sizeof asctime_form, "%a %b %e %H:%M:%S %Y", &fields);
  const struct {
    std::string since;
    int status;
  } conditions[] = {
      {http_date(seconds + 86400), 304}, {asctime_form, 304},         {http_date(seconds - 1), 200},
      {modified + " x", 200},            {"the day before", 200},
  };
  for (const auto& k : conditions) {
    c.send(get("/static.html", "If-Modified-Since: " + k.since + "\r\n"));
    // The expected status decides whether a body is waited for.
    EXPECT_EQ(c.read(5s, k.status == 304).status, k.status) << k.since;
  }

  c.send("HEAD /static.html HTTP/1.1\r\nHost: x\r\n\r\n");
  const Reply head = c.read(5s, true);
  EXPECT_EQ(head.status, 200);
  // 12 bytes, not 11 characters: the accented letter takes two in UTF-8.
  EXPECT_NE(head.head.find("Content-Length: 12"), std::string::npos) << head.head;
  c.send("HEAD /hello.asp?name=h HTTP/1.1\r\nHost: x\r\n\r\n");
  const Reply page_head = c.read(5s, true);
  EXPECT_EQ(page_head.status, 200);
  // The page really runs, with HEAD as its method: "Hello h, HEAD" is 13 bytes, which are counted
  // but not sent.
  EXPECT_NE(page_head.head.find("Content-Length: 13"), std::string::npos) << page_head.head;

  c.send(get(std::string(kHealthPath)));
  const Reply health = c.read();
  EXPECT_EQ(health.status, 200);
  EXPECT_EQ(health.body, "ok\n");
  // The connection carried HEAD answers without bodies: the next answer is still in step.
  c.send(get("/hello.asp?name=last"));
  EXPECT_EQ(c.read().body, "Hello last, GET");
}

TEST_F(ServerTest, EveryFieldAPageSetsGoesOutOnALineOfItsOwn) {
  // The page also sets a Content-Length of its own, which must give way to the measured one;
  // otherwise the client would take one byte of the body and lose its place on the connection.
  site.write("cookies.asp",
             "<%@ LANGUAGE=\"JScript\" %><% Response.AddHeader('Set-Cookie', 'a=1; HttpOnly'); Response.AddHeader('Set-Cookie', 'b=2');"
             " Response.AddHeader('Content-Length', '1'); %>body");
  RawClient c(port);
  c.send(get("/cookies.asp"));
  const Reply r = c.read();
  EXPECT_EQ(r.status, 200);
  // The line breaks at both ends show two whole lines, in the order they were set and not joined
  // by a comma.
  EXPECT_NE(r.head.find("\r\nSet-Cookie: a=1; HttpOnly\r\nSet-Cookie: b=2\r\n"), std::string::npos) << r.head;
  EXPECT_NE(r.head.find("Content-Length: 4"), std::string::npos) << r.head;
  // The CR keeps this from matching a longer number that begins with 1.
  EXPECT_EQ(r.head.find("Content-Length: 1\r"), std::string::npos) << r.head;
  EXPECT_EQ(r.body, "body");
}

TEST_F(ServerTest, LogLinesNeverHoldALineBreakFromTheRequest) {
  site.write("echo_error.asp", "<%@ LANGUAGE=\"JScript\" %><% throw new Error('bad: ' + Request('v')); %>");
  RawClient c(port);
  // The escapes decode to CR LF, and the page puts them into its error message. Written as they
  // are, they would break the log line and the rest would look like an entry of its own.
  c.send(get("/echo_error.asp?v=x%0d%0aforged%20line"));
  EXPECT_EQ(c.read().status, 500);
  std::lock_guard lock(log_mutex);
  ASSERT_FALSE(log.empty());
  const std::string& line = log.back();
  EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
  // The break must be kept as visible text, not dropped, so the log still shows what was sent.
  EXPECT_NE(line.find("bad: x\\x0d\\x0aforged line"), std::string::npos) << line;
}

// A body limit above the form's: a url-encoded form is held to 200 KiB whatever the body limit, and
// classic forms' long texts (tens of KB) are read whole.
class LongFormTest : public ServerTest {
 protected:
  void adjust(ServerSettings& s) override { s.max_body_bytes = 1024 * 1024; }
};

TEST_F(LongFormTest, AFormIsReadUpTo200KiBAndRefusedPastIt) {
  site.write("length.asp", "<% Response.Write Len(Request.Form(\"text\")) %>");
  const std::string form = "Content-Type: application/x-www-form-urlencoded\r\n";
  // The length is taken from the real body, so these requests differ from one another in size and
  // type, not in framing.
  const auto sized = [](std::size_t n) { return "Content-Length: " + std::to_string(n) + "\r\n"; };
  const std::string long_text = "text=" + std::string(100000, 'c');
  // Five bytes over the limit, the length of "text=". Cut to the limit it leaves 204800 - 5 =
  // 204795 characters of text, the number expected for a form of exactly that size.
  const std::string too_long = "text=" + std::string(kMaxFormBytes, 'c');
  // The chunked row states no length, so the server can find it too long only while reading. The
  // plain text row is as long as the refused form but is no form: it passes under the 1 MiB limit,
  // and its `text` field is empty.
  const struct {
    const char* name;
    std::string request;
    int status;
    const char* body;
  } cases[] = {
      {"a form of 100 KB", post("/length.asp", form + sized(long_text.size()), long_text), 200, "100000"},
      {"a form of exactly the limit", post("/length.asp", form + sized(kMaxFormBytes), too_long.substr(0, kMaxFormBytes)),
       200, "204795"},
      {"a form past the limit", post("/length.asp", form + sized(too_long.size()), too_long), 413, nullptr},
      {"a chunked form past the limit", post("/length.asp", form + "Transfer-Encoding: chunked\r\n", chunked(kMaxFormBytes + 1)),
       413, nullptr},
      {"another body past the form limit", post("/length.asp", "Content-Type: text/plain\r\n" + sized(too_long.size()), too_long),
       200, "0"},
  };
  for (const auto& c : cases) {
    RawClient client(port);
    client.send(c.request);
    const Reply r = client.read();
    EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.head;
    // Null where the body of the refusal is not checked.
    if (c.body) {
      EXPECT_EQ(r.body, c.body) << c.name;
    }
  }
  expect_still_serving();
}

class SlowClientTest : public ServerTest {
 protected:
  void adjust(ServerSettings& s) override {
    // Few workers, so a handful of slow clients would be enough to use them up.
    s.threads = 2;
    // Long enough that the half-sent bodies are still within their time while the others are
    // served; with the 500 ms of the base fixture they would be answered 408.
    s.request_timeout = 5s;
  }
};

TEST_F(SlowClientTest, SlowBodiesHoldNoWorker) {
  // More half-sent bodies than workers, each still within its time.
  std::vector<std::unique_ptr<RawClient>> slow;
  // Three times the number of workers. 60000 bytes also stays under the body limit of 65536, so
  // nothing is refused for its size.
  for (int i = 0; i < 6; ++i) {
    slow.push_back(std::make_unique<RawClient>(port));
    slow.back()->send("POST /hello.asp HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\n"
                      "Content-Length: 60000\r\n\r\nname=");
  }
  expect_still_serving();
  // Checked after the other client was served, which shows that the bodies were still pending
  // during it.
  for (auto& c : slow) EXPECT_TRUE(c->silent()) << "a slow body was answered before it came whole";
  // A body that comes whole, however slowly, is answered.
  slow[0]->send(std::string(60000 - 5, 'z'));
  EXPECT_EQ(slow[0]->read().status, 200);
}

// Each event loop hands its pages to a group of workers of its own: a page must not wait behind a
// long one while a worker of another group idles.
class WorkerGroupsTest : public ServerTest {
 protected:
  void adjust(ServerSettings& s) override {
    s.threads = 2;
    s.io_threads = 2;
    // The busy page runs 3 s, so the base limit of 300 ms would stop it.
    s.page.script_timeout = 5s;
  }
};

TEST_F(WorkerGroupsTest, AnIdleWorkerOfAnotherLoopTakesThePageALongOneWouldHold) {
  site.write("busy.asp", "<%@ LANGUAGE=\"JScript\" %><% var t = new Date().getTime(); while (new Date().getTime() - t < 3000) {} %>done");
  RawClient busy(port);
  busy.send(get("/busy.asp"));
  std::this_thread::sleep_for(100ms);  // one worker runs it
  // Connections go to the loops in turn: some of these are on the busy page's loop.
  for (int i = 0; i < 4; ++i) {
    RawClient c(port);
    c.send(get("/hello.asp?name=" + std::to_string(i)));
    // Taken after the request went out, so it measures the wait for the answer and not the time to
    // connect.
    const auto asked = std::chrono::steady_clock::now();
    const Reply r = c.read(5s);
    EXPECT_EQ(r.body, "Hello " + std::to_string(i) + ", GET");
    // Half the busy page's time: a request held behind that page would wait nearly 3 s, while one
    // taken by the idle worker has ample margin.
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 1500ms) << "connection " << i << " waited for the long page";
  }
  EXPECT_EQ(busy.read(5s).body, "done");
}

// A server whose pages may run 5 s, given `StopMs` to finish them once stopping.
template <int StopMs>
class StoppingServerTest : public ServerTest {
 protected:
  void adjust(ServerSettings& s) override {
    s.page.script_timeout = 5s;
    // A template parameter, because the time differs between the two tests but must be set before
    // the server starts. The aliases below give it plain names, as TEST_F builds identifiers from
    // the fixture's name.
    s.stop_timeout = std::chrono::milliseconds(StopMs);
  }
  // Starts a page that runs `ms` on a new connection.
  std::unique_ptr<RawClient> start_busy_page(int ms) {
    // Written after the server has started, which is fine since pages are looked up when
    // requested. The loop watches the clock, so the page keeps its worker busy the whole time.
    site.write("busy.asp", "<%@ LANGUAGE=\"JScript\" %><% var t = new Date().getTime(); while (new Date().getTime() - t < " + std::to_string(ms) +
                               ") {} %>done");
    auto c = std::make_unique<RawClient>(port);
    c->send(get("/busy.asp"));
    std::this_thread::sleep_for(100ms);  // the request is read and its page runs
    return c;
  }
};
using StopTest = StoppingServerTest<3000>;
using StopTimeoutTest = StoppingServerTest<200>;

TEST_F(StopTest, StopFinishesTheRequestsUnderWayAndClosesIdleConnections) {
  // Answered once and then left open, so at the stop it is a kept connection with nothing under
  // way.
  RawClient idle(port);
  idle.send(get("/hello.asp?name=idle"));
  EXPECT_EQ(idle.read().status, 200);
  const auto busy = start_busy_page(500);

  server->stop();
  EXPECT_TRUE(idle.closed_by_server(3s));
  const Reply answered = busy->read();
  EXPECT_EQ(answered.status, 200);
  EXPECT_EQ(answered.body, "done");
  // The page began before the stop, but its answer must already tell the client that the
  // connection ends.
  EXPECT_NE(answered.head.find("Connection: close"), std::string::npos) << answered.head;
  runner.join();  // run() returns once the last connection has closed
  // Read after the join, when run() has returned and no page should be left counted.
  EXPECT_EQ(server->pages_running(), 0u);
}

TEST_F(StopTimeoutTest, APageThatOutlivesTheStopTimeoutIsStoppedAndAnswered500) {
  // 4 s lies between the stop timeout of 200 ms and the script limit of 5 s, so the stop alone can
  // be what ends the page.
  const auto busy = start_busy_page(4000);  // within its time limit, past the stop timeout
  server->stop();
  const Reply stopped = busy->read();
  EXPECT_EQ(stopped.status, 500);
  // The text tells this 500 from the one for a page that ran too long.
  EXPECT_NE(stopped.body.find("The server is stopping"), std::string::npos) << stopped.body;
  runner.join();
  EXPECT_EQ(server->pages_running(), 0u);
}

// While a page runs, the server reads what its client does next; each order of events leaves the
// connection as it would have been had the client waited for the answer.
class KeptConnectionTest : public ServerTest {
 protected:
  void adjust(ServerSettings& s) override {
    s.page.script_timeout = 5s;
    // Set apart from the short waits in the tests, so that a prompt close can be told from one
    // that came when the idle time ran out.
    s.keep_alive_timeout = 1s;
    site.write("busy.asp", "<%@ LANGUAGE=\"JScript\" %><% var t = new Date().getTime(); "
                           "while (new Date().getTime() - t < 200) {} %>done");
  }
};

TEST_F(KeptConnectionTest, WhatTheClientDoesWhileItsPageRunsIsTakenUpAfterTheAnswer) {
  {  // the next request comes while the page runs
    RawClient c(port);
    c.send(get("/busy.asp"));
    // The page runs 200 ms, so after 50 ms the request has been taken and the answer is still to
    // come.
    std::this_thread::sleep_for(50ms);
    c.send(get("/hello.asp?name=next"));
    const Reply first = c.read();
    EXPECT_EQ(first.body, "done");
    EXPECT_EQ(first.head.find("Connection: close"), std::string::npos) << first.head;
    EXPECT_EQ(c.read().body, "Hello next, GET");
  }
  {  // the client stops sending while the page runs: it still gets its answer, then the close
    RawClient c(port);
    c.send(get("/busy.asp"));
    std::this_thread::sleep_for(50ms);
    // The server then reads an end of input on this connection while it still owes an answer, and
    // must not treat the client as gone.
    c.shut_writing();
    EXPECT_EQ(c.read().body, "done");
    EXPECT_TRUE(c.closed_by_server(2s));
  }
  {  // the client asks for the close: it comes right after the answer, not after the idle time
    RawClient c(port);
    c.send(get("/hello.asp?name=last", "Connection: close\r\n"));
    const Reply r = c.read();
    EXPECT_EQ(r.body, "Hello last, GET");
    EXPECT_NE(r.head.find("Connection: close"), std::string::npos) << r.head;
    // A fifth of the idle time of 1 s, so running out of idle time cannot pass for the close that
    // was asked for.
    EXPECT_TRUE(c.closed_by_server(200ms));
  }
  {  // an HTTP/1.0 client that asks for no keep-alive is closed as promptly
    RawClient c(port);
    c.send("GET /hello.asp?name=old HTTP/1.0\r\n\r\n");
    EXPECT_EQ(c.read().body, "Hello old, GET");
    EXPECT_TRUE(c.closed_by_server(200ms));
  }
}

TEST_F(KeptConnectionTest, AnIdleConnectionIsClosedItsIdleTimeAfterThePageAnswered) {
  RawClient c(port);
  c.send(get("/hello.asp?name=idle"));
  EXPECT_EQ(c.read().body, "Hello idle, GET");
  // The idle time is 1 s, so 700 ms after the answer the connection must still be open; the next
  // wait reaches past the second.
  EXPECT_FALSE(c.closed_by_server(700ms)) << "closed before its idle time";
  EXPECT_TRUE(c.closed_by_server(2s));
  // A connection answered while the server stops is closed at once.
  RawClient d(port);
  d.send(get("/hello.asp?name=stop"));
  EXPECT_EQ(d.read().body, "Hello stop, GET");
  server->stop();
  // Half the idle time, so a close within it must come from the stop.
  EXPECT_TRUE(d.closed_by_server(500ms)) << "left for its idle time";
}

class AccessLogTest : public ServerTest {
 protected:
  void adjust(ServerSettings& s) override {
    // Beside the root, so the log is not part of the site it records. The path is set here because
    // the site exists by now and the server does not.
    log_file = site.root().parent_path() / "access.log";
    s.access_log = std::make_shared<AccessLog>(log_file.string());
  }
  std::filesystem::path log_file;
};

TEST_F(AccessLogTest, EachAnswerHasALineInTheCombinedFormat) {
  {
    RawClient c(port);
    // The quotes and the tab in the agent would spoil a line whose fields are set off by quotes;
    // the log must write them as \" and \x09.
    c.send(get("/static.html?x=1", "Referer: http://example.org/a\r\nUser-Agent: agent \"7\"\tx\r\n"));
    EXPECT_EQ(c.read().status, 200);
    c.send(get("/missing.asp"));
    EXPECT_EQ(c.read().status, 404);
  }
  {
    RawClient c(port);
    // Refused for its bare LF line ends, so no request line was accepted and the log shows a dash
    // in its place.
    c.send("GET /hello.asp HTTP/1.1\nHost: x\n\n");
    EXPECT_EQ(c.read().status, 400);
  }
  // With the server stopped and its thread joined, the answers have been given and their lines can
  // be counted.
  server->stop();
  runner.join();
  std::ifstream in(log_file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) {
    const std::size_t open = line.find(" - - [");
    ASSERT_NE(open, std::string::npos) << line;
    // The opening " - - [" is 6 characters and the time 20, so the zone starts at offset 26 from
    // there.
    EXPECT_EQ(line.substr(open + 6 + 20, 8), " +0000] ") << line;  // 22/Dec/2026:07:11:37 +0000
  }
  // Drops the client and the time, which vary, so the rest of the line can be compared exactly.
  auto after_time = [](const std::string& line) { return line.substr(line.find("] ") + 2); };
  EXPECT_TRUE(lines[0].starts_with("127.0.0.1 - - [")) << lines[0];
  EXPECT_EQ(after_time(lines[0]), R"("GET /static.html?x=1 HTTP/1.1" 200 12 "http://example.org/a" "agent \"7\"\x09x")");
  // The size is taken from the same function that builds the page, so a change of its wording does
  // not break this test.
  EXPECT_EQ(after_time(lines[1]),
            "\"GET /missing.asp HTTP/1.1\" 404 " + std::to_string(error_page(404, "Nothing is here.").size()) + " \"-\" \"-\"");
  // The first 8 characters cover the dash and the status; the size of this refusal is left open.
  EXPECT_EQ(after_time(lines[2]).substr(0, 8), R"("-" 400 )") << lines[2];
}

TEST_F(ServerTest, ServerVariablesDescribeTheRequestAsTheClassicHostDid) {
  // Writes one name=value line for each variable, then two tests on the joined header texts, which
  // give "TrueTrue" at the end. The page sits in a folder so that the path variables have more
  // than a file name to show.
  site.write("vars/sv.asp",
             "<% For Each n In Array(\"SCRIPT_NAME\", \"PATH_INFO\", \"URL\", \"PATH_TRANSLATED\", \"QUERY_STRING\", "
             "\"REQUEST_METHOD\", \"REMOTE_ADDR\", \"REMOTE_HOST\", \"SERVER_NAME\", \"SERVER_PORT\", \"SERVER_PROTOCOL\", "
             "\"SERVER_SOFTWARE\", \"HTTPS\", \"HTTP_X_CUSTOM\", \"HTTP_HOST\", \"CONTENT_LENGTH\", \"CONTENT_TYPE\", "
             "\"LOCAL_ADDR\", \"APPL_PHYSICAL_PATH\", \"APPL_MD_PATH\", \"HTTP_VERSION\", \"LOGON_USER\", \"AUTH_TYPE\")\n"
             "Response.Write n & \"=\" & Request.ServerVariables(n) & vbLf\nNext\n"
             "Response.Write InStr(Request.ServerVariables(\"ALL_HTTP\"), \"HTTP_X_CUSTOM:two, three\" & vbCrLf) > 0\n"
             "Response.Write InStr(Request.ServerVariables(\"ALL_RAW\"), \"X-Custom: two, three\" & vbCrLf) > 0 %>");
  const std::string p = std::to_string(port);
  const std::string root = site.root().string();
  RawClient c(port);
  // The field comes twice in different case and must be joined as "two, three", with the first
  // spelling kept in ALL_RAW. The %20 must stay undecoded in QUERY_STRING.
  c.send("POST /vars/sv.asp?x=1&y=%20 HTTP/1.1\r\nHost: 127.0.0.1:" + p +
         "\r\nX-Custom: two\r\nx-custom: three\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n\r\nabc");
  const Reply r = c.read();
  // The whole body is compared, so adding a variable to the page means adding its line here at the
  // same place.
  EXPECT_EQ(r.body, "SCRIPT_NAME=/vars/sv.asp\nPATH_INFO=/vars/sv.asp\nURL=/vars/sv.asp\nPATH_TRANSLATED=" + root +
                        "/vars/sv.asp\nQUERY_STRING=x=1&y=%20\nREQUEST_METHOD=POST\nREMOTE_ADDR=127.0.0.1\n"
                        "REMOTE_HOST=127.0.0.1\nSERVER_NAME=127.0.0.1\nSERVER_PORT=" + p +
                        "\nSERVER_PROTOCOL=HTTP/1.1\nSERVER_SOFTWARE=Tavrelle/3.02\nHTTPS=off\nHTTP_X_CUSTOM=two, three\n"
                        "HTTP_HOST=127.0.0.1:" + p + "\nCONTENT_LENGTH=3\nCONTENT_TYPE=text/plain\nLOCAL_ADDR=127.0.0.1\n"
                        "APPL_PHYSICAL_PATH=" + root + "/\nAPPL_MD_PATH=/LM/TAVRELLE/1/ROOT\nHTTP_VERSION=HTTP/1.1\n"
                        "LOGON_USER=\nAUTH_TYPE=\nTrueTrue");
}

// Pages that flush: what they flush leaves while they run.
class StreamingTest : public ServerTest {
 protected:
  // Above the 8 s the pages may wait, so the script limit does not end them first.
  void adjust(ServerSettings& s) override { s.page.script_timeout = 10s; }
};

TEST_F(StreamingTest, WhatAPageFlushesReachesTheClientWhileThePageRuns) {
  // The page flushes, then waits up to 8 s for its client to go: the client can only read the first
  // part in time if it left at the Flush.
  for (const char* page :
       {"<% Response.Write \"first\" : Response.Flush\nt = Timer\nDo While Response.IsClientConnected And Timer - t < 8 : Loop %>",
        "<%@ LANGUAGE=\"JScript\" %><% Response.Buffer = false; Response.Write(\"first\"); var t = new Date().getTime();\n"
        "while (Response.IsClientConnected && new Date().getTime() - t < 8000) {} %>"}) {
    SCOPED_TRACE(page);
    // Both pages use the same file name, so the second pass also relies on an edited page being
    // compiled again.
    site.write("waits.asp", page);
    RawClient c(port);
    const auto started = std::chrono::steady_clock::now();
    c.send(get("/waits.asp"));
    // Half the page's 8 s wait: a server that held the output until the page ended could not
    // deliver it in time.
    const std::string first = c.read_until("first\r\n", 4s);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
    EXPECT_NE(first.find("HTTP/1.1 200 OK\r\n"), std::string::npos) << first;
    EXPECT_NE(first.find("Transfer-Encoding: chunked\r\n"), std::string::npos) << first;
    // The length of the whole is unknown when the head leaves, so it must not be stated.
    EXPECT_EQ(first.find("Content-Length"), std::string::npos) << first;
    // The 5 is the size of "first" in hex, and nothing may follow it while the page is still
    // waiting.
    EXPECT_TRUE(first.ends_with("\r\n\r\n5\r\nfirst\r\n")) << first;
    // Without this the page would spin on for the rest of its 8 s and hold its worker.
    c.close();  // the page sees its client gone and ends
  }
  expect_still_serving();
}

TEST_F(StreamingTest, AFlushedAnswerIsChunkedForHttp11AndClosesTheConnectionForHttp10) {
  // Flushes "ab", clears "dropped", then flushes "c". Setting the status after the head has left
  // raises an error, whose number the page prints; Response.End sends what is waiting and keeps
  // "never" from being written.
  site.write("parts.asp",
             "<% Response.AddHeader \"X-Part\", \"1\" : Response.Write \"ab\" : Response.Flush : Response.Write \"dropped\" : "
             "Response.Clear : Response.Write \"c\" : Response.Flush\nOn Error Resume Next\nResponse.Status = \"404 Not Found\"\n"
             "Response.Write \"[\" & Hex(Err.Number) & \"]\"\nOn Error GoTo 0\nResponse.Write \"end\" : Response.End\nResponse.Write \"never\" %>");
  site.write("fails.asp", "<% Response.Write \"ok\" : Response.Flush\nx = 1 / 0 %>");
  RawClient c(port);
  c.send(get("/parts.asp"));
  const std::string chunked = c.read_until("0\r\n\r\n");
  EXPECT_NE(chunked.find("X-Part: 1\r\n"), std::string::npos) << chunked;
  // Each flush makes one chunk. The last is "[80004005]end", 13 bytes, which is d in hex.
  EXPECT_TRUE(chunked.ends_with("\r\n\r\n2\r\nab\r\n1\r\nc\r\nd\r\n[80004005]end\r\n0\r\n\r\n")) << chunked;
  // The connection is kept; a page that fails after its Flush ends its answer with the error report.
  c.send(get("/fails.asp"));
  const std::string failed = c.read_until("0\r\n\r\n");
  // The 200 went out with the flush and cannot be taken back, so the failure shows only in the
  // body.
  EXPECT_NE(failed.find("HTTP/1.1 200 OK"), std::string::npos) << failed;
  EXPECT_NE(failed.find("2\r\nok\r\n"), std::string::npos) << failed;
  EXPECT_NE(failed.find("800a000b"), std::string::npos) << failed;
  // Answered correctly only if the failed page still closed its chunks properly; otherwise this
  // reply would be out of step.
  c.send(get("/hello.asp?name=kept"));
  EXPECT_EQ(c.read().body, "Hello kept, GET");

  RawClient old(port);
  // HTTP/1.0 has no chunks, so without a length the close is what marks the end of the body. It
  // must come even though the client asked to keep the connection.
  old.send("GET /parts.asp HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
  // With no Content-Length in the head, read() collects up to the close, so the body is the three
  // parts joined without chunk sizes.
  const Reply r = old.read();
  EXPECT_TRUE(r.closed);
  EXPECT_EQ(r.body, "abc[80004005]end");
  EXPECT_NE(r.head.find("Connection: close"), std::string::npos) << r.head;
  EXPECT_EQ(r.head.find("Transfer-Encoding"), std::string::npos) << r.head;

  RawClient head(port);
  head.send("HEAD /parts.asp HTTP/1.1\r\nHost: x\r\n\r\n");
  // Stops at the blank line. Anything wrongly sent as a body would stay in front of the next
  // answer and spoil the read that follows.
  const std::string head_only = head.read_until("\r\n\r\n");
  EXPECT_NE(head_only.find("X-Part: 1"), std::string::npos) << head_only;
  head.send(get("/hello.asp?name=after"));
  EXPECT_EQ(head.read().body, "Hello after, GET") << "a HEAD answer carries no chunks";
}

}  // namespace
}  // namespace tavrelle::http
