#pragma once
// The bytes of an answer: the status line and fields, and the server's own page for the answers it
// gives itself (refusals, errors, "not found"), which is the one error page of the server.
#include <cstddef>
#include <string>
#include <string_view>

namespace tavrelle::http {

// The reason phrase the server sends with a status: "Not Found" for 404; "" for one it never sends.
const char* reason_phrase(int status);

// "<!DOCTYPE html>..." with the status and reason as title and heading, and `message` (HTML) below.
std::string error_page(int status, std::string_view message);

// Appends a response head: the status line, then fields by add_field, then end_head's framing.
//   HTTP/1.1 404 Not Found\r\n ... Content-Length: 12\r\n\r\n
void begin_head(std::string& out, int status, std::string_view reason);
void add_field(std::string& out, std::string_view name, std::string_view value);
// Content-Type (when given), Content-Length, and "Connection: close" when the server closes after
// this answer ("Connection: keep-alive" for an HTTP/1.0 client it keeps).
void end_head(std::string& out, std::string_view content_type, std::size_t content_length, bool close,
              bool http10_kept);

// The head of an answer whose length is not known when it starts (a page that flushes): chunked for
// an HTTP/1.1 client, else without framing, the connection closing after the body.
//   ... Transfer-Encoding: chunked\r\n\r\n
void end_streamed_head(std::string& out, std::string_view content_type, bool chunked, bool close);
// "1a\r\n": the size line of a chunk of `size` bytes (its data and a CR LF follow); 0 is the last.
std::string chunk_size_line(std::size_t size);
inline constexpr std::string_view kChunkEnd = "\r\n";
inline constexpr std::string_view kLastChunk = "0\r\n\r\n";

}  // namespace tavrelle::http
