#include "platform/text/unicode.h"

#include <cstring>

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

// Blocks of 16 ASCII units are sized and copied whole (the compiler turns these loops into vector
// code); anything else goes unit by unit. Text is mostly ASCII.
constexpr std::size_t kBlock = 16;

bool ascii_block(StringView s, std::size_t i) {
  if (i + kBlock > s.size()) return false;
  char16_t any = 0;
  for (std::size_t k = 0; k < kBlock; ++k) any |= s[i + k];
  return any < 0x80;
}

bool paired(StringView s, std::size_t i, bool pairs) {
  return pairs && s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF;
}

std::size_t encoded_size(StringView s, bool pairs) {
  std::size_t size = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (ascii_block(s, i)) {
      size += kBlock;
      i += kBlock - 1;
    } else if (paired(s, i, pairs)) {
      size += 4;
      ++i;
    } else {
      size += unit_size(s[i]);  // a lone surrogate or its U+FFFD: three bytes either way
    }
  }
  return size;
}

// Appends `s` as UTF-8 in one pass: runs of ASCII are narrowed a block at a time, the rest unit by
// unit. `pairs` joins surrogate pairs into one code point (and turns lone ones into U+FFFD); without
// it each unit is written alone.
void append_encoded(std::string& out, StringView s, bool pairs) {
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t run = i;
    while (ascii_block(s, run)) run += kBlock;
    while (run < s.size() && s[run] < 0x80) ++run;
    if (run > i) {
      std::size_t at = out.size();
      out.resize(at + (run - i));
      // Narrowed through a local block: stores straight through a char pointer could alias `s`,
      // which keeps the compiler from making vector code of the loop.
      for (; i + kBlock <= run; i += kBlock, at += kBlock) {
        char block[kBlock];
        for (std::size_t k = 0; k < kBlock; ++k) block[k] = static_cast<char>(s[i + k]);
        std::memcpy(out.data() + at, block, kBlock);
      }
      for (; i < run; ++i) out[at++] = static_cast<char>(s[i]);
      if (i == s.size()) break;
    }
    char32_t cp = s[i];
    if (paired(s, i, pairs)) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (pairs && cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    ++i;
    char bytes[4];
    char* p = bytes;
    put_utf8(p, cp);
    out.append(bytes, static_cast<std::size_t>(p - bytes));
  }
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
