#pragma once
// Small helpers shared by the service tests: dates by their fields, the pinned locales, errors.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/services/server_locale.h"

namespace tavrelle::testing {

inline double D(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  const std::optional<double> date = date_from_parts({y, m, d, h, mi, s, 0});
  EXPECT_TRUE(date.has_value()) << y << "-" << m << "-" << d;
  return date.value_or(0);
}

inline const Locale& en_us() { return Locale::built_in_en_us(); }

// A glibc locale, read once; the install script generates the ones the tests use.
inline const Locale& glibc(const std::string& name) {
  static std::map<std::string, Locale> cache;
  auto it = cache.find(name);
  if (it == cache.end()) it = cache.emplace(name, Locale::from_posix(name)).first;
  return it->second;
}
inline const Locale& fr() { return glibc("fr_FR.UTF-8"); }
inline const Locale& de() { return glibc("de_DE.UTF-8"); }
inline const Locale& sv() { return glibc("sv_SE.UTF-8"); }

#define REQUIRE_LOCALE(locale)                                                                   \
  do {                                                                                           \
    if ((locale).name == "en-US") GTEST_SKIP() << "locale not installed (scripts/install-deps.sh)"; \
  } while (0)

// The error number a call throws, S_OK when it returns.
template <class F>
HResult error_of(F&& f) {
  try {
    f();
  } catch (const AutomationError& e) {
    return e.number();
  }
  return S_OK;
}

inline String number_text(long long n) { return utf16(std::to_string(n)); }

// Readable output of UTF-16 text in failure messages.
inline std::string u8(StringView s) { return utf8(s); }

}  // namespace tavrelle::testing
