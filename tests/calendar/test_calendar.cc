#include "tests/calendar/test_calendar.h"

#include "calendar/nelvo_calendar.h"
#include "platform/services/automation_date.h"

namespace tavrelle::calendar_test {

Variant date(int year, int month, int day, int hour, int minute) {
  return Variant::date(*date_from_parts({year, month, day, hour, minute, 0, 0}));
}

double CalendarTest::today_at_2_25_pm() { return *date_from_parts({2002, 3, 20, 14, 25, 0, 0}); }

host::PageRequest request_with(std::vector<std::pair<String, String>> form, String user_agent) {
  host::PageRequest request;
  request.form = std::move(form);
  request.server_variables = {{u"SCRIPT_NAME", u"/popup/calendar.asp"}, {u"HTTP_USER_AGENT", std::move(user_agent)}};
  return request;
}

TestCalendar::TestCalendar(Unbound)
    : page_(request_with()),
      calendar_(ComPtr<IDispatch>::adopt(calendar::NelvoCalendar::create())) {}

TestCalendar::TestCalendar(host::PageRequest request)
    : page_(std::move(request)), calendar_(ComPtr<IDispatch>::adopt(calendar::NelvoCalendar::create())) {
  start_page();
}

void TestCalendar::start_page() { call_method(calendar_.get(), u"OnStartPage", {Variant::object(page_.scripting_context())}); }

void TestCalendar::set(StringView property, Variant value) { put_property(calendar_.get(), property, {std::move(value)}); }

ComPtr<IDispatch> TestCalendar::collection(StringView property) {
  return object_of(get_property(calendar_.get(), property));
}

void TestCalendar::assign(StringView property, Variant key, Variant value) {
  put_property(collection(property).get(), u"Item", {std::move(key), std::move(value)});
}

void TestCalendar::add(StringView property, Variant key, Variant value) {
  call_method(collection(property).get(), u"Add", {std::move(key), std::move(value)});
}

std::string TestCalendar::show() {
  call_method(calendar_.get(), u"ShowCalendar");
  return written();
}

std::string TestCalendar::written() const { return utf8(page_.written()); }

std::vector<std::string> lines_of(const std::string& page) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < page.size()) {
    std::size_t end = page.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(page.substr(start));
      break;
    }
    lines.push_back(page.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string day_cell(const std::string& page, int day) {
  const std::string link = "PassBack('" + std::to_string(day) + "',";
  const std::string off_end = ">" + std::to_string(day) + "</TD>";
  for (const std::string& line : lines_of(page)) {
    if (line.find(link) != std::string::npos) return line;
    if (line.find("StyleDaysOff'") != std::string::npos && line.ends_with(off_end)) return line;
  }
  return {};
}

std::vector<std::string> hidden_values(const std::string& page, std::string_view name) {
  std::vector<std::string> values;
  const std::string start = "<INPUT TYPE=hidden NAME=" + std::string(name) + " VALUE='";
  for (const std::string& line : lines_of(page)) {
    if (!line.starts_with(start) || !line.ends_with("'>")) continue;
    values.push_back(line.substr(start.size(), line.size() - start.size() - 2));
  }
  return values;
}

}  // namespace tavrelle::calendar_test
