#pragma once
// A calendar bound to an in-memory page, with the clock and the locale pinned: today is Wednesday
// 20 March 2002, 14:25, under the built-in English (United States) settings.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "host/objects/in_memory_page.h"
#include "platform/automation/error.h"
#include "platform/automation/late_bound.h"
#include "platform/services/clock.h"
#include "platform/services/server_locale.h"

namespace tavrelle::calendar_test {

// A date value at midnight, or with a time of day.
Variant date(int year, int month, int day, int hour = 0, int minute = 0);

// The request of a pop-up opened from a current browser, optionally with posted fields.
host::PageRequest request_with(std::vector<std::pair<String, String>> form = {},
                               String user_agent = u"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)");

class TestCalendar {
 public:
  // Created and bound to the page, as the page host does when a script creates it.
  explicit TestCalendar(host::PageRequest request = request_with());
  // Created but never bound.
  struct Unbound {};
  explicit TestCalendar(Unbound);

  IDispatch* object() const { return calendar_.get(); }
  host::InMemoryPage& page() { return page_; }

  void start_page();
  void set(StringView property, Variant value);
  // The collection a property returns (checked to be an object).
  ComPtr<IDispatch> collection(StringView property);
  // collection(property)(key) = value, as a page script writes it.
  void assign(StringView property, Variant key, Variant value);
  void add(StringView property, Variant key, Variant value);

  // Calls ShowCalendar and returns what the page holds, as UTF-8; AutomationError when it fails.
  std::string show();
  // What the page holds, as UTF-8.
  std::string written() const;

 private:
  host::InMemoryPage page_;
  ComPtr<IDispatch> calendar_;
};

// Pins the clock and the locale for each test.
class CalendarTest : public ::testing::Test {
 protected:
  FixedClock clock_{today_at_2_25_pm()};
  ScopedClock pinned_clock_{clock_};
  ScopedLocale pinned_locale_{Locale::built_in_en_us()};

  static double today_at_2_25_pm();
};

// The lines of a page, without their CR LF. A line not ended by CR LF (the last) is kept as is.
std::vector<std::string> lines_of(const std::string& page);
// The line of a day's cell in the grid (found by its link or, for a day off, by its number); empty
// when there is none.
std::string day_cell(const std::string& page, int day);
// Every value of the hidden field `name` in the page, in order.
std::vector<std::string> hidden_values(const std::string& page, std::string_view name);
// The automation error a call raises, or a failure of the test when none is raised.
template <class F>
AutomationError error_of(F&& f) {
  try {
    f();
  } catch (const AutomationError& e) {
    return e;
  }
  ADD_FAILURE() << "no error raised";
  return AutomationError(S_OK);
}

}  // namespace tavrelle::calendar_test
