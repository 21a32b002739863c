#pragma once
// Shared set-up of the NelvoDate date-tool tests: a fresh object, the clock pinned to 15 June 2002
// 10:30 and the built-in English (United States) locale, and helpers for dates and failures.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "date/nelvo_date.h"
#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/services/clock.h"
#include "platform/services/server_locale.h"

namespace tavrelle::date::testing_support {

inline double make(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int millisecond = 0) {
  return *date_from_parts({year, month, day, hour, minute, second, millisecond});
}

// A date as "YYYY-MM-DD hh:mm:ss.mmm" for failure messages.
inline std::string show(double date) {
  auto p = parts_from_date(date);
  if (!p) return "(no date: " + std::to_string(date) + ")";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", p->year, p->month, p->day, p->hour, p->minute,
                p->second, p->millisecond);
  return buf;
}

// The failure a dual-interface call reports: its number and the error information it left.
struct Failure {
  HResult number = S_OK;
  String source;
  String description;
  friend bool operator==(const Failure&, const Failure&) = default;
  friend void PrintTo(const Failure& f, std::ostream* os) {
    *os << std::hex << "0x" << static_cast<std::uint32_t>(f.number) << std::dec << " \"" << utf8(f.source) << "\" \""
        << utf8(f.description) << "\"";
  }
};

inline Failure failure_of(HResult hr) {
  Failure f{hr, {}, {}};
  if (auto info = take_error_info()) {
    f.source = info->source;
    f.description = info->description;
  }
  return f;
}

inline Failure component_failure(std::uint32_t number, StringView source, StringView description) {
  return {hresult(number), String(source), String(description)};
}

class NelvoDateTest : public ::testing::Test {
 protected:
  NelvoDateTest() : object_(NelvoDate::create()), pinned_clock_(clock_), pinned_locale_(Locale::built_in_en_us()) {}
  ~NelvoDateTest() override { object_->Release(); }

  NelvoDate& date() { return *object_; }
  // The object as page scripts reach it.
  IDispatch* dispatch() { return object_; }

  FixedClock clock_{make(2002, 6, 15, 10, 30, 0)};

 private:
  NelvoDate* object_;
  ScopedClock pinned_clock_;
  ScopedLocale pinned_locale_;
};

}  // namespace tavrelle::date::testing_support
