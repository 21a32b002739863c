#include "host/http/http_answer.h"

#include <charconv>

namespace tavrelle::http {

namespace {

void append_number(std::string& out, std::size_t n) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, n).ptr;
  out.append(digits, end);
}

}  // namespace

const char* reason_phrase(int status) {
  switch (status) {
    case 100: return "Continue";
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 304: return "Not Modified";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 408: return "Request Timeout";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    case 500: return "Internal Server Error";
    case 503: return "Service Unavailable";
    default: return "";
  }
}

std::string error_page(int status, std::string_view message) {
  const std::string_view reason = reason_phrase(status);
  std::string page = "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>";
  append_number(page, static_cast<std::size_t>(status));
  page += ' ';
  page += reason;
  page += "</title></head>\r\n<body><h1>";
  page += reason;
  page += "</h1>\r\n<p>";
  page += message;
  page += "</p>\r\n</body></html>\r\n";
  return page;
}

void begin_head(std::string& out, int status, std::string_view reason) {
  out += "HTTP/1.1 ";
  append_number(out, static_cast<std::size_t>(status));
  out += ' ';
  out += reason;
  out += "\r\n";
}

void add_field(std::string& out, std::string_view name, std::string_view value) {
  out += name;
  out += ": ";
  out += value;
  out += "\r\n";
}

void end_head(std::string& out, std::string_view content_type, std::size_t content_length, bool close,
              bool http10_kept) {
  if (!content_type.empty()) add_field(out, "Content-Type", content_type);
  out += "Content-Length: ";
  append_number(out, content_length);
  out += "\r\n";
  if (close)
    out += "Connection: close\r\n";
  else if (http10_kept)
    out += "Connection: keep-alive\r\n";
  out += "\r\n";
}

void end_streamed_head(std::string& out, std::string_view content_type, bool chunked, bool close) {
  if (!content_type.empty()) add_field(out, "Content-Type", content_type);
  if (chunked) out += "Transfer-Encoding: chunked\r\n";
  if (close || !chunked) out += "Connection: close\r\n";
  out += "\r\n";
}

std::string chunk_size_line(std::size_t size) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, size, 16).ptr;
  std::string line(digits, end);
  line += "\r\n";
  return line;
}

}  // namespace tavrelle::http
