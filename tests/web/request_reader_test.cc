// The scan of a request head's raw bytes, without a socket: a stray CR, LF or NUL, or two blanks in
// the request line, is refused wherever it stands in a line and however the head was split into reads.
#include "host/http/request_reader.h"

#include <gtest/gtest.h>

#include <string>

namespace tavrelle::http {
namespace {

// Feeds `raw` in two reads split at `split`; the step the head ends with, and the refusal.
RequestReader::Step read_head(const std::string& raw, std::size_t split, Refusal& refusal) {
  HttpRequest r;
  RequestReader reader;
  reader.begin(r, 16384);
  std::size_t used = 0;
  RequestReader::Step step = reader.feed(std::string_view(raw).substr(0, split), used);
  if (step == RequestReader::Step::NeedMore) {
    std::string rest = raw.substr(used);
    std::size_t more = 0;
    step = reader.feed(rest, more);
  }
  refusal = reader.refusal();
  return step;
}

TEST(RequestReader, RefusesAStrayByteWhereverItStandsInALine) {
  const std::string target = "/calendar/month.asp?year=2026&month=12&day=22&colour=blue";
  const std::string value = "Mozilla/5.0 (X11; Linux x86_64) a value longer than two blocks";
  const auto head = [&](const std::string& t, const std::string& v) {
    return "GET " + t + " HTTP/1.1\r\nHost: example.org\r\nUser-Agent: " + v + "\r\nAccept: */*\r\n\r\n";
  };
  Refusal refusal;
  ASSERT_EQ(read_head(head(target, value), 0, refusal), RequestReader::Step::HeadDone);

  const struct {
    std::string stray;
    std::string_view message;
  } strays[] = {
      {"\r", "A line of the request ends in a bare CR."},
      {"\n", "A line of the request ends in a bare LF; lines end in CR LF."},
      {std::string(1, '\0'), "The request head holds a NUL."},
  };
  for (const auto& s : strays) {
    for (std::size_t at = 1; at < value.size(); ++at) {
      const std::string raw = head(target, value.substr(0, at) + s.stray + value.substr(at));
      for (std::size_t split : {raw.size(), raw.size() / 2, std::size_t(40) + at}) {
        EXPECT_EQ(read_head(raw, split, refusal), RequestReader::Step::Refused) << s.message << " at " << at;
        EXPECT_EQ(refusal.message, s.message) << "at " << at << ", split at " << split;
      }
    }
    for (std::size_t at = 1; at < target.size(); ++at) {
      const std::string raw = head(target.substr(0, at) + s.stray + target.substr(at), value);
      EXPECT_EQ(read_head(raw, raw.size(), refusal), RequestReader::Step::Refused) << s.message << " at " << at;
      EXPECT_EQ(refusal.message, s.message) << "in the request line at " << at;
    }
  }
  for (std::size_t at = 1; at < target.size(); ++at) {
    const std::string raw = head(target.substr(0, at) + "  " + target.substr(at), value);
    EXPECT_EQ(read_head(raw, raw.size(), refusal), RequestReader::Step::Refused) << "two blanks at " << at;
    EXPECT_EQ(std::string_view(refusal.message), "The request line holds two blanks in a row.") << at;
  }
}

}  // namespace
}  // namespace tavrelle::http
