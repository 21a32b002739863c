#pragma once
// Calling the library as the interpreter does: a test host with a pinned locale and clock, calls by
// name with literal arguments, and the VBScript error number a call raises.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "host/vbscript/errors.h"
#include "host/vbscript/library/builtins.h"
#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/services/clock.h"
#include "platform/services/server_locale.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::vbscript::testing {

// A glibc locale, read once; the install script generates the ones the tests use.
inline const Locale& glibc_locale(const std::string& name) {
  static std::map<std::string, Locale> cache;
  auto it = cache.find(name);
  if (it == cache.end()) it = cache.emplace(name, Locale::from_posix(name)).first;
  return it->second;
}
inline const Locale& en_us() { return Locale::built_in_en_us(); }
inline const Locale& fr() { return glibc_locale("fr_FR.UTF-8"); }

#define REQUIRE_INSTALLED(locale)                                                                  \
  do {                                                                                             \
    if ((locale).name == "en-US") GTEST_SKIP() << "locale not installed (scripts/install-deps.sh)"; \
  } while (0)

inline double D(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  const std::optional<double> date = date_from_parts({y, m, d, h, mi, s, 0});
  EXPECT_TRUE(date.has_value()) << y << "-" << m << "-" << d;
  return date.value_or(0);
}
inline Variant date_v(int y, int m, int d, int h = 0, int mi = 0, int s = 0) {
  return Variant::date(D(y, m, d, h, mi, s));
}

class TestHost final : public LibraryHost {
 public:
  explicit TestHost(const Locale& locale = en_us()) : locale_(&locale) {}
  ComPtr<IDispatch> create_object(StringView progid) override {
    created.emplace_back(progid);
    if (factory) return factory(progid);
    raise_error(429);
  }
  const Locale& locale() override { return *locale_; }
  void set_locale(const Locale& l) override { locale_ = &l; }

  std::vector<String> created;
  std::function<ComPtr<IDispatch>(StringView)> factory;

 private:
  const Locale* locale_;
};

// The library as a page sees it: a host, the clock pinned at 5 January 2002 14:03:09 (a Saturday).
class Library {
 public:
  explicit Library(const Locale& locale = en_us()) : host(locale), clock_(D(2002, 1, 5, 14, 3, 9)), pin_(clock_) {}

  Variant call(StringView name, std::vector<Variant> args = {}) {
    const Builtin* b = find_builtin(name);
    if (!b) {
      ADD_FAILURE() << "no function " << utf8(name);
      return {};
    }
    EXPECT_GE(args.size(), b->min_args) << utf8(name);
    EXPECT_LE(args.size(), b->max_args) << utf8(name);
    CallContext context{host};
    return b->call(context, args);
  }

  // The VBScript error number the call raises; 0 when it returns.
  int error(StringView name, std::vector<Variant> args = {}) {
    try {
      call(name, std::move(args));
    } catch (const AutomationError& e) {
      EXPECT_EQ(e.source(), u"VBScript runtime error") << utf8(name);
      return static_cast<int>(static_cast<std::uint32_t>(e.number()) & 0xFFFF);
    }
    return 0;
  }

  void set_clock(double now) { clock_.set(now); }

  TestHost host;

 private:
  FixedClock clock_;
  ScopedClock pin_;
};

// Readable values in failure messages: the type and the text.
inline std::string show(const Variant& v) {
  std::string out = var_type_name(v.type());
  if (v.is_null() || v.is_empty() || v.is_object() || is_missing(v)) return out;
  return out + " " + utf8(text_of(v));
}

// Equal type and value; dates and doubles within a microsecond's day fraction.
inline ::testing::AssertionResult same(const Variant& want, const Variant& got) {
  bool equal = want.type() == got.type();
  if (equal && (want.type() == VarType::R8 || want.type() == VarType::Date))
    equal = std::abs(want.as_r8() - got.as_r8()) < 1e-9;
  else if (equal && want.type() == VarType::R4)
    equal = std::abs(want.as_r4() - got.as_r4()) < 1e-6f;
  else if (equal)
    equal = want.same_as(got);
  if (equal) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "want " << show(want) << ", got " << show(got);
}

// One row of a table: a call and what it gives, a value or a VBScript error number.
struct Case {
  const char16_t* function;
  std::vector<Variant> args;
  Variant want;
  int error = 0;
  const char* rule = "";
};

inline Case raises(const char16_t* function, std::vector<Variant> args, int error, const char* rule) {
  return Case{function, std::move(args), Variant(), error, rule};
}

inline void expect_cases(Library& lib, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(utf8(c.function) + ": " + c.rule);
    if (c.error) {
      EXPECT_EQ(lib.error(c.function, c.args), c.error);
      continue;
    }
    try {
      EXPECT_TRUE(same(c.want, lib.call(c.function, c.args)));
    } catch (const AutomationError& e) {
      ADD_FAILURE() << "raised " << utf8(e.description());
    }
  }
}

inline Variant UI1(int n) { return Variant::ui1(static_cast<std::uint8_t>(n)); }
inline Variant I2(int n) { return Variant::i2(static_cast<std::int16_t>(n)); }
inline Variant I4(std::int32_t n) { return Variant::i4(n); }
inline Variant R8(double x) { return Variant::r8(x); }
inline Variant S(StringView s) { return Variant::string(s); }
inline Variant B(bool b) { return Variant::boolean(b); }
inline Variant Null() { return Variant::null(); }
inline Variant Missing() { return missing_argument(); }

}  // namespace tavrelle::vbscript::testing
