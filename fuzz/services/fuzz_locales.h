#pragma once
// The locales the fuzz targets pick from by the input's first byte.
#include <cstdint>

#include "platform/services/server_locale.h"

namespace tavrelle::fuzz {

inline const Locale& pick_locale(std::uint8_t selector) {
  static const Locale fr = Locale::from_posix("fr_FR.UTF-8");
  static const Locale de = Locale::from_posix("de_DE.UTF-8");
  static const Locale sv = Locale::from_posix("sv_SE.UTF-8");
  switch (selector % 4) {
    case 1: return fr;
    case 2: return de;
    case 3: return sv;
    default: return Locale::built_in_en_us();
  }
}

// The rest of the input as text: UTF-8 (bit 2 clear) or raw UTF-16 units (bit 2 set), so that lone
// surrogates and other odd units reach the code too.
inline String input_text(std::uint8_t selector, const std::uint8_t* data, std::size_t size) {
  if (selector & 4) {
    String s;
    for (std::size_t i = 0; i + 1 < size; i += 2) s += static_cast<char16_t>(data[i] | data[i + 1] << 8);
    return s;
  }
  return utf16(std::string_view(reinterpret_cast<const char*>(data), size));
}

}  // namespace tavrelle::fuzz
