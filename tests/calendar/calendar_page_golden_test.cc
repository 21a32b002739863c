// Whole calendar pages, byte for byte, for the configurations page authors use most. Run with
// TAVRELLE_UPDATE_GOLDEN=1 to write the files again after a deliberate change of the page, and read
// every changed line before committing it.
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>

#include "tests/calendar/test_calendar.h"

namespace tavrelle::calendar_test {
namespace {

struct GoldenPage {
  const char* file;
  std::vector<std::pair<String, String>> posted;
  String user_agent = u"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
  std::function<void(TestCalendar&)> configure = [](TestCalendar&) {};
};

void PrintTo(const GoldenPage& golden, std::ostream* os) { *os << golden.file; }

std::string golden_path(const char* file) { return std::string(CALENDAR_GOLDEN_DIR) + "/" + file; }

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const GoldenPage kGoldenPages[] = {
    {"defaults_no_post.html", {}},
    {"date_in_15_march_2002.html", {}, {}, [](TestCalendar& c) { c.set(u"DateIn", date(2002, 3, 15)); }},
    {"posted_month_and_selection.html",
     {{u"date_jour", u"4/1/2002"}, {u"date_sel", u"4/18/2002"}},
     {},
     // The posted fields win over DateIn.
     [](TestCalendar& c) { c.set(u"DateIn", date(2002, 3, 15)); }},
    {"image_controls.html", {}, {}, [](TestCalendar& c) {
       c.set(u"DateIn", date(2002, 3, 15));
       c.set(u"PrevYearButtonImage", u"img/prev_year.gif"_v);
       c.set(u"PrevMonthButtonImage", u"img/prev_month.gif"_v);
       c.set(u"NextMonthButtonImage", u"img/next_month.gif"_v);
       c.set(u"NextYearButtonImage", u"img/next_year.gif"_v);
     }},
    {"old_browser_text_controls.html", {}, u"Mozilla/2.0 (compatible; MSIE 3.02; Windows 95)",
     [](TestCalendar& c) { c.set(u"DateIn", date(2002, 3, 15)); }},
    {"old_browser_image_controls.html", {}, u"Mozilla/2.0 (compatible; MSIE 3.02; Windows 95)",
     [](TestCalendar& c) {
       c.set(u"DateIn", date(2002, 3, 15));
       c.set(u"PrevYearButtonImage", u"img/prev_year.gif"_v);
       c.set(u"PrevMonthButtonImage", u"img/prev_month.gif"_v);
       c.set(u"NextMonthButtonImage", u"img/next_month.gif"_v);
       c.set(u"NextYearButtonImage", u"img/next_year.gif"_v);
     }},
    {"french_captions.html", {}, {}, [](TestCalendar& c) {
       c.set(u"Language", u"FR"_v);
       c.set(u"DateIn", date(2002, 2, 15));
       c.set(u"JSEventHandler", u"window.opener.setDate"_v);
       c.set(u"AutoClose", Variant::boolean(true));
       c.set(u"Confirm", Variant::boolean(true));
       c.set(u"CloseButton", Variant::boolean(true));
       c.set(u"PrevYearButtonImage", u"img/prev_year.gif"_v);
       c.set(u"PrevMonthButtonImage", u"img/prev_month.gif"_v);
       c.set(u"NextMonthButtonImage", u"img/next_month.gif"_v);
       c.set(u"NextYearButtonImage", u"img/next_year.gif"_v);
     }},
    {"close_button_four_row_february.html", {}, {}, [](TestCalendar& c) {
       c.set(u"DateIn", date(2010, 2, 10));
       c.set(u"FirstDayOfWeek", Variant::i2(2));
       c.set(u"CloseButton", Variant::boolean(true));
       c.set(u"JSEventHandler", u"opener.pickDate"_v);
       c.set(u"AutoClose", Variant::boolean(true));
     }},
    {"sunday_column_days_off_and_memos.html",
     {{u"date_jour", u"5/1/2002"}},
     {},
     [](TestCalendar& c) {
       c.assign(u"SpecialDays", Variant::i2(7), Variant::boolean(true));
       c.add(u"DayOff", Variant::i2(1), u"Labour Day"_v);
       c.add(u"DayOff", Variant::i2(5), u"Sunday off"_v);
       c.add(u"DateOff", date(2002, 5, 8), u"Victory in Europe"_v);
       c.add(u"DateOff", date(2002, 5, 21), u""_v);
       c.add(u"DateMemo", date(2002, 5, 15), u"Team meeting"_v);
       c.add(u"DateMemo", date(2002, 5, 26), u"Family lunch"_v);
       c.set(u"MemoImage", u"img/memo.gif"_v);
     }},
    {"today_selected_with_both_images.html", {}, {}, [](TestCalendar& c) {
       c.set(u"DateIn", date(2002, 3, 20));
       c.set(u"SystemDateImage", u"img/today.gif"_v);
       c.set(u"SelectedDateImage", u"img/selected.gif"_v);
     }},
};

class CalendarGoldenTest : public CalendarTest, public ::testing::WithParamInterface<GoldenPage> {};

TEST_P(CalendarGoldenTest, WritesThePageByteForByte) {
  const GoldenPage& golden = GetParam();
  TestCalendar calendar(request_with(golden.posted, golden.user_agent));
  golden.configure(calendar);
  const std::string page = calendar.show();

  const std::string path = golden_path(golden.file);
  if (std::getenv("TAVRELLE_UPDATE_GOLDEN")) {
    std::ofstream(path, std::ios::binary) << page;
    GTEST_SKIP() << "wrote " << path;
  }
  const std::string expected = read_file(path);
  ASSERT_FALSE(expected.empty()) << "missing golden file " << path;
  // Line by line first, for a readable report of where the pages part.
  const auto want = lines_of(expected);
  const auto got = lines_of(page);
  for (std::size_t i = 0; i < std::min(want.size(), got.size()); ++i)
    ASSERT_EQ(got[i], want[i]) << golden.file << " line " << i + 1;
  ASSERT_EQ(got.size(), want.size()) << golden.file;
  EXPECT_EQ(page, expected);
}

// "close_button_four_row_february.html" runs as CloseButtonFourRowFebruary.
std::string test_name(const ::testing::TestParamInfo<GoldenPage>& info) {
  std::string name;
  bool word_start = true;
  for (const char* c = info.param.file; *c && *c != '.'; ++c) {
    if (*c == '_') {
      word_start = true;
      continue;
    }
    name += word_start ? static_cast<char>(std::toupper(static_cast<unsigned char>(*c))) : *c;
    word_start = false;
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(Pages, CalendarGoldenTest, ::testing::ValuesIn(kGoldenPages), test_name);

}  // namespace
}  // namespace tavrelle::calendar_test
