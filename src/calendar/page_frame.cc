// The request state, the page head with its style sheet and script, the frame and the navigation
// header of the calendar page.
#include "calendar/calendar_page.h"
#include "platform/services/clock.h"
#include "platform/services/date_arithmetic.h"
#include "platform/services/date_formatter.h"
#include "platform/services/text.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::calendar {

// The four navigation controls, left to right, with every text that differs between them in the
// standard and the old-browser forms of the header.
struct CalendarPage::NavigationControl {
  int year_step;
  int month_step;
  String CalendarSettings::*image;
  std::u16string_view caption_key;  // alternative text of the image
  // Standard header.
  std::u16string_view form;
  std::u16string_view link;
  std::u16string_view button;
  // Old-browser header.
  std::u16string_view old_form;
  std::u16string_view old_script;
  std::u16string_view old_link_end;
  std::u16string_view old_text_cell;
  std::u16string_view old_arrow;
  std::u16string_view old_text_form;
  bool old_form_closed_first;  // the previous-year text control closes its form inside the cell
};

namespace {

using Control = CalendarPage::NavigationControl;

constexpr StringView kShortDate = u"Short Date";

// What the page reads from the request, in the order it reads them.
enum RequestName { kPostedMonth, kPostedSelection, kUserAgent, kScriptName };
constexpr StringView kRequestNames[] = {u"Date_jour", u"date_sel", u"HTTP_USER_AGENT", u"SCRIPT_NAME"};

const Variant& request_name(RequestName which) {
  static const auto names = string_variants(kRequestNames);
  return names[which];
}

// The fixed lines of the head: before the style rules, between the rules and the body of PassBack,
// and after it.
constexpr StringView kHeadStart[] = {
    u"<HTML>\r\n",
    u"<HEAD>\r\n",
    u"<TITLE>Pennomar</TITLE>\r\n",
    u"<STYLE>\r\n",
    u"<!--\r\n",
};
constexpr StringView kScriptStart[] = {
    u"-->\r\n",
    u"</STYLE>\r\n",
    u"<SCRIPT>\r\n",
    u"function selDate(Day,Month,Year){\r\n",
    u"  this.Day=Day\r\n",
    u"  this.Month=Month\r\n",
    u"  this.Year=Year\r\n",
    u"}\r\n",
    u"function PassBack(j,m,a) {\r\n",
    u"  var selectedDate = new selDate(j, m, a);\r\n",
};
constexpr StringView kHeadEnd[] = {
    u"}\r\n",
    u"function Close_Onclick(){\r\n",
    u"    close();\r\n",
    u" }\r\n",
    u"</SCRIPT>\r\n",
    u"</HEAD>\r\n",
};

// clang-format off
constexpr Control kPreviousYear{
    -1, 0, &CalendarSettings::prev_year_button_image, u"BCKYEAR",
    u"<FORM NAME='backyear' ACTION='",
    u"<A HREF='javascript:document.backyear.submit();'><IMG SRC='",
    u"<INPUT TYPE=submit VALUE='<<'>",
    u"<FORM NAME='backyear' ACTION='",
    u"javascript:{document.backyear.submit();}",
    u"' ></A>",
    u"<TD width=42 valign='middle'>",
    u"><STRONG> << </A>",
    u"<FORM Name='backyear' ACTION=",
    true};
constexpr Control kPreviousMonth{
    0, -1, &CalendarSettings::prev_month_button_image, u"BCKMONTH",
    u"<FORM NAME='backmonth' ACTION='",
    u"<A HREF='javascript:document.backmonth.submit();'><IMG SRC='",
    u"<INPUT TYPE=submit VALUE=' < '>",
    u"<FORM NAME='backmonth' ACTION='",
    u"javascript:{document.backmonth.submit();}",
    u"'></A>",
    u"<TD width=42 valign='middle'>",
    u"><STRONG> < </A>",
    u"<FORM NAME='backmonth' ACTION=",
    false};
constexpr Control kNextMonth{
    0, 1, &CalendarSettings::next_month_button_image, u"NXTMONTH",
    u"<FORM NAME='nextmonth' ACTION='",
    u"<A HREF='javascript:document.nextmonth.submit();'><IMG SRC='",
    u"<INPUT TYPE=submit VALUE=' > '>",
    u"<FORM NAME='forwardmonth' ACTION='",
    u"javascript:{document.forwardmonth.submit();}",
    u"'></A>",
    u"<TD width=42 valign='middle' align=right>",
    u"> > </A>",
    u"<FORM NAME='forwardmonth' ACTION=",
    false};
constexpr Control kNextYear{
    1, 0, &CalendarSettings::next_year_button_image, u"NXTYEAR",
    u"<FORM NAME='nextyear' ACTION='",
    u"<A HREF='javascript:document.nextyear.submit();'><IMG SRC='",
    u"<INPUT TYPE=submit VALUE='>>'>",
    u"<FORM NAME='forwardyear' ACTION='",
    u"javascript:{document.forwardyear.submit();}",
    u"'></A>",
    u"<TD  width=42 valign='middle' align=right>",
    u"> >> </A>",
    u"<FORM NAME='forwardyear' ACTION=",
    false};
// clang-format on

}  // namespace

CalendarPage::CalendarPage(CalendarSettings& settings, CalendarCollections& collections, RequestLink& request,
                           PageWriter& out)
    : settings_(settings), collections_(collections), request_(request), out_(out) {}

void CalendarPage::write() {
  work_out_request_state();
  write_head();
  write_frame_start();
  String user_agent = request_.server_variable(request_name(kUserAgent));
  script_name_ = request_.server_variable(request_name(kScriptName));
  if (find_text(1, user_agent, u"MSIE 3", 0) > 0) write_old_browser_header();
  else write_standard_header();
  write_fixed(kRowEndLine);
  write_month_grid();
}

String CalendarPage::colour(Colour which) {
  static constexpr StringView kColourNames[] = {
      u"BG", u"BORDER", u"HEADER_BG", u"HEADER_FONT", u"WEEKDAY_BG", u"WEEKDAY_FONT", u"FOOTER_BG",
      u"SPECIALDAY_BG", u"STANDARDDAY_BG", u"SYSTEMDAY_BG", u"SYSTEMDAY_FONT", u"SELECTDAY_BG", u"SELECTDAY_FONT",
      u"DEFAULTDAY_FONT"};
  static_assert(std::size(kColourNames) == kColourCount);
  static const auto keys = string_variants(kColourNames);
  return collections_.colors.text(keys[which]);
}
StringView CalendarPage::caption(StringView key) const { return collections_.captions.text(key); }

void CalendarPage::write_fixed(Fixed which) {
  static constexpr StringView kPieces[] = {
      u"</TD>\r\n",
      u"</TR>\r\n",
      u"<TR>\r\n",
      u"</FORM>\r\n",
      u"<TD valign='middle' align=center>\r\n",
      u"<TABLE cellpadding=0 cellspacing=0 border=0><TR>",
      u"<TD align='right' valign=middle>",
      u"</TD>",
      u"<TD width='50%' valign=top>",
      u"</TR></TABLE>",
  };
  static_assert(std::size(kPieces) == kFixedCount);
  static const auto pieces = string_variants(kPieces);
  out_.write_fixed(pieces[which]);
}

void CalendarPage::write_lines(std::span<const Variant> lines) {
  for (const Variant& line : lines) out_.write_fixed(line);
}

void CalendarPage::work_out_request_state() {
  // One reading of the clock, as its short date, serves the month shown and the mark on today.
  today_text_ = Variant::string(format_date(Variant::date(current_date_time()), kShortDate));

  String posted_month = request_.value(request_name(kPostedMonth));
  if (!posted_month.empty()) month_date_ = Variant::string(std::move(posted_month));
  else if (settings_.date_in.is_null()) month_date_ = today_text_;
  else month_date_ = settings_.date_in;

  String posted_selection = request_.value(request_name(kPostedSelection));
  if (!posted_selection.empty()) selected_date_ = Variant::string(std::move(posted_selection));
  else if (!settings_.date_in.is_null()) selected_date_ = settings_.date_in;
  else selected_date_ = Variant();

  const DayMonthYear shown = parts_of_date(month_date_);
  if (month_date_.same_as(today_text_)) today_ = shown;
  year_ = shown.year;
  month_ = shown.month;
  first_day_ = make_date(static_cast<std::int16_t>(year_), static_cast<std::int16_t>(month_), 1);
  last_day_ = add_interval(u"d", -1, make_date(static_cast<std::int16_t>(year_), static_cast<std::int16_t>(month_ + 1), 1));

  // The heading reads month and year back from the short date, as the page shows dates.
  const DayMonthYear heading = parts_of_date(Variant::string(format_date(month_date_, kShortDate)));
  String month_key = u"M";
  append_decimal(month_key, heading.month);
  heading_ = caption(month_key);
  heading_ += u' ';
  append_decimal(heading_, heading.year);

  selected_date_field_ = html_escaped(to_text(selected_date_));
}

void CalendarPage::write_head() {
  static const auto head_start = string_variants(kHeadStart);
  static const auto script_start = string_variants(kScriptStart);
  static const auto head_end = string_variants(kHeadEnd);
  write_lines(head_start);
  out_.line(settings_.style);
  out_.line(u".StyleHeader ", settings_.header_style);
  out_.line(u".StyleDay ", settings_.week_day_style);
  out_.line(u".StyleSelect ", settings_.select_day_style);
  out_.line(u".StyleSystem ", settings_.system_day_style);
  out_.line(u".StyleStandard ", settings_.standard_day_style);
  out_.line(u".StyleSpecial ", settings_.special_day_style);
  out_.line(u".StyleDaysOff ", settings_.days_off_style);
  write_lines(script_start);
  write_pass_back_body();
  write_lines(head_end);
}

void CalendarPage::write_pass_back_body() {
  const String& handler = settings_.js_event_handler;
  if (settings_.auto_close && settings_.confirm) {
    out_.line(u"  if (confirm('", caption(u"C1"), u"')){");
    if (!handler.empty()) out_.line(u"    ", handler, u"(selectedDate);");
    out_.line(u"    self.close();");
    out_.line(u"  }");
  } else {
    if (!handler.empty()) out_.line(u"  ", handler, u"(selectedDate);");
    if (settings_.auto_close) out_.line(u"  self.close();");
  }
}

void CalendarPage::write_frame_start() {
  out_.line(u"<BODY bgcolor='", colour(kBg), u"' LINK='#0000FF' VLINK='#FFFFFF'>");
  if (settings_.size > 0)
    out_.line(u"<TABLE width='", settings_.size, u"' Border=0 cellpadding='", settings_.border_size,
              u"' cellspacing=0 align=center>");
  else
    out_.line(u"<TABLE width='100%' Border=0 cellpadding='", settings_.border_size, u"' cellspacing=0 align=center>");
  out_.line(u"<TR><TD bgcolor='", colour(kBorder), u"'>");
  out_.line(u"<TABLE width='100%' Border=0 cellspacing=0 cellpadding=2 align=center>");
  out_.line(u"<TR bgCOLOR=", colour(kHeaderBg), u">");
}

void CalendarPage::write_hidden_fields(const Control& control) {
  // A step along the calendar from the month's first day, not make date on a year number: make date
  // reads 0-99 in the two-digit-year window, so the year before 100 would become 1999. Stepping
  // out of 100-9999 fails in add interval instead.
  const double target = add_interval(u"m", 12.0 * control.year_step + control.month_step, first_day_);
  out_.line(u"<INPUT TYPE=hidden NAME=date_jour VALUE='", date_to_text(target), u"'>");
  out_.line(u"<INPUT TYPE=hidden NAME=date_sel VALUE='", selected_date_field_, u"'>");
}

void CalendarPage::write_standard_header() {
  write_standard_control(kPreviousYear);
  write_standard_control(kPreviousMonth);
  out_.line(u"<TD COLSPAN=3 align=center><FONT class=StyleHeader SIZE=", settings_.header_font_size, u" COLOR=",
            colour(kHeaderFont), u" FACE=", settings_.header_font_name, u">", heading_, u"</FONT></TD>");
  write_standard_control(kNextMonth);
  write_standard_control(kNextYear);
}

void CalendarPage::write_standard_control(const Control& control) {
  const String& image = settings_.*control.image;
  if (!image.empty()) {
    out_.line(control.form, script_name_, u"' METHOD=POST>");
    write_fixed(kControlCellLine);
    out_.line(control.link, image, u"' align='center' border=0 alt='", caption(control.caption_key), u"'></A>");
    write_hidden_fields(control);
  } else {
    out_.line(u"<FORM ACTION='", script_name_, u"' METHOD=POST>");
    write_fixed(kControlCellLine);
    write_hidden_fields(control);
    out_.write(control.button);
  }
  write_fixed(kCellEndLine);
  write_fixed(kFormEndLine);
}

void CalendarPage::write_old_browser_header() {
  for (const Control* control : {&kPreviousYear, &kPreviousMonth}) {
    if (!(settings_.*control->image).empty()) write_old_browser_image_control(*control);
    else write_old_browser_back_text_control(*control);
  }
  out_.write(u"<TD COLSPAN=3 width=140 align=center>");
  // This form of the heading has never closed its font tag; browsers close it with the cell.
  out_.write(u"<FONT class=StyleHeader COLOR=", colour(kHeaderFont), u" SIZE=", settings_.header_font_size,
             u" FACE=", settings_.header_font_name, u">", heading_);
  write_fixed(kCellEndLine);
  for (const Control* control : {&kNextMonth, &kNextYear}) {
    if (!(settings_.*control->image).empty()) write_old_browser_image_control(*control);
    else write_old_browser_forward_text_control(*control);
  }
}

void CalendarPage::write_old_browser_image_control(const Control& control) {
  out_.line(control.old_form, script_name_, u"' METHOD=POST>");
  write_fixed(kControlCellLine);
  out_.line(u"<A HREF=\"", control.old_script, u"\"><IMG SRC='", settings_.*control.image,
            u"' align='center' border=0 alt='", caption(control.caption_key), control.old_link_end);
  write_hidden_fields(control);
  write_fixed(kCellEndLine);
  write_fixed(kFormEndLine);
}

void CalendarPage::write_old_browser_back_text_control(const Control& control) {
  out_.line(control.old_text_cell);
  out_.line(u"<A HREF=\"", control.old_script, u"\">");
  out_.write(u"<FONT class=StyleDay SIZE=", settings_.day_font_size, u" COLOR=", colour(kWeekdayFont), u" FACE=",
             settings_.day_font_name, control.old_arrow);
  out_.line(u"</STRONG></FONT>");
  out_.line(control.old_text_form, u"\"", script_name_, u"\" METHOD=POST>");
  write_hidden_fields(control);
  if (control.old_form_closed_first) {
    write_fixed(kFormEndLine);
    write_fixed(kCellEndLine);
  } else {
    write_fixed(kCellEndLine);
    write_fixed(kFormEndLine);
  }
}

void CalendarPage::write_old_browser_forward_text_control(const Control& control) {
  out_.line(control.old_text_cell);
  out_.write(u"<FONT class=StyleDay SIZE=", settings_.day_font_size, u" COLOR=", colour(kWeekdayFont), u" FACE=",
             settings_.day_font_name, u"><STRONG>");
  out_.line(u"<A HREF=\"", control.old_script, u"\"", control.old_arrow);
  out_.line(u"</STRONG></FONT>");
  out_.line(control.old_text_form, u"\"", script_name_, u"\" METHOD=POST>");
  write_hidden_fields(control);
  write_fixed(kCellEndLine);
  write_fixed(kFormEndLine);
}

}  // namespace tavrelle::calendar
