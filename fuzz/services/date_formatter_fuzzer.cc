// The date formatter on any pattern and any date, valid or not. Beyond not crashing: a date outside
// the years 100-9999 or a week argument out of range is refused with the invalid-argument error and
// nothing else, and the text stays in proportion to the pattern.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/services/date_formatter.h"
#include "fuzz_locales.h"

using namespace tavrelle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 10) return 0;
  const std::uint8_t selector = data[0];
  const Locale& locale = fuzz::pick_locale(selector);
  double date = 0;
  std::memcpy(&date, data + 1, sizeof date);
  // Mostly dates in range, sometimes the raw bits (NaN, infinities, huge values).
  if (!(selector & 8) && std::isfinite(date)) date = std::fmod(date, 3.7e6) - 6.6e5;
  const int first_day = data[9] % 9 - (selector & 16 ? 1 : 0);  // -1 to 8
  const int first_week = data[9] / 9 % 5;                        // 0 to 4
  const String pattern = fuzz::input_text(selector, data + 10, size - 10);

  const bool valid = is_valid_date(date) && first_day >= 0 && first_day <= 7 && first_week <= 3;
  try {
    const String text = format_date_value(date, pattern, locale, first_day, first_week);
    if (!valid) std::abort();
    // The longest token output is the long date, well under 128 units.
    if (text.size() > pattern.size() * 128 + 128) std::abort();
  } catch (const AutomationError& e) {
    if (valid || e.number() != E_INVALIDARG) std::abort();
  }
  return 0;
}
