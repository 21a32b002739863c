#pragma once
// The plain settings of a calendar with their initial values, and the default content that the
// page-start hook gives the colour collection and the styles.
#include <cstdint>
#include <string_view>

#include "platform/automation/variant.h"

namespace tavrelle::calendar {

struct CalendarSettings {
  Variant date_in = Variant::null();  // a date value once a valid date was assigned
  String js_event_handler;
  String language = u"EN";
  bool confirm = false;
  bool auto_close = false;
  bool close_button = false;
  std::int16_t border_size = 1;
  std::int16_t size = 0;  // 0 or less: the full width
  std::int16_t header_font_size = 3;
  std::int16_t day_font_size = 2;
  std::int16_t num_font_size = 1;
  String header_font_name = u"arial";
  String day_font_name = u"arial";
  String num_font_name = u"arial";
  String prev_year_button_image;
  String prev_month_button_image;
  String next_month_button_image;
  String next_year_button_image;
  String system_date_image;
  String selected_date_image;
  String memo_image;
  std::int16_t first_day_of_week = 0;  // 0 is taken as Monday when the page is written
  String style;
  String header_style;
  String week_day_style;
  String select_day_style;
  String system_day_style;
  String standard_day_style;
  String special_day_style;
  String days_off_style;
};

struct NamedText {
  std::u16string_view name;
  std::u16string_view text;
};

// Added to the colour collection in this order.
inline constexpr NamedText kDefaultColours[] = {
    {u"BG", u"white"},
    {u"SYSTEMDAY_BG", u"#128DB9"},
    {u"SYSTEMDAY_FONT", u"#FFFFFF"},
    {u"SELECTDAY_FONT", u"#128DB9"},
    {u"STANDARDDAY_BG", u"#FFFFFF"},
    {u"SPECIALDAY_BG", u"#DDDDDD"},
    {u"HEADER_BG", u"#128DB9"},
    {u"HEADER_FONT", u"#FFFFFF"},
    {u"WEEKDAY_BG", u"#FFCC66"},
    {u"WEEKDAY_FONT", u"#000000"},
    {u"FOOTER_BG", u"#128DB9"},
    {u"DEFAULTDAY_FONT", u"#128DB9"},
    {u"BORDER", u"#128DB9"},
};

inline constexpr std::u16string_view kDefaultHeaderStyle =
    u"{font-size:12pt;font-weight:bold;color:white;font-family:arial;text-decoration:none;}";
inline constexpr std::u16string_view kDefaultWeekDayStyle =
    u"{font-size:10pt;color:black;font-family:arial;text-decoration:none;}";
inline constexpr std::u16string_view kDefaultSelectDayStyle =
    u"{font-size:8pt;font-weight:bold;color:red;font-family:arial;text-decoration:none;}";
inline constexpr std::u16string_view kDefaultSystemDayStyle =
    u"{font-size:8pt;font-weight:bold;color:white;font-family:arial;text-decoration:none;}";
// Standard days, special columns and days off share one default.
inline constexpr std::u16string_view kDefaultDayStyle =
    u"{font-size:8pt;color:#128DB9;font-family:arial;text-decoration:none;}";

// Puts the seven style rule bodies back to their defaults and empties the free style text.
void reset_styles(CalendarSettings& settings);

}  // namespace tavrelle::calendar
