// A small site written as classic page authors write them (classic_site/: a login kept in Session,
// a guestbook in a text file, request fields, paging, a class-based basket, error handling, and a
// JScript twin of the login), served on a free loopback port and walked as a browser would, with
// its session cookie.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "host/cli/page_languages.h"
#include "host/http/http_server.h"
#include "host/pages/site_state.h"
#include "host/state/memory_store.h"
#include "test_site.h"

namespace tavrelle::http {
namespace {

using namespace std::chrono_literals;
using testing_support::TestSite;

struct Answer {
  int status = 0;
  std::string location;
  std::string body;
};

class ClassicSiteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy(TAVRELLE_CLASSIC_SITE, site.root(), std::filesystem::copy_options::recursive);
    ServerSettings s;
    s.root = site.root();
    s.languages = host::cli::make_page_languages();
    s.port = 0;
    s.threads = 2;
    s.objects.registry_path = (site.root().parent_path() / "no-registry.reg").string();
    pages::SiteStateOptions o;
    o.root = site.root();
    o.languages = s.languages;
    o.store = state::make_memory_store();
    s.site = std::make_shared<pages::SiteState>(std::move(o));
    server = std::make_unique<WebServer>(s);
    std::string error;
    ASSERT_TRUE(server->bind(error)) << error;
    runner = std::thread([this] { server->run(); });
  }
  void TearDown() override {
    server->stop();
    if (runner.joinable()) runner.join();
  }

  // One request on a connection of its own, sending the session cookie kept so far and keeping the
  // one the answer sets. `form` makes it a POST.
  Answer request(const std::string& path, const std::string& form = "") {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(server->port()));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    std::string out = (form.empty() ? "GET " : "POST ") + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
    if (!cookie.empty()) out += "Cookie: " + cookie + "\r\n";
    if (!form.empty())
      out += "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(form.size()) + "\r\n";
    out += "\r\n" + form;
    ::send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    std::string in;
    char buffer[4096];
    for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) in.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);

    Answer r;
    const std::size_t head_end = in.find("\r\n\r\n");
    if (head_end == std::string::npos) {
      ADD_FAILURE() << "no answer to " << path << ": " << in;
      return r;
    }
    r.status = std::atoi(in.c_str() + 9);
    r.body = in.substr(head_end + 4);
    std::istringstream head(in.substr(0, head_end));
    for (std::string line; std::getline(head, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.starts_with("Location: ")) r.location = line.substr(10);
      if (line.starts_with("Set-Cookie: TavrelleSession=")) cookie = line.substr(12, line.find(';') - 12);
    }
    return r;
  }

  static bool has(const Answer& a, const std::string& text) { return a.body.find(text) != std::string::npos; }

  TestSite site;
  std::unique_ptr<WebServer> server;
  std::thread runner;
  std::string cookie;
};

TEST_F(ClassicSiteTest, LoginKeepsTheUserInTheSessionUntilLogoutAbandonsIt) {
  // The include that opens with Option Explicit follows the page's directive line.
  Answer a = request("/login.asp");
  EXPECT_EQ(a.status, 200) << a.body;
  EXPECT_TRUE(has(a, "<title>Corner Shop - Login</title>")) << a.body;
  EXPECT_FALSE(has(a, "class=\"err\"")) << a.body;

  a = request("/login.asp", "user=+a%3Cb+&pass=no");
  EXPECT_TRUE(has(a, "<p class=\"err\">Wrong password for a&lt;b.</p>")) << a.body;
  EXPECT_TRUE(has(a, "value=\"a&lt;b\"")) << a.body;
  EXPECT_TRUE(has(request("/login.asp", "user=&pass=secret"), "Please enter a name."));

  a = request("/login.asp", "user=ann&pass=secret");
  EXPECT_EQ(a.status, 302);
  EXPECT_EQ(a.location, "welcome.asp");
  EXPECT_TRUE(has(request("/welcome.asp"), "<p>Welcome, ann! Logins: 1</p>"));
  request("/login.asp", "user=ann&pass=secret");
  EXPECT_TRUE(has(request("/welcome.asp"), "Logins: 2"));

  EXPECT_EQ(request("/logout.asp").location, "login.asp?bye=1");
  a = request("/welcome.asp");
  EXPECT_EQ(a.status, 302);
  EXPECT_EQ(a.location, "login.asp");
}

TEST_F(ClassicSiteTest, TheJScriptLoginKeepsTheSameSession) {
  EXPECT_TRUE(has(request("/login_js.asp"), "<input name=\"user\" value=\"\">"));
  EXPECT_TRUE(has(request("/login_js.asp", "user=%3Cjo%3E&pass=no"), "Wrong password for &lt;jo&gt;."));
  const Answer a = request("/login_js.asp", "user=jo&pass=secret");
  EXPECT_EQ(a.status, 302);
  EXPECT_EQ(a.location, "welcome.asp");
  EXPECT_TRUE(has(request("/welcome.asp"), "Welcome, jo!"));
}

TEST_F(ClassicSiteTest, TheGuestbookAppendsLinesToItsFileAndReadsThemBack) {
  EXPECT_TRUE(has(request("/guestbook.asp"), "<p>0 entries</p>"));
  request("/guestbook.asp", "name=Zo%C3%AB+%3Cz%3E&text=Hi%7Cthere%0D%0Asecond+line");
  const Answer a = request("/guestbook.asp", "name=Bob&text=Nice");
  EXPECT_TRUE(has(a, "<p>2 entries</p>")) << a.body;
  EXPECT_TRUE(has(a, "<li><b>Zo\xC3\xAB &lt;z&gt;</b> (")) << a.body;
  EXPECT_TRUE(has(a, "): Hi/there second line</li>")) << a.body;
  std::ifstream file(site.root() / "data/guestbook.txt", std::ios::binary);
  const std::string text{std::istreambuf_iterator<char>(file), {}};
  // Two lines, CRLF, each ending in the long date ("Tuesday, December 22, 2026").
  ASSERT_EQ(text.find("Zo\xC3\xAB <z>|Hi/there second line|"), 0u) << text;
  const std::size_t first_end = text.find("\r\n");
  EXPECT_EQ(text.substr(first_end + 2, 9), "Bob|Nice|");
  EXPECT_TRUE(text.ends_with("\r\n"));
  const std::string date = text.substr(first_end + 11, text.size() - first_end - 13);
  EXPECT_TRUE(has(a, "<li><b>Bob</b> (" + date + "): Nice</li>")) << date;
  EXPECT_NE(date.find(", 20"), std::string::npos) << date;
}

TEST_F(ClassicSiteTest, FieldsAreListedWithForEach) {
  const Answer a = request("/fields.asp?a=1&tag=x&tag=y&b=%3Cb%3E", "f=hello&g=");
  EXPECT_TRUE(has(a, "a=1 (1)\r\ntag=x, y (2)\r\nb=&lt;b&gt; (1)\r\n<h2>Form</h2>\r\nf=hello\r\ng=\r\ntag:x\r\ntag:y\r\n"))
      << a.body;
  EXPECT_TRUE(has(a, "method=POST\r\nscript=/fields.asp\r\nqs=a=1&tag=x&tag=y&b=%3Cb%3E\r\nmany server variables"))
      << a.body;
}

TEST_F(ClassicSiteTest, PagingReadsAnAbsentPageAsZeroAndClampsTheRest) {
  struct Case {
    const char* query;
    const char* want;
  } cases[] = {
      {"", "<li>Item 1</li>\r\n<li>Item 2</li>\r\n<li>Item 3</li>\r\npage 1 of 4\r\nhalf 2 -4\r\nempty True True\r\nraw 0 Integer"},
      {"?page=4", "<li>Item 10</li>\r\npage 4 of 4\r\nhalf 2 -4\r\nempty False False\r\nraw 4 Integer"},
      {"?page=9", "<li>Item 10</li>\r\npage 4 of 4"},
      {"?page=2", "<li>Item 4</li>\r\n<li>Item 5</li>\r\n<li>Item 6</li>\r\npage 2 of 4"},
  };
  for (const Case& c : cases) {
    const Answer a = request(std::string("/paging.asp") + c.query);
    EXPECT_EQ(a.status, 200) << c.query << ": " << a.body;
    EXPECT_TRUE(has(a, c.want)) << c.query << ": " << a.body;
  }
}

TEST_F(ClassicSiteTest, TheBasketClassKeepsItsItemsAsTextInTheSession) {
  struct Step {
    const char* query;
    const char* want;
  } steps[] = {
      {"action=add&sku=apple&qty=2", "<p>basket=apple=2</p>\n<p>count=1 apples=2</p>"},
      {"action=add&sku=pear&qty=1", "<p>basket=apple=2;pear=1</p>\n<p>count=2 apples=2</p>"},
      {"action=ADD&sku=apple&qty=1", "<p>basket=apple=3;pear=1</p>\n<p>count=2 apples=3</p>"},
      {"action=remove&sku=pear", "<p>basket=apple=3</p>"},
      {"", "<p>basket=apple=3</p>\n<p>count=1 apples=3</p>"},
      {"action=empty", "<p>basket=</p>\n<p>count=0 apples=0</p>"},
  };
  for (const Step& s : steps) {
    const Answer a = request(std::string("/basket.asp?") + s.query);
    EXPECT_TRUE(has(a, s.want)) << s.query << ": " << a.body;
  }
}

TEST_F(ClassicSiteTest, ErrorsAreCaughtReadAndCleared) {
  const Answer a = request("/errors.asp");
  EXPECT_EQ(a.status, 200);
  EXPECT_TRUE(has(a,
                  "div: 11 Division by zero\r\ncleared: 0\r\nopen: 53 File not found\r\ncint: 13 Type mismatch\r\n"
                  "raise: 1000 Shop Custom failure\r\nafter: 0\r\n"))
      << a.body;
}

}  // namespace
}  // namespace tavrelle::http
