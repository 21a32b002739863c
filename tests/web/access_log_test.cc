// Log lines: the combined format of the access log, and the escapes that keep request text from
// breaking or forging a line.
#include "host/http/access_log.h"

#include <gtest/gtest.h>

namespace tavrelle::http {
namespace {

using namespace std::chrono;

TEST(AccessLog, ALineInTheCombinedFormat) {
  AccessRecord r;
  r.client = "203.0.113.9";
  r.time = sys_days{2026y / December / 22} + 7h + 11min + 37s + 450ms;
  r.method = "GET";
  r.target = "/a.asp?x=1";
  r.protocol = "HTTP/1.1";
  r.status = 200;
  r.body_bytes = 1432;
  r.referer = "http://example.org/";
  r.user_agent = "curl/7.88.1";
  std::string line;
  append_access_line(line, r);
  EXPECT_EQ(line,
            R"(203.0.113.9 - - [22/Dec/2026:07:11:37 +0000] "GET /a.asp?x=1 HTTP/1.1" 200 1432 "http://example.org/" "curl/7.88.1")");

  // What the page added (Response.AppendToLog), quoted as the other fields are.
  r.page_note = "user=\"ada\"";
  line.clear();
  append_access_line(line, r);
  EXPECT_TRUE(line.ends_with(R"( "curl/7.88.1" "user=\"ada\"")")) << line;

  // Nothing sent: "-" for the body, the fields and a request line never read.
  AccessRecord refused;
  refused.client = "192.0.2.1";
  refused.time = sys_days{2027y / January / 1};
  refused.status = 400;
  line.clear();
  append_access_line(line, refused);
  EXPECT_EQ(line, R"(192.0.2.1 - - [01/Jan/2027:00:00:00 +0000] "-" 400 - "-" "-")");
}

TEST(AccessLog, ControlCharactersQuotesAndBackslashesAreEscaped) {
  const struct {
    const char* text;
    bool quoted;
    const char* escaped;
  } cases[] = {
      {"line\nforged", false, "line\\x0aforged"},
      {"cr\rtab\tdel\x7f", false, "cr\\x0dtab\\x09del\\x7f"},
      {"a \"quote\" and \\", false, "a \"quote\" and \\"},  // outside quotes they are harmless
      {"a \"quote\" and \\", true, "a \\\"quote\\\" and \\\\"},
      {"caf\xC3\xA9", true, "caf\xC3\xA9"},  // UTF-8 stays readable
  };
  for (const auto& c : cases) {
    std::string out;
    append_log_text(out, c.text, c.quoted);
    EXPECT_EQ(out, c.escaped) << c.text;
  }
  EXPECT_EQ(escape_log_line("page.asp:1: error\r\nforged"), "page.asp:1: error\\x0d\\x0aforged");
}

}  // namespace
}  // namespace tavrelle::http
