#pragma once
// Globally unique identifiers of interfaces, classes and type libraries.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/export.h"

namespace tavrelle {

struct TAVRELLE_PLATFORM_API Guid {
  std::uint32_t data1 = 0;
  std::uint16_t data2 = 0;
  std::uint16_t data3 = 0;
  std::array<std::uint8_t, 8> data4{};

  friend constexpr bool operator==(const Guid&, const Guid&) = default;

  // Registry form: "{6B29FC40-CA47-1067-B31D-00DD010662DA}" (upper-case hexadecimal, braces).
  std::string to_string() const;
  // Accepts the registry form, with or without braces, in either letter case.
  static std::optional<Guid> parse(std::string_view text);
};

// Well-known interface identifiers.
inline constexpr Guid IID_IUnknown{0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid IID_IClassFactory{0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid IID_IDispatch{0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
inline constexpr Guid IID_IErrorInfo{0x1CF2B120, 0x547D, 0x101B, {0x8E, 0x65, 0x08, 0x00, 0x2B, 0x2B, 0xD1, 0x19}};
// The standard OLE Automation type library that type libraries refer to for IDispatch.
inline constexpr Guid LIBID_stdole2{0x00020430, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

}  // namespace tavrelle
