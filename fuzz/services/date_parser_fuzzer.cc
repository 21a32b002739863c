// The date parser on any text. Beyond not crashing: whatever it accepts is a date of the years
// 100-9999 that the same locale writes and reads back unchanged, and the number reader agrees with
// itself.
#include <cstdint>
#include <cstdlib>

#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/services/date_formatter.h"
#include "platform/services/date_parser.h"
#include "platform/services/variant_conversion.h"
#include "fuzz_locales.h"

using namespace tavrelle;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t selector = data[0];
  const Locale& locale = fuzz::pick_locale(selector);
  const String text = fuzz::input_text(selector, data + 1, size - 1);

  const std::optional<double> date = try_parse_date(text, locale, 2002);
  if (date) {
    if (!is_valid_date(*date)) std::abort();
    const String written = format_date_value(*date, u"General Date", locale);
    const std::optional<double> again = try_parse_date(written, locale, 2002);
    if (!again || *again != *date) std::abort();
  }

  const std::optional<double> number = try_parse_number(text, locale);
  if (number && !(*number == *number)) std::abort();  // never NaN
  return 0;
}
