#pragma once
// The code pages a response can be written in, by number and by charset name.
#include <cstdint>
#include <string_view>

#include "platform/automation/variant.h"

namespace tavrelle::host::internal {

inline constexpr std::int32_t kCodePageUtf8 = 65001;
inline constexpr std::int32_t kCodePageWindows1252 = 1252;
inline constexpr std::int32_t kCodePageLatin1 = 28591;
inline constexpr std::int32_t kCodePageAscii = 20127;

// "utf-8" for 65001, ...; empty for a code page the server cannot write.
std::string_view code_page_name(std::int32_t code_page);
// The code page a charset names, case-blind ("UTF-8", "ISO-8859-1", "latin1", "Windows-1252",
// "US-ASCII"); 0 for one the server cannot write.
std::int32_t code_page_of_charset(StringView charset);

}  // namespace tavrelle::host::internal
