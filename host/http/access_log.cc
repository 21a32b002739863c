#include "host/http/access_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <ctime>
#include <system_error>

namespace tavrelle::http {

namespace {

void append_field(std::string& out, std::string_view text) {
  out += '"';
  if (text.empty())
    out += '-';
  else
    append_log_text(out, text, true);
  out += '"';
}

// "[22/Dec/2026:07:11:37 +0000]", kept per thread for the second it was made in.
void append_time(std::string& out, std::chrono::system_clock::time_point t) {
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  thread_local std::time_t cached_second = -1;
  thread_local char cached[48];
  const std::time_t secs = std::chrono::system_clock::to_time_t(t);
  if (secs != cached_second) {
    std::tm tm{};
    gmtime_r(&secs, &tm);
    std::snprintf(cached, sizeof cached, "[%02d/%s/%04d:%02d:%02d:%02d +0000]", tm.tm_mday, kMonths[tm.tm_mon],
                  tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    cached_second = secs;
  }
  out += cached;
}

}  // namespace

void append_log_text(std::string& out, std::string_view text, bool quoted) {
  static const char* const kHex = "0123456789abcdef";
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else if (quoted && (c == '"' || c == '\\')) {
      out += '\\';
      out += c;
    } else {
      out += c;
    }
  }
}

std::string escape_log_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  append_log_text(out, text);
  return out;
}

void append_access_line(std::string& out, const AccessRecord& r) {
  append_log_text(out, r.client.empty() ? std::string_view("-") : r.client);
  out += " - - ";
  append_time(out, r.time);
  out += " \"";
  if (r.method.empty()) {
    out += '-';
  } else {
    append_log_text(out, r.method, true);
    out += ' ';
    append_log_text(out, r.target, true);
    out += ' ';
    append_log_text(out, r.protocol, true);
  }
  out += "\" ";
  char digits[24];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, r.status).ptr);
  out += ' ';
  if (r.body_bytes == 0)
    out += '-';
  else
    out.append(digits, std::to_chars(digits, digits + sizeof digits, r.body_bytes).ptr);
  out += ' ';
  append_field(out, r.referer);
  out += ' ';
  append_field(out, r.user_agent);
  if (!r.page_note.empty()) {
    out += ' ';
    append_field(out, r.page_note);
  }
}

AccessLog::AccessLog(const std::string& target) {
  if (target == "-") {
    fd_ = STDOUT_FILENO;
    return;
  }
  fd_ = ::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "cannot open the access log " + target);
  owned_ = true;
}

AccessLog::~AccessLog() {
  if (owned_) ::close(fd_);
}

void AccessLog::write(const AccessRecord& r) {
  thread_local std::string line;
  line.clear();
  append_access_line(line, r);
  line += '\n';
  std::size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = ::write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a full disk loses log lines, not answers
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace tavrelle::http
