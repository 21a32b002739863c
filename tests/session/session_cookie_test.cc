// The session cookie: only values a host issued under the store's key name a session; everything
// else, however close, names none.
#include "host/objects/session_cookie.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace tavrelle::host {
namespace {

const std::string kKey = "0123456789abcdef";

TEST(SessionCookie, IdentifiersAreFreshAndOf128Bits) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = new_session_id();
    ASSERT_EQ(id.size(), 32u);
    ASSERT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos) << id;
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 1000u);
}

// Each thread draws identifiers of its own: threads never hand out the same ones.
TEST(SessionCookie, IdentifiersOfSeveralThreadsDiffer) {
  constexpr int kThreads = 4, kEach = 300;
  std::vector<std::vector<std::string>> made(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (int i = 0; i < kEach; ++i) made[t].push_back(new_session_id());
    });
  for (auto& t : threads) t.join();
  std::set<std::string> seen;
  for (const auto& ids : made) seen.insert(ids.begin(), ids.end());
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(kThreads * kEach));
}

// The tag is SipHash-2-4 of the identifier's digits, written as 16 hexadecimal digits: cookies a
// host issued before a restart (a shared store keeps its key) still name their sessions.
TEST(SessionCookie, TheTagIsTheIdentifiersSipHash) {
  const std::string id = "00112233445566778899aabbccddeeff";
  EXPECT_EQ(session_cookie_value(id, kKey), id + "1e3a862190666686");
  EXPECT_EQ(session_id_from_cookies("TavrelleSession=" + id + "1e3a862190666686", kKey), id);
}

TEST(SessionCookie, AnIssuedValueNamesItsSessionAmongOtherCookies) {
  const std::string id = new_session_id();
  const std::string value = session_cookie_value(id, kKey);
  EXPECT_EQ(session_id_from_cookies("TavrelleSession=" + value, kKey), id);
  EXPECT_EQ(session_id_from_cookies("theme=dark; TavrelleSession=" + value + "; lang=fr", kKey), id);
  // A forged cookie before the real one does not hide it.
  EXPECT_EQ(session_id_from_cookies("TavrelleSession=" + std::string(48, 'a') + "; TavrelleSession=" + value, kKey),
            id);
}

TEST(SessionCookie, ValuesTheHostDidNotIssueNameNoSession) {
  const std::string id = new_session_id();
  const std::string value = session_cookie_value(id, kKey);
  std::string flipped = value;
  flipped[40] = flipped[40] == '0' ? '1' : '0';
  std::string other_id = value;
  other_id[0] = other_id[0] == '0' ? '1' : '0';
  const struct {
    const char* why;
    std::string header;
  } rows[] = {
      {"no cookie", ""},
      {"the bare identifier", "TavrelleSession=" + id},
      {"truncated", "TavrelleSession=" + value.substr(0, 47)},
      {"one digit more", "TavrelleSession=" + value + "0"},
      {"oversized", "TavrelleSession=" + value + std::string(8000, 'f')},
      {"tag changed", "TavrelleSession=" + flipped},
      {"identifier changed", "TavrelleSession=" + other_id},
      {"upper-case digits", "TavrelleSession=" + [&] {
         std::string u = value;
         for (char& c : u) c = static_cast<char>(std::toupper(c));
         return u;
       }()},
      {"signed with another key", "TavrelleSession=" + session_cookie_value(id, "fedcba9876543210")},
      {"another cookie's name", "Session=" + value},
      {"a name that merely ends alike", "XTavrelleSession=" + value},
      {"quotes and blanks inside", "TavrelleSession=\"" + value + "\""},
      {"not hexadecimal", "TavrelleSession=" + std::string(48, 'z')},
      {"a NUL inside", "TavrelleSession=" + value.substr(0, 10) + std::string(1, '\0') + value.substr(11)},
  };
  for (const auto& row : rows) EXPECT_EQ(session_id_from_cookies(row.header, kKey), std::nullopt) << row.why;
}

TEST(SessionCookie, TheSetCookieHeaderKeepsTheCookieFromScriptsAndOtherSites) {
  EXPECT_EQ(session_set_cookie("v", false), "TavrelleSession=v; Path=/; HttpOnly; SameSite=Lax");
  EXPECT_EQ(session_set_cookie("v", true), "TavrelleSession=v; Path=/; HttpOnly; SameSite=Lax; Secure");
}

}  // namespace
}  // namespace tavrelle::host
