#include "host/objects/session_cookie.h"

#include <sys/random.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

namespace tavrelle::host {
namespace {

constexpr char kDigits[] = "0123456789abcdef";

std::uint64_t rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

// Eight bytes, the first the least significant.
std::uint64_t load64(const unsigned char* p) {
  std::uint64_t v;
  std::memcpy(&v, p, sizeof v);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
  return v;
}

// SipHash-2-4 of `message` under a 16-byte key.
std::uint64_t siphash(std::string_view key, std::string_view message) {
  unsigned char k[16] = {};
  std::memcpy(k, key.data(), std::min<std::size_t>(key.size(), sizeof k));
  const std::uint64_t k0 = load64(k), k1 = load64(k + 8);
  std::uint64_t v0 = 0x736f6d6570736575ull ^ k0, v1 = 0x646f72616e646f6dull ^ k1;
  std::uint64_t v2 = 0x6c7967656e657261ull ^ k0, v3 = 0x7465646279746573ull ^ k1;
  auto round = [&] {
    v0 += v1, v1 = rotl(v1, 13), v1 ^= v0, v0 = rotl(v0, 32);
    v2 += v3, v3 = rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = rotl(v1, 17), v1 ^= v2, v2 = rotl(v2, 32);
  };
  const auto* m = reinterpret_cast<const unsigned char*>(message.data());
  const std::size_t n = message.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    const std::uint64_t word = load64(m + i);
    v3 ^= word;
    round(), round();
    v0 ^= word;
  }
  std::uint64_t last = static_cast<std::uint64_t>(n & 0xFF) << 56;
  for (std::size_t j = 0; i + j < n; ++j) last |= static_cast<std::uint64_t>(m[i + j]) << (8 * j);
  v3 ^= last;
  round(), round();
  v0 ^= last;
  v2 ^= 0xFF;
  round(), round(), round(), round();
  return v0 ^ v1 ^ v2 ^ v3;
}

std::string hex(std::string_view bytes) {
  std::string out(bytes.size() * 2, '0');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    out[2 * i] = kDigits[b >> 4];
    out[2 * i + 1] = kDigits[b & 15];
  }
  return out;
}

// The 16 digits of the tag of `id` at `out`.
void put_tag(std::string_view id, std::string_view key, char* out) {
  std::uint64_t t = siphash(key, id);
  for (int i = 15; i >= 0; --i, t >>= 4) out[i] = kDigits[t & 15];
}

std::string tag_of(std::string_view id, std::string_view key) {
  std::string out(16, '0');
  put_tag(id, key, out.data());
  return out;
}

bool lower_hex(std::string_view s) {
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// Compares in time that does not depend on where the texts differ.
bool same_tag(std::string_view a, std::string_view b) {
  unsigned diff = a.size() ^ b.size();
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string random_bytes(std::size_t count) {
  std::string out(count, '\0');
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = getrandom(out.data() + done, count - done, 0);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "getrandom");
    }
    done += static_cast<std::size_t>(n);
  }
  return out;
}

// Each thread draws the secure source's bytes for many identifiers at once, and hands each out once:
// a session's start costs no system call of its own.
std::string new_session_id() {
  constexpr std::size_t kBytesPerId = kSessionIdDigits / 2;
  constexpr std::size_t kIdsPerDraw = 64;
  thread_local std::string pool;
  thread_local std::size_t used = 0;
  if (used == pool.size()) {
    pool = random_bytes(kBytesPerId * kIdsPerDraw);
    used = 0;
  }
  std::string id = hex(std::string_view(pool).substr(used, kBytesPerId));
  // Handed out: the bytes are not kept in memory once they made an identifier.
  std::fill_n(pool.begin() + static_cast<std::ptrdiff_t>(used), kBytesPerId, '\0');
  used += kBytesPerId;
  return id;
}

std::string session_cookie_value(std::string_view id, std::string_view key) {
  std::string value(id.size() + 16, '0');
  id.copy(value.data(), id.size());
  put_tag(id, key, value.data() + id.size());
  return value;
}

std::optional<std::string> session_id_from_cookies(std::string_view header, std::string_view key) {
  while (!header.empty()) {
    const std::size_t semi = header.find(';');
    std::string_view pair = trim(header.substr(0, semi));
    header = semi == std::string_view::npos ? std::string_view() : header.substr(semi + 1);
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos || trim(pair.substr(0, eq)) != kSessionCookieName) continue;
    std::string_view value = trim(pair.substr(eq + 1));
    if (value.size() != kSessionCookieDigits || !lower_hex(value)) continue;
    const std::string_view id = value.substr(0, kSessionIdDigits);
    if (same_tag(value.substr(kSessionIdDigits), tag_of(id, key))) return std::string(id);
  }
  return std::nullopt;
}

std::string session_set_cookie(std::string_view cookie_value, bool secure) {
  std::string header;
  header.reserve(kSessionCookieName.size() + cookie_value.size() + 48);
  header += kSessionCookieName;
  header += '=';
  header += cookie_value;
  header += "; Path=/; HttpOnly; SameSite=Lax";
  if (secure) header += "; Secure";
  return header;
}

}  // namespace tavrelle::host
