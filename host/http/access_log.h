#pragma once
// The server's logs. Every line the server writes has its control characters escaped, so that text
// from a request (a page's error message repeating a posted value, a forged User-Agent) can never
// start a line of its own. The access log has a line per answered request in the combined format:
//
//   203.0.113.9 - - [22/Dec/2026:07:11:37 +0000] "GET /a.asp?x=1 HTTP/1.1" 200 1432 "-" "curl/7.88.1"
//
// (the client, the time the request came in UTC, the request line, the status, the body bytes sent
// or "-", the Referer and User-Agent fields or "-"), and after them, quoted, what the page added with
// Response.AppendToLog when it added something.
#include <chrono>
#include <memory>
#include <string>
#include <string_view>

namespace tavrelle::http {

// Appends `text` with control characters (below 0x20, and 0x7F) written as \xHH; with `quoted`,
// also '"' and '\' as \" and \\, for a field between quotes.
void append_log_text(std::string& out, std::string_view text, bool quoted = false);
std::string escape_log_line(std::string_view text);

struct AccessRecord {
  std::string_view client;
  std::chrono::system_clock::time_point time;
  std::string_view method, target, protocol;  // an empty method: no request line was read
  int status = 0;
  std::size_t body_bytes = 0;
  std::string_view referer, user_agent;  // empty: not sent
  std::string_view page_note;            // Response.AppendToLog's text; empty: none
};

// Appends the line for `r`, without its line end.
void append_access_line(std::string& out, const AccessRecord& r);

class AccessLog {
 public:
  // "-" is standard output; any other text a file, appended to. Throws std::system_error when the
  // file cannot be opened.
  explicit AccessLog(const std::string& target);
  ~AccessLog();
  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  // Writes one line (the line end is added) in one write, so lines of several threads never mix.
  void write(const AccessRecord& r);

 private:
  int fd_ = -1;
  bool owned_ = false;
};

}  // namespace tavrelle::http
