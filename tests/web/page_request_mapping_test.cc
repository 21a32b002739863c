// What a page sees of its request, made from raw request bytes without a socket: server variables,
// the form and query fields, and the client behind a trusted balancer.
#include "host/http/page_request_mapping.h"

#include <gtest/gtest.h>

#include "host/http/request_reader.h"
#include "platform/automation/error.h"

namespace tavrelle::http {
namespace {

// Reads `raw` as the server would, from `peer` on the server's 127.0.0.1:8080.
HttpRequest parse(const std::string& raw, const std::string& peer = "192.0.2.7") {
  HttpRequest r;
  RequestReader reader;
  reader.begin(r, 16384);
  std::size_t used = 0;
  RequestReader::Step step = reader.feed(raw, used);
  EXPECT_EQ(step, RequestReader::Step::HeadDone) << raw;
  if (reader.has_body()) {
    EXPECT_TRUE(reader.limit_body(1 << 20));
    std::size_t body_used = 0;
    step = reader.feed(std::string_view(raw).substr(used), body_used);
    EXPECT_EQ(step, RequestReader::Step::Done) << raw;
  }
  r.peer = {peer, 50123};
  r.local = {"127.0.0.1", 8080};
  return r;
}

const PageTarget kPage{"/srv/site", "/srv/site/dir/p.asp", "/dir/p.asp"};

std::string variable(const host::PageRequest& r, const char16_t* name) {
  for (const auto& [n, v] : r.server_variables.fields())
    if (n == name) return utf8(v);
  return "(none)";
}

TEST(PageRequestMapping, ServerVariablesComeFromTheRequestLineFieldsAndEnds) {
  const HttpRequest request = parse(
      "GET /dir/p.asp?a=1&b=%C3%A9 HTTP/1.1\r\nHost: example.org:8080\r\nUser-Agent: Agent/1\r\n"
      "X-Many: one\r\nCookie: a=1\r\nx-many: two\r\nCookie: b=2\r\n\r\n");
  const host::PageRequest r = map_page_request(request, kPage, client_origin(request, {}));
  const struct {
    const char16_t* name;
    const char* value;
  } expected[] = {
      {u"REQUEST_METHOD", "GET"},
      {u"SCRIPT_NAME", "/dir/p.asp"},
      {u"PATH_INFO", "/dir/p.asp"},
      {u"URL", "/dir/p.asp"},
      {u"PATH_TRANSLATED", "/srv/site/dir/p.asp"},
      {u"QUERY_STRING", "a=1&b=%C3%A9"},  // as sent
      {u"SERVER_NAME", "example.org"},     // the Host without its port
      {u"SERVER_PORT", "8080"},
      {u"SERVER_PROTOCOL", "HTTP/1.1"},
      {u"REMOTE_ADDR", "192.0.2.7"},
      {u"REMOTE_HOST", "192.0.2.7"},
      {u"REMOTE_PORT", "50123"},
      {u"LOCAL_ADDR", "127.0.0.1"},
      {u"HTTPS", "off"},
      {u"APPL_PHYSICAL_PATH", "/srv/site/"},
      {u"CONTENT_LENGTH", "0"},
      {u"CONTENT_TYPE", "(none)"},  // only when sent
      {u"HTTP_HOST", "example.org:8080"},
      {u"HTTP_USER_AGENT", "Agent/1"},
      {u"HTTP_X_MANY", "one, two"},  // one variable for a name sent twice, in any case
      {u"HTTP_COOKIE", "a=1; b=2"},  // cookies are joined as a browser joins them
  };
  for (const auto& e : expected) EXPECT_EQ(variable(r, e.name), e.value) << utf8(e.name);
  // The fields follow the server's own variables, in the order they came.
  std::vector<std::string> fields;
  for (const auto& [n, v] : r.server_variables.fields())
    if (n.starts_with(u"HTTP_")) fields.push_back(utf8(n));
  EXPECT_EQ(fields, (std::vector<std::string>{"HTTP_HOST", "HTTP_USER_AGENT", "HTTP_X_MANY", "HTTP_COOKIE"}));

  ASSERT_EQ(r.query.size(), 2u);
  EXPECT_EQ(r.query[1].first, u"b");
  EXPECT_EQ(r.query[1].second, u"é");
  EXPECT_TRUE(r.form.empty());
}

TEST(PageRequestMapping, TheServerNameFallsBackToTheLocalAddress) {
  const struct {
    const char* host_field;
    const char* server_name;
  } cases[] = {
      {"Host: [::1]:8080\r\n", "[::1]"},
      {"Host: plain\r\n", "plain"},
      {"", "127.0.0.1"},  // an HTTP/1.0 client may send none
  };
  for (const auto& c : cases) {
    const HttpRequest request = parse(std::string("GET /p.asp HTTP/1.0\r\n") + c.host_field + "\r\n");
    EXPECT_EQ(variable(map_page_request(request, kPage, client_origin(request, {})), u"SERVER_NAME"), c.server_name)
        << c.host_field;
  }
}

TEST(PageRequestMapping, TheFormIsReadFromUrlEncodedPostsOnly) {
  const struct {
    const char* name;
    std::string raw;
    std::size_t form_fields;
    const char* content_length;
  } cases[] = {
      {"a url-encoded POST with a charset",
       "POST /p.asp HTTP/1.1\r\nHost: x\r\nContent-Type: Application/X-WWW-Form-Urlencoded; charset=utf-8\r\n"
       "Content-Length: 12\r\n\r\na=1&b=x+y%21",
       2, "12"},
      {"a chunked url-encoded POST",
       "POST /p.asp HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
       "Transfer-Encoding: chunked\r\n\r\n3\r\na=1\r\n0\r\n\r\n",
       1, "3"},
      {"a text POST", "POST /p.asp HTTP/1.1\r\nHost: x\r\nContent-Type: text/plain\r\nContent-Length: 3\r\n\r\na=1", 0, "3"},
      {"a GET with a body",
       "GET /p.asp HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=1",
       0, "3"},
  };
  for (const auto& c : cases) {
    const HttpRequest request = parse(c.raw);
    const host::PageRequest r = map_page_request(request, kPage, client_origin(request, {}));
    EXPECT_EQ(r.form.size(), c.form_fields) << c.name;
    EXPECT_EQ(variable(r, u"CONTENT_LENGTH"), c.content_length) << c.name;
  }
  const HttpRequest posted = parse(std::string(std::begin(cases)->raw));
  const host::PageRequest r = map_page_request(posted, kPage, client_origin(posted, {}));
  EXPECT_EQ(r.form[1].second, u"x y!");
}

TEST(PageRequestMapping, TheClientBehindATrustedProxyComesFromItsForwardedFields) {
  TrustedProxies trusted;
  ASSERT_TRUE(trusted.add("127.0.0.1"));
  ASSERT_TRUE(trusted.add("10.0.0.3"));
  ASSERT_TRUE(trusted.add("::1"));
  EXPECT_FALSE(trusted.add("localhost"));
  EXPECT_FALSE(trusted.add("10.0.0.0/8"));
  const struct {
    const char* name;
    const char* peer;
    const char* fields;
    const char* remote_addr;
    const char* https;
  } cases[] = {
      {"an untrusted peer's fields are ignored", "192.0.2.7",
       "X-Forwarded-For: 203.0.113.9\r\nX-Forwarded-Proto: https\r\n", "192.0.2.7", "off"},
      {"a trusted peer", "127.0.0.1", "X-Forwarded-For: 203.0.113.9\r\nX-Forwarded-Proto: https\r\n", "203.0.113.9", "on"},
      {"the scheme compares case-blind", "127.0.0.1", "X-Forwarded-Proto: HTTPS\r\n", "127.0.0.1", "on"},
      {"plain http", "127.0.0.1", "X-Forwarded-Proto: http\r\n", "127.0.0.1", "off"},
      {"the nearest proxy's scheme counts", "127.0.0.1", "X-Forwarded-Proto: http, https\r\n", "127.0.0.1", "on"},
      {"the client forges the start of the list", "127.0.0.1", "X-Forwarded-For: 6.6.6.6, 203.0.113.9\r\n",
       "203.0.113.9", "off"},
      {"a chain of trusted proxies", "127.0.0.1", "X-Forwarded-For: 203.0.113.9, 10.0.0.3\r\n", "203.0.113.9", "off"},
      {"entries across two fields", "127.0.0.1", "X-Forwarded-For: 6.6.6.6\r\nX-Forwarded-For: 198.51.100.4\r\n",
       "198.51.100.4", "off"},
      {"an IPv6 client", "127.0.0.1", "X-Forwarded-For: 2001:db8::1\r\n", "2001:db8::1", "off"},
      {"a malformed entry ends the walk", "127.0.0.1", "X-Forwarded-For: 203.0.113.9, nonsense\r\n", "127.0.0.1", "off"},
      {"an IPv4 peer on an IPv6 socket", "::ffff:127.0.0.1", "X-Forwarded-For: 203.0.113.9\r\n", "203.0.113.9", "off"},
      {"an IPv6 proxy", "::1", "X-Forwarded-For: 203.0.113.9\r\n", "203.0.113.9", "off"},
      {"no forwarded fields", "127.0.0.1", "", "127.0.0.1", "off"},
  };
  for (const auto& c : cases) {
    const HttpRequest request = parse(std::string("GET /p.asp HTTP/1.1\r\nHost: x\r\n") + c.fields + "\r\n", c.peer);
    const host::PageRequest r = map_page_request(request, kPage, client_origin(request, trusted));
    EXPECT_EQ(variable(r, u"REMOTE_ADDR"), c.remote_addr) << c.name;
    EXPECT_EQ(variable(r, u"HTTPS"), c.https) << c.name;
  }
}

}  // namespace
}  // namespace tavrelle::http
