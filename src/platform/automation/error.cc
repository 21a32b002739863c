#include "platform/automation/error.h"

#include <cstdio>

namespace tavrelle {
// Clearing happens on every boundary call, so it only drops a flag; the texts are kept in a
// separate slot that is touched when an error is actually set or taken.
namespace detail {
__attribute__((tls_model("initial-exec"))) thread_local bool t_error_set = false;
}  // namespace detail

namespace {
using detail::t_error_set;
thread_local ErrorInfo t_error_info;

std::string describe_for_what(HResult number, const String& source, const String& description) {
  std::string text = hresult_text(number);
  if (!source.empty()) text += " " + utf8(source);
  if (!description.empty()) text += ": " + utf8(description);
  return text;
}
}  // namespace

AutomationError::AutomationError(HResult number, String source, String description)
    : number_(number),
      source_(std::move(source)),
      description_(std::move(description)),
      what_(describe_for_what(number_, source_, description_)) {}

AutomationError::AutomationError(HResult number) : AutomationError(number, u"", standard_description(number)) {}

void set_error_info(ErrorInfo info) {
  t_error_info = std::move(info);
  t_error_set = true;
}

std::optional<ErrorInfo> take_error_info() {
  if (!t_error_set) return std::nullopt;
  t_error_set = false;
  return std::move(t_error_info);
}


void fill_exception(HResult hr, ExceptionInfo* excep) {
  std::optional<ErrorInfo> info = take_error_info();
  if (!excep) return;
  excep->scode = hr;
  if (info) {
    excep->source = std::move(info->source);
    excep->description = std::move(info->description);
  } else {
    excep->source.clear();
    excep->description = standard_description(hr);
  }
}

String utf16(std::string_view s) {
  String out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    char32_t cp;
    std::size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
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
      unsigned char cc = static_cast<unsigned char>(s[i + k]);
      if ((cc >> 6) != 0x2) ok = false;
      else cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values beyond U+10FFFF are invalid.
    static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
    if (!ok || cp < kMin[len] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) {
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

std::string utf8(StringView s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  return out;
}

}  // namespace tavrelle
