// The weekday row, the month grid with its five kinds of day cell, the footer with the Close button
// and the end of the calendar page.
#include "calendar/calendar_page.h"
#include "platform/services/date_arithmetic.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::calendar {
namespace {

constexpr StringView kWeekdayKeys[] = {u"D1", u"D2", u"D3", u"D4", u"D5", u"D6", u"D7"};

// Day numbers as the grid writes them, so that no cell formats one.
constexpr StringView kDayNumbers[] = {
    u"",   u"1",  u"2",  u"3",  u"4",  u"5",  u"6",  u"7",  u"8",  u"9",  u"10", u"11", u"12", u"13", u"14", u"15",
    u"16", u"17", u"18", u"19", u"20", u"21", u"22", u"23", u"24", u"25", u"26", u"27", u"28", u"29", u"30", u"31"};

StringView day_number(int day) { return kDayNumbers[day]; }

// Column numbers, day numbers and months are 16-bit integers, as page scripts key them.
Variant number_key(int n) { return Variant::i2(static_cast<std::int16_t>(n)); }

// A collection item "equals true" as a page script compares it: the Boolean true or the number -1.
bool equals_true(const Variant& v) {
  if (v.type() == VarType::Bool) return v.as_bool();
  return v.is_number() && to_double(v) == -1;
}

}  // namespace

CalendarPage::DayMonthYear CalendarPage::parts_of_date(const Variant& v) {
  const Variant date = Variant::date(to_date(v));
  return {day_of(date), month_of(date), year_of(date)};
}

const String& CalendarPage::grid_colour(Colour which) {
  CachedText& cached = grid_colours_[which];
  if (!cached.read) {
    cached.text = colour(which);
    cached.read = true;
  }
  return cached.text;
}

const String& CalendarPage::link_tail(const DayMonthYear& date, DayLink which) {
  struct LinkForm {
    StringView font_start;
    StringView class_name;
    Colour font_colour;
  };
  static constexpr LinkForm kForms[] = {
      {u"><FONT Class=StyleSystem", u"", kSystemDayFont},
      {u"><FONT Class= StyleSelect", u"", kSelectDayFont},
      {u"><FONT Class = ", u"StyleStandard", kDefaultDayFont},
      {u"><FONT Class = ", u"StyleSpecial", kDefaultDayFont},
  };
  static_assert(std::size(kForms) == kDayLinkCount);
  CachedText& cached = link_tails_[which];
  if (!cached.read) {
    const LinkForm& form = kForms[which];
    String& text = cached.text;
    text.append(u"','");
    append_decimal(text, date.month);
    text.append(u"','");
    append_decimal(text, date.year);
    text.append(u"');\"");
    text.append(form.font_start);
    text.append(form.class_name);
    text.append(u" SIZE=");
    append_decimal(text, settings_.num_font_size);
    text.append(u" COLOR=");
    text.append(grid_colour(form.font_colour));
    text.append(u" FACE=");
    text.append(settings_.num_font_name);
    text.append(u">");
    cached.read = true;
  }
  return cached.text;
}

bool CalendarPage::special_column(int column) {
  auto& cached = special_columns_[column];
  if (!cached) cached = equals_true(collections_.special_days.item(number_key(column)));
  return *cached;
}

bool CalendarPage::listed(Listing which, const Variant& key) {
  static constexpr KeyedCollection CalendarCollections::*kLists[] = {
      &CalendarCollections::week_day_off, &CalendarCollections::day_off, &CalendarCollections::month_off,
      &CalendarCollections::date_off, &CalendarCollections::date_memo};
  static_assert(std::size(kLists) == kListingCount);
  KeyedCollection& list = collections_.*kLists[which];
  auto& holds_items = holds_items_[which];
  if (!holds_items) holds_items = list.count() > 0;
  return *holds_items && list.exists(key);
}

bool CalendarPage::week_day_off(int column) {
  auto& cached = week_days_off_[column];
  if (!cached) cached = listed(kWeekDayOffList, number_key(column));
  return *cached;
}

const String& CalendarPage::background(int column) {
  return grid_colour(special_column(column) ? kSpecialBg : kStandardBg);
}

void CalendarPage::write_month_grid() {
  const std::int32_t count = interval_difference(u"d", first_day_, last_day_, 1, 1);
  if (settings_.first_day_of_week == 0) settings_.first_day_of_week = 2;
  first_day_of_week_ = settings_.first_day_of_week;
  int column = weekday_number(first_day_, first_day_of_week_);

  write_weekday_row();
  rows_ = 1;
  for (int k = 1; k < column; ++k) write_blank_cell(k);

  if (!today_) today_ = parts_of_date(today_text_);
  if (!selected_date_.is_empty()) selected_ = parts_of_date(selected_date_);

  // The first day is read through the date services; every later day of the month is one day and
  // one column further, which is what add interval and the weekday number give for a day at
  // midnight, without asking them 31 times.
  const Variant first_day = Variant::date(first_day_);
  DayMonthYear date = parts_of_date(first_day);
  double day = first_day_;
  for (std::int32_t i = 0;; ++i) {
    write_day_cell(day, date, column);
    if (i >= count) break;
    if (column == 7) {
      write_fixed(kRowEndLine);
      write_fixed(kRowStartLine);
      ++rows_;
    }
    day += 1;
    ++date.day;
    column = column % 7 + 1;
  }
  for (int k = column + 1; k <= 7; ++k) write_blank_cell(k);
  write_fixed(kRowEndLine);

  if (settings_.close_button) write_footer();
  write_page_end();
}

void CalendarPage::write_weekday_row() {
  out_.line(u"<TR bgcolor= ", colour(kWeekdayBg), u" align=center>");
  const String font_colour = colour(kWeekdayFont);
  for (int k = 0; k < 7; ++k) {
    const StringView key = kWeekdayKeys[(first_day_of_week_ + k - 1) % 7];
    out_.line(u"<TD width='14.29%'><FONT class=StyleDay SIZE=", settings_.day_font_size, u" COLOR=", font_colour,
              u" FACE=", settings_.day_font_name, u">", caption(key), u"</FONT></TD>");
  }
  write_fixed(kRowEndLine);
  write_fixed(kRowStartLine);
}

void CalendarPage::write_blank_cell(int column) {
  out_.line(u"<TD bgcolor='", background(column), u"'><FONT size=2>&nbsp;</FONT></TD>");
}

void CalendarPage::write_day_cell(double day, const DayMonthYear& date, int column) {
  const Variant day_value = Variant::date(day);
  if (date == *today_) return write_today_cell(date, column);
  if (selected_ && date == *selected_) return write_selected_cell(date, column);
  const OffReasons off{
      .month = month_off(date.month),
      .week_day = week_day_off(column),
      .day = listed(kDayOffList, number_key(date.day)),
      .date = listed(kDateOffList, day_value),
  };
  if (off.month || off.week_day || off.day || off.date) return write_day_off_cell(date, day_value, column, off);
  if (listed(kDateMemoList, day_value)) return write_memo_cell(date, day_value, column);
  write_ordinary_cell(date, column);
}

bool CalendarPage::month_off(int month) {
  if (!month_off_) month_off_ = listed(kMonthOffList, number_key(month));
  return *month_off_;
}

void CalendarPage::write_day_link(const DayMonthYear& date, DayLink which) {
  const StringView day = day_number(date.day);
  out_.write(u"<A HREF='#' onClick=\"javascript:PassBack('", day, link_tail(date, which), day, u"</FONT></A>");
}

void CalendarPage::write_today_cell(const DayMonthYear& date, int column) {
  const bool also_selected = selected_ && *selected_ == date;
  const String& image = !settings_.selected_date_image.empty() && also_selected ? settings_.selected_date_image
                                                                                 : settings_.system_date_image;
  if (image.empty()) out_.write(u"<TD align='center' valign='middle' ");
  else out_.write(u"<TD background='", image, u"' align='center' valign='middle' ");
  const String& cell_colour = grid_colour(kSystemDayBg);
  out_.write(u"bgcolor=", cell_colour.empty() ? background(column) : cell_colour, u">");
  write_day_link(date, kTodayLink);
  write_fixed(kCellEndLine);
}

void CalendarPage::write_selected_cell(const DayMonthYear& date, int column) {
  if (!settings_.selected_date_image.empty()) out_.write(u"<TD background='", settings_.selected_date_image, u"' ");
  else out_.write(u"<TD ");
  const String& cell_colour = grid_colour(kSelectDayBg);
  out_.write(u"align='center' valign='middle' bgcolor=", cell_colour.empty() ? background(column) : cell_colour, u">");
  write_day_link(date, kSelectedLink);
  write_fixed(kCellEndLine);
}

void CalendarPage::write_day_off_cell(const DayMonthYear& date, const Variant& day, int column,
                                      const OffReasons& off) {
  // The most specific title wins: a date over a day number over a weekday over a month.
  String title;
  if (off.month) title = collections_.month_off.text(number_key(date.month));
  if (off.week_day) title = collections_.week_day_off.text(number_key(column));
  if (off.day) title = collections_.day_off.text(number_key(date.day));
  if (off.date) title = collections_.date_off.text(day);

  if (!title.empty())
    out_.write(u"<TD bgcolor=", background(column), u" valign='middle' align='center' class='StyleDaysOff' title=\"",
               title, u"\">");
  else
    out_.write(u"<TD bgcolor=", background(column), u" valign='middle' align='center' class='StyleDaysOff'>");
  out_.line(day_number(date.day), u"</TD>");
}

void CalendarPage::write_memo_cell(const DayMonthYear& date, const Variant& day, int column) {
  const String memo = collections_.date_memo.text(day);
  const bool special = special_column(column);
  out_.write(u"<TD bgcolor=", background(column), u" valign='middle' align='center' title=\"", memo, u"\">");
  write_fixed(kMemoTableStart);
  write_fixed(kMemoNumberCell);
  write_day_link(date, special ? kSpecialLink : kStandardLink);
  write_fixed(kCellEnd);
  if (!settings_.memo_image.empty()) {
    write_fixed(kMemoImageCell);
    out_.write(u"&nbsp;<IMG SRC='", settings_.memo_image, u"' border=0 alt=\"", memo, u"\">");
    write_fixed(kCellEnd);
  }
  write_fixed(kMemoTableEnd);
  write_fixed(kCellEndLine);
}

void CalendarPage::write_ordinary_cell(const DayMonthYear& date, int column) {
  const bool special = special_column(column);
  out_.write(u"<TD bgcolor=", background(column), u" valign='middle' align='center'>");
  write_day_link(date, special ? kSpecialLink : kStandardLink);
  write_fixed(kCellEndLine);
}

void CalendarPage::write_footer() {
  // Blank rows keep the footer in the same place whatever the number of weeks in the month.
  for (; rows_ < 6; ++rows_) {
    write_fixed(kRowStartLine);
    for (int k = 1; k <= 7; ++k) write_blank_cell(k);
    write_fixed(kRowEndLine);
  }
  const String footer_colour = colour(kFooterBg);
  out_.line(u"<TR BGCOLOR=", footer_colour, u">");
  out_.line(u"<FORM METHOD=POST>");
  out_.write(u"<TD colspan=7 BGCOLOR=", footer_colour, u">");
  out_.write(u"<CENTER><INPUT TYPE=button VALUE=\"", caption(u"B1"), u"\" onclick='Close_Onclick();'></CENTER>");
  write_fixed(kCellEndLine);
  write_fixed(kFormEndLine);
  write_fixed(kRowEndLine);
}

void CalendarPage::write_page_end() {
  static constexpr StringView kPageEnd[] = {u"</TABLE>\r\n", u"</TD>\r\n", u"</TR>\r\n",
                                            u"</TABLE>\r\n", u"</BODY>\r\n", u"</HTML>\r\n"};
  static const auto page_end = string_variants(kPageEnd);
  write_lines(page_end);
}

}  // namespace tavrelle::calendar
