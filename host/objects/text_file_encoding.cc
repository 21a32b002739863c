#include "host/objects/internal/text_file_encoding.h"

#include "host/objects/internal/code_pages.h"
#include "platform/text/unicode.h"

namespace tavrelle::host::internal {
namespace {

// Whether `bytes` is well-formed UTF-8: no stray continuation byte, no overlong form, no encoded
// surrogate, nothing past U+10FFFF. With `partial`, a sequence the end cuts short passes.
bool is_utf8(std::string_view bytes, bool partial = false) {
  std::size_t i = 0;
  while (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t length;
    char32_t c;
    if (b >= 0xC2 && b <= 0xDF) {
      length = 2;
      c = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      length = 3;
      c = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
      length = 4;
      c = b & 0x07;
    } else {
      return false;
    }
    if (i + length > bytes.size()) return partial;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
      return false;
    i += length;
  }
  return true;
}

// Two bytes per unit; an odd last byte is dropped.
String utf16_units(std::string_view bytes, bool little_endian) {
  String text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto first = static_cast<unsigned char>(bytes[i]);
    const auto second = static_cast<unsigned char>(bytes[i + 1]);
    text += static_cast<char16_t>(little_endian ? first | (second << 8) : (first << 8) | second);
  }
  return text;
}

bool starts_with(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

}  // namespace

TextEncoding encoding_of(std::string_view start, bool partial, bool unicode) {
  if (starts_with(start, "\xEF\xBB\xBF")) return TextEncoding::Utf8;
  if (starts_with(start, "\xFF\xFE")) return TextEncoding::Utf16LE;
  if (starts_with(start, "\xFE\xFF")) return TextEncoding::Utf16BE;
  if (unicode) return TextEncoding::Utf16LE;
  return is_utf8(start, partial) ? TextEncoding::Utf8 : TextEncoding::Windows1252;
}

DecodedText decode_text_file(std::string_view bytes, bool unicode) {
  const TextEncoding encoding = encoding_of(bytes, false, unicode);
  switch (encoding) {
    case TextEncoding::Utf8: return {utf16(starts_with(bytes, "\xEF\xBB\xBF") ? bytes.substr(3) : bytes), encoding};
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
      const bool marked = starts_with(bytes, byte_order_mark(encoding));
      return {utf16_units(bytes.substr(marked ? 2 : 0), encoding == TextEncoding::Utf16LE), encoding};
    }
    case TextEncoding::Windows1252: break;
  }
  String text;
  text.reserve(bytes.size());
  for (char b : bytes) text += windows1252_char(static_cast<unsigned char>(b));
  return {std::move(text), TextEncoding::Windows1252};
}

std::string text_file_bytes(StringView text, TextEncoding encoding) {
  std::string out;
  switch (encoding) {
    case TextEncoding::Utf8: return utf8(text);
    case TextEncoding::Windows1252: encode_text(out, text, kCodePageWindows1252); return out;
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE:
      out.reserve(text.size() * 2);
      for (char16_t c : text) {
        const char low = static_cast<char>(c & 0xFF), high = static_cast<char>(c >> 8);
        if (encoding == TextEncoding::Utf16LE) {
          out += low;
          out += high;
        } else {
          out += high;
          out += low;
        }
      }
      return out;
  }
  return out;
}

std::string_view byte_order_mark(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf16LE: return "\xFF\xFE";
    case TextEncoding::Utf16BE: return "\xFE\xFF";
    default: return {};
  }
}

}  // namespace tavrelle::host::internal
