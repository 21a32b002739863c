#pragma once
// The server's regional settings: names, date order and separators, time conventions. Read from the
// process's LC_TIME locale (LC_ALL, then LC_TIME, then LANG); the C/POSIX locale and locales that are
// not installed give the built-in English (United States) settings. Numbers follow LC_NUMERIC the
// same way (LC_ALL, then LC_NUMERIC, then LANG).
#include <array>
#include <string>
#include <string_view>

#include "platform/automation/variant.h"
#include "platform/export.h"

namespace tavrelle {

enum class DateOrder { MonthDayYear, DayMonthYear, YearMonthDay };

struct TAVRELLE_PLATFORM_API Locale {
  std::string name;                     // the locale's name, "en-US" for the built-in one
  std::array<String, 7> day_names;      // [0] = Sunday
  std::array<String, 7> day_abbreviations;
  std::array<String, 12> month_names;   // [0] = January
  std::array<String, 12> month_abbreviations;
  DateOrder date_order = DateOrder::MonthDayYear;
  String date_separator = u"/";
  // Patterns in the regional-settings notation (d dd ddd dddd M MM MMM MMMM yy yyyy h hh H HH m mm
  // s ss t tt, quoted literals): "M/d/yyyy", "dddd, MMMM d, yyyy", "h:mm:ss tt".
  String short_date_pattern = u"M/d/yyyy";
  String long_date_pattern = u"dddd, MMMM d, yyyy";
  String long_time_pattern = u"h:mm:ss tt";
  String time_separator = u":";
  bool twelve_hour = true;
  String am = u"AM";
  String pm = u"PM";
  String decimal_separator = u".";
  String thousands_separator = u",";
  int grouping = 3;       // digits in a group of the whole part, 0 for none
  int number_digits = 2;  // digits after the decimal separator when a caller asks for the default
  // Money, from LC_MONETARY of the same locale name.
  String currency_symbol = u"$";
  bool currency_symbol_first = true;   // "$5.00"; else "5,00 €"
  bool currency_symbol_spaced = false; // a blank between the amount and the symbol
  int currency_digits = 2;
  bool negative_currency_parentheses = true;  // "($5.00)"; else a minus sign before the amount
  // The last year a two-digit year can mean: years are read in the hundred years that end with it.
  // glibc has no such setting; 2049 is today's regional default (1950-2049), older systems used 2029.
  int two_digit_year_max = 2049;

  // Example: built_in_en_us().month_names[0] == u"January"
  static const Locale& built_in_en_us();
  // The locale named `posix_name` ("fr_FR.UTF-8"); the built-in one for C/POSIX or when not installed.
  // Example: from_posix("fr_FR.UTF-8").short_date_pattern == u"dd/MM/yyyy"
  static Locale from_posix(const std::string& posix_name);
};

// The locale name the environment gives a category: LC_ALL, then `category_variable` ("LC_TIME",
// "LC_NUMERIC"), then LANG; the first that is set and not empty. Empty when none is.
TAVRELLE_PLATFORM_API std::string environment_locale_name(const char* category_variable);

// The process's locale, read once from the environment.
TAVRELLE_PLATFORM_API const Locale& process_locale();

// Pins the locale of the calling thread for the scope's lifetime; scopes nest. The locale must
// outlive the scope (or its repin).
class TAVRELLE_PLATFORM_API ScopedLocale {
 public:
  explicit ScopedLocale(const Locale& locale);
  explicit ScopedLocale(Locale&&) = delete;  // a temporary would be gone before the scope ends
  ~ScopedLocale();
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  // Pins another locale in this scope's place: at once when no scope opened since is still open,
  // else when those close. A request's locale changes this way while a language's own pin is open.
  void repin(const Locale& locale) { locale_ = &locale; }
  void repin(Locale&&) = delete;

 private:
  friend const Locale& server_locale();
  const Locale* locale_;
  const ScopedLocale* previous_;
};

// The locale in force on this thread: the pinned one, else the process's.
TAVRELLE_PLATFORM_API const Locale& server_locale();

}  // namespace tavrelle
