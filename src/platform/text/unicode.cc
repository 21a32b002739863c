#include "platform/text/unicode.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tavrelle {

namespace {

void put_utf8(char*& p, char32_t cp) {
  if (cp < 0x80) {
    *p++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *p++ = static_cast<char>(0xC0 | (cp >> 6));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *p++ = static_cast<char>(0xE0 | (cp >> 12));
    *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *p++ = static_cast<char>(0xF0 | (cp >> 18));
    *p++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *p++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *p++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::size_t unit_size(char32_t cp) { return cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4; }

bool paired(StringView s, std::size_t i, bool pairs) {
  return pairs && s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
}

// The length of the run of ASCII units that `s` starts with, written narrowed to `to` (which has
// room for them all). Text is mostly ASCII: the run goes 32 units at a time, then 8, then one.
std::size_t narrow_ascii(const char16_t* s, std::size_t n, char* to) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // A unit of 0x80 or more gets its top bit set by the saturating add, a unit below stays below
  // 0x8000: the mask keeps the top bit of each unit's high byte. Packing narrows with unsigned
  // saturation, exact for ASCII.
  const __m128i lift = _mm_set1_epi16(0x7F80);
  const auto load = [&](std::size_t at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + at)); };
  const auto wide = [&](__m128i units) { return (_mm_movemask_epi8(_mm_adds_epu16(units, lift)) & 0xAAAA) != 0; };
  for (; i + 32 <= n; i += 32) {
    const __m128i a = load(i), b = load(i + 8), c = load(i + 16), d = load(i + 24);
    if (wide(_mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, d)))) break;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(a, b));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 16), _mm_packus_epi16(c, d));
  }
  for (; i + 8 <= n; i += 8) {
    const __m128i a = load(i);
    if (wide(a)) break;
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(a, a));
  }
#endif
  for (; i < n && s[i] < 0x80; ++i) to[i] = static_cast<char>(s[i]);
  return i;
}

std::size_t encoded_size(StringView s, bool pairs) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (paired(s, i, pairs)) {
      size += 4;
      ++i;
    } else {
      size += unit_size(s[i]);  // a lone surrogate or its U+FFFD: three bytes either way
    }
  }
  return size;
}

// Appends `s` as UTF-8 in one pass, through a block on the stack that goes to `out` whenever it
// fills: the string is neither filled ahead of the text nor grown a character at a time. Runs of
// ASCII are narrowed many units at a time, the rest goes unit by unit. `pairs` joins surrogate pairs
// into one code point (and turns lone ones into U+FFFD); without it each unit is written alone.
void append_encoded(std::string& out, StringView s, bool pairs) {
  constexpr std::size_t kBlock = 1024;  // below the size at which a copy turns into a string instruction
  char block[kBlock];
  std::size_t used = 0;
  std::size_t i = 0;
  while (true) {
    const std::size_t run = narrow_ascii(s.data() + i, std::min(kBlock - used, s.size() - i), block + used);
    i += run;
    used += run;
    if (i == s.size()) break;
    if (kBlock - used < 4) {  // full, or no room for a character's longest form
      out.append(block, used);
      used = 0;
      continue;
    }
    char32_t cp = s[i];
    if (paired(s, i, pairs)) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (pairs && cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    ++i;
    char* p = block + used;
    put_utf8(p, cp);
    used = static_cast<std::size_t>(p - block);
  }
  out.append(block, used);
}

std::string encode(StringView s, bool pairs) {
  std::string out;
  out.reserve(s.size());  // mostly ASCII: the one allocation
  append_encoded(out, s, pairs);
  return out;
}

// Reads UTF-8; `units` also takes encoded surrogates (each unit on its own, as unit_utf8 writes).
String decode(std::string_view s, bool units) {
  // Most texts are ASCII from the start, often all through: that run is widened in one pass.
  std::size_t ascii = 0;
  while (ascii < s.size() && static_cast<unsigned char>(s[ascii]) < 0x80) ++ascii;
  String out(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(ascii));
  if (ascii == s.size()) return out;
  out.reserve(s.size());
  for (std::size_t i = ascii; i < s.size();) {
    const auto c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    std::size_t len;
    if (c < 0x80) {
      out.push_back(c);
      ++i;
      continue;
    } else if ((c >> 5) == 0x6) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c >> 4) == 0xE) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c >> 3) == 0x1E) {
      cp = c & 0x07;
      len = 4;
    } else {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    bool ok = i + len <= s.size();
    for (std::size_t k = 1; ok && k < len; ++k) {
      const auto cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, values beyond U+10FFFF and (in UTF-8 proper) surrogates are invalid.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[len] || (!units && cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
      out.push_back(u'\uFFFD');
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

}  // namespace

String utf16(std::string_view s) { return decode(s, false); }
std::size_t utf8_size(StringView s) { return encoded_size(s, true); }
std::string utf8(StringView s) { return encode(s, true); }
void append_utf8(std::string& out, StringView s) { append_encoded(out, s, true); }
std::string unit_utf8(StringView s) { return encode(s, false); }
String utf16_of_units(std::string_view bytes) { return decode(bytes, true); }

}  // namespace tavrelle
