#pragma once
// One writing of the calendar page: the request state worked out at the start, then the head, the
// frame and the navigation header (page_frame.cc), then the weekday row, the month grid, the footer
// and the end of the page (month_grid.cc). Every piece goes to the response as soon as it is made,
// so a failure part way leaves what was written in the page.
#include <array>
#include <optional>
#include <span>

#include "calendar/calendar_settings.h"
#include "calendar/captions.h"
#include "calendar/host_links.h"

namespace tavrelle::calendar {

struct CalendarCollections {
  KeyedCollection special_days;
  KeyedCollection colors;
  CaptionTable captions;
  KeyedCollection day_off;
  KeyedCollection week_day_off;
  KeyedCollection month_off;
  KeyedCollection date_off;
  KeyedCollection date_memo;
};

class CalendarPage {
 public:
  CalendarPage(CalendarSettings& settings, CalendarCollections& collections, RequestLink& request,
               PageWriter& out);

  void write();

  struct NavigationControl;

 private:
  struct DayMonthYear {
    int day = 0;
    int month = 0;
    int year = 0;
    friend bool operator==(const DayMonthYear&, const DayMonthYear&) = default;
  };

  // Day, month and year of a date or of a text that reads as one, with one reading of the text.
  static DayMonthYear parts_of_date(const Variant& v);

  // page_frame.cc
  void work_out_request_state();
  void write_head();
  void write_pass_back_body();
  void write_frame_start();
  void write_standard_header();
  void write_standard_control(const NavigationControl& control);
  void write_old_browser_header();
  void write_old_browser_image_control(const NavigationControl& control);
  void write_old_browser_back_text_control(const NavigationControl& control);
  void write_old_browser_forward_text_control(const NavigationControl& control);
  void write_hidden_fields(const NavigationControl& control);
  // The colour entries the page reads, named after their keys.
  enum Colour { kBg, kBorder, kHeaderBg, kHeaderFont, kWeekdayBg, kWeekdayFont, kFooterBg, kSpecialBg, kStandardBg,
                kSystemDayBg, kSystemDayFont, kSelectDayBg, kSelectDayFont, kDefaultDayFont, kColourCount };
  // The text of the entry, read from the collection at each call.
  String colour(Colour which);
  // Pieces written several times on every page, each kept as a string variant made once.
  enum Fixed { kCellEndLine, kRowEndLine, kRowStartLine, kFormEndLine, kControlCellLine, kMemoTableStart,
               kMemoNumberCell, kCellEnd, kMemoImageCell, kMemoTableEnd, kFixedCount };
  void write_fixed(Fixed which);
  // Whole lines of a fixed listing, kept as string variants (see string_variants).
  void write_lines(std::span<const Variant> lines);
  StringView caption(StringView key) const;

  // month_grid.cc
  void write_month_grid();
  void write_weekday_row();
  void write_blank_cell(int column);
  void write_day_cell(double day, const DayMonthYear& date, int column);
  void write_today_cell(const DayMonthYear& date, int column);
  void write_selected_cell(const DayMonthYear& date, int column);
  struct OffReasons {
    bool month = false;
    bool week_day = false;
    bool day = false;
    bool date = false;
  };
  void write_day_off_cell(const DayMonthYear& date, const Variant& day, int column, const OffReasons& off);
  void write_memo_cell(const DayMonthYear& date, const Variant& day, int column);
  void write_ordinary_cell(const DayMonthYear& date, int column);
  // The four forms of the day link; each differs from the others only after the day number.
  enum DayLink { kTodayLink, kSelectedLink, kStandardLink, kSpecialLink, kDayLinkCount };
  void write_day_link(const DayMonthYear& date, DayLink which);
  // The link's text from the first day number to the second: the month and year of the grid, the
  // font and its colour. Every day of the grid shares them, so it is made once per page.
  const String& link_tail(const DayMonthYear& date, DayLink which);
  void write_footer();
  void write_page_end();
  bool special_column(int column);
  enum Listing { kWeekDayOffList, kDayOffList, kMonthOffList, kDateOffList, kDateMemoList, kListingCount };
  // Whether the collection has the key; a collection that holds nothing is asked only once per page.
  bool listed(Listing which, const Variant& key);
  bool week_day_off(int column);
  bool month_off(int month);
  const String& background(int column);

  CalendarSettings& settings_;
  CalendarCollections& collections_;
  RequestLink& request_;
  PageWriter& out_;

  // Request state.
  Variant today_text_;  // the short date of the clock
  Variant month_date_;
  Variant selected_date_;  // Empty when nothing is selected
  int year_ = 0;
  int month_ = 0;
  double first_day_ = 0;
  double last_day_ = 0;
  String heading_;
  String script_name_;
  String selected_date_field_;  // the selected date as text, escaped for the attribute

  // Grid state. Collection reads that are the same for every cell are made once, on first need.
  std::optional<DayMonthYear> today_;  // read from today_text_ once; the month shown's when that is today
  std::optional<DayMonthYear> selected_;
  int first_day_of_week_ = 2;
  int rows_ = 0;
  struct CachedText {
    bool read = false;
    String text;
  };
  std::array<CachedText, kColourCount> grid_colours_;
  std::array<CachedText, kDayLinkCount> link_tails_;
  // The colours of the cells, read once per page.
  const String& grid_colour(Colour which);
  std::array<std::optional<bool>, 8> special_columns_;  // [1] to [7]
  std::array<std::optional<bool>, 8> week_days_off_;
  std::optional<bool> month_off_;  // the month shown is the same for every day
  std::array<std::optional<bool>, kListingCount> holds_items_;
};

}  // namespace tavrelle::calendar
