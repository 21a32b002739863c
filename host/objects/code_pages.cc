#include "host/objects/internal/code_pages.h"

#include "host/objects/session.h"

namespace tavrelle::host::internal {
namespace {

struct CodePageName {
  std::int32_t code_page;
  const char16_t* charset;
};

// The first name of each code page is the one the Content-Type carries.
constexpr CodePageName kNames[] = {
    {kCodePageUtf8, u"utf-8"},       {kCodePageWindows1252, u"windows-1252"}, {kCodePageLatin1, u"iso-8859-1"},
    {kCodePageAscii, u"us-ascii"},   {kCodePageUtf8, u"utf8"},                {kCodePageLatin1, u"latin1"},
    {kCodePageLatin1, u"iso8859-1"}, {kCodePageAscii, u"ascii"},
};

}  // namespace

std::string_view code_page_name(std::int32_t code_page) {
  static constexpr std::string_view kAscii[] = {"utf-8", "windows-1252", "iso-8859-1", "us-ascii"};
  for (std::size_t i = 0; i < 4; ++i)
    if (kNames[i].code_page == code_page) return kAscii[i];
  return {};
}

std::int32_t code_page_of_charset(StringView charset) {
  for (const CodePageName& n : kNames)
    if (same_state_name(charset, n.charset)) return n.code_page;
  return 0;
}

}  // namespace tavrelle::host::internal
