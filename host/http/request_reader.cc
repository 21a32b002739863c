#include "host/http/request_reader.h"

#include <algorithm>
#include <bit>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/basic_parser.hpp>
#include <boost/beast/http/error.hpp>

namespace tavrelle::http {

namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using beast::error_code;

namespace {

constexpr const char* kHeadTooLarge = "The request head is larger than the server accepts.";

// The length of the run at the start of `bytes` that holds no CR, LF or NUL (and no blank, with
// `blanks_stop`): the bytes of a line that need no look of their own, 16 at a time.
std::size_t plain_run(std::string_view bytes, bool blanks_stop) {
  std::size_t i = 0;
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), nul = _mm_setzero_si128();
  const __m128i blank = _mm_set1_epi8(blanks_stop ? ' ' : '\r');
  for (; i + 16 <= bytes.size(); i += 16) {
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes.data() + i));
    const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(b, cr), _mm_cmpeq_epi8(b, lf)),
                                       _mm_or_si128(_mm_cmpeq_epi8(b, nul), _mm_cmpeq_epi8(b, blank)));
    if (const auto mask = static_cast<unsigned>(_mm_movemask_epi8(stops))) return i + std::countr_zero(mask);
  }
#endif
  while (i < bytes.size() && bytes[i] != '\r' && bytes[i] != '\n' && bytes[i] != '\0' && !(blanks_stop && bytes[i] == ' '))
    ++i;
  return i;
}

// Beast's grammar and framing, with the fields and the body kept in the request.
class Parser final : public bhttp::basic_parser<true> {
 public:
  explicit Parser(HttpRequest& r) : r_(r) {}

  int content_lengths = 0;
  int transfer_encodings = 0;
  bool expects_continue = false;

 private:
  void on_request_impl(bhttp::verb, beast::string_view method, beast::string_view target, int version,
                       error_code&) override {
    r_.set_request_line(method, target, version);
  }

  void on_response_impl(int, beast::string_view, int, error_code&) override {}

  void on_field_impl(bhttp::field name, beast::string_view name_text, beast::string_view value,
                     error_code& ec) override {
    if (name == bhttp::field::content_length) {
      // Beast lets an equal second length through; two lengths mean two readers may disagree.
      if (++content_lengths > 1 || value.find(',') != beast::string_view::npos) {
        ec = bhttp::error::multiple_content_length;
        return;
      }
    } else if (name == bhttp::field::transfer_encoding) {
      // Only the chunked coding is read; anything else leaves the body's end unknown.
      if (++transfer_encodings > 1 || !beast::iequals(value, "chunked")) {
        ec = bhttp::error::bad_transfer_encoding;
        return;
      }
    } else if (name == bhttp::field::expect) {
      expects_continue = beast::iequals(value, "100-continue");
    }
    r_.add_field(name_text, value);
  }

  void on_header_impl(error_code&) override {}

  void on_body_init_impl(const boost::optional<std::uint64_t>& length, error_code&) override {
    if (length) r_.body.reserve(static_cast<std::size_t>(*length));
  }

  std::size_t on_body_impl(beast::string_view body, error_code&) override {
    r_.body.append(body.data(), body.size());
    return body.size();
  }

  void on_chunk_header_impl(std::uint64_t, beast::string_view, error_code&) override {}

  std::size_t on_chunk_body_impl(std::uint64_t, beast::string_view body, error_code&) override {
    r_.body.append(body.data(), body.size());
    return body.size();
  }

  void on_finish_impl(error_code&) override {}

  HttpRequest& r_;
};

}  // namespace

struct RequestReader::Slot {
  std::optional<Parser> parser;
};

RequestReader::RequestReader() : slot_(std::make_unique<Slot>()) {}
RequestReader::~RequestReader() = default;

void RequestReader::begin(HttpRequest& into, std::size_t max_header_bytes) {
  into.clear();
  request_ = &into;
  Parser& p = slot_->parser.emplace(into);
  p.header_limit(static_cast<std::uint32_t>(max_header_bytes));
  // The limit is set once the head says where the request goes: a file refuses a POST whatever its
  // size, a page gets the server's limit.
  // Not eager: the parser stops at the end of the head, before any body byte.
  p.body_limit(boost::none);
  p.eager(false);
  head_done_ = false;
  refusal_ = {};
  scanned_ = line_ = line_size_ = head_size_ = 0;
  max_header_bytes_ = max_header_bytes;
  after_cr_ = false;
  previous_ = 0;
}

RequestReader::Step RequestReader::refuse(int status, const char* message) {
  refusal_ = {status, message};
  return Step::Refused;
}

// Walks the head's bytes once, up to its blank line. Beast reads obsolete folded lines as one value
// and is lenient on a few line ends; those are refused here, before it sees them.
bool RequestReader::head_bytes_are_clean(std::string_view bytes) {
  for (; scanned_ < bytes.size(); ++scanned_) {
    if (!after_cr_ && line_size_ > 0) {
      // Inside a line only a CR, an LF or a NUL needs a look (and a blank in the request line), and
      // the limit: the run up to the next such byte is counted at once.
      const std::size_t end = std::min(bytes.size(), scanned_ + (max_header_bytes_ - head_size_));
      const std::size_t run = plain_run(bytes.substr(scanned_, end - scanned_), line_ == 0);
      if (run > 0) {
        head_size_ += run;
        line_size_ += run;
        scanned_ += run;
        previous_ = bytes[scanned_ - 1];
      }
      if (scanned_ == bytes.size()) break;
    }
    // Beast holds each of its steps (the request line, the fields) to the limit on its own; the
    // head as a whole is held to it here, however it was split into reads.
    if (++head_size_ > max_header_bytes_) return refuse(431, kHeadTooLarge), false;
    const char c = bytes[scanned_];
    if (after_cr_) {
      if (c != '\n') return refuse(400, "A line of the request ends in a bare CR."), false;
      after_cr_ = false;
      if (line_size_ == 0) {
        ++scanned_;
        return true;  // the blank line: the head is whole
      }
      ++line_;
      line_size_ = 0;
      continue;
    }
    if (c == '\r') {
      after_cr_ = true;
      continue;
    }
    if (c == '\n') return refuse(400, "A line of the request ends in a bare LF; lines end in CR LF."), false;
    if (c == '\0') return refuse(400, "The request head holds a NUL."), false;
    if (line_size_ == 0 && line_ > 0 && (c == ' ' || c == '\t'))
      return refuse(400, "The request continues a header field on a folded line."), false;
    if (line_ == 0 && c == ' ' && previous_ == ' ')
      return refuse(400, "The request line holds two blanks in a row."), false;
    previous_ = c;
    ++line_size_;
  }
  return true;
}

RequestReader::Step RequestReader::feed(std::string_view bytes, std::size_t& consumed) {
  consumed = 0;
  Parser& p = *slot_->parser;
  if (!head_done_ && !head_bytes_are_clean(bytes)) return Step::Refused;
  error_code ec;
  while (consumed < bytes.size() && !p.is_done()) {
    const std::size_t n = p.put(boost::asio::const_buffer(bytes.data() + consumed, bytes.size() - consumed), ec);
    consumed += n;
    // The parser takes the request line before the fields have come; the scan, which has seen
    // every byte given, goes on from the same place in what is left.
    if (!head_done_) scanned_ -= std::min(scanned_, n);
    if (ec == bhttp::error::need_more) {
      ec = {};
      break;
    }
    if (ec) break;
    if (!head_done_ && p.is_header_done()) {
      head_done_ = true;
      return Step::HeadDone;
    }
    if (n == 0) break;
  }
  if (ec == bhttp::error::header_limit) return refuse(431, kHeadTooLarge);
  if (ec == bhttp::error::body_limit) return refuse(413, "The request body is larger than the server accepts.");
  if (ec == bhttp::error::bad_content_length || ec == bhttp::error::multiple_content_length ||
      ec == bhttp::error::bad_transfer_encoding)
    return refuse(400, "The request's length is not told by exactly one Content-Length or one chunked coding.");
  if (ec) return refuse(400, "The request is not well-formed HTTP/1.1.");
  if (!head_done_ && p.is_header_done()) {
    head_done_ = true;
    return Step::HeadDone;
  }
  return p.is_done() ? Step::Done : Step::NeedMore;
}

bool RequestReader::limit_body(std::uint64_t max_body_bytes) {
  Parser& p = *slot_->parser;
  // The parser checks a told length against its limit only as the head ends, before this is set.
  if (p.content_length().value_or(0) > max_body_bytes) {
    refuse(413, "The request body is larger than the server accepts.");
    return false;
  }
  p.body_limit(max_body_bytes);
  p.eager(true);
  return true;
}

bool RequestReader::has_body() const {
  const Parser& p = *slot_->parser;
  return p.chunked() || p.content_length().value_or(0) > 0;
}

bool RequestReader::keep_alive() const { return slot_->parser->keep_alive(); }

bool RequestReader::expects_continue() const { return slot_->parser->expects_continue; }

}  // namespace tavrelle::http
