// GMTToDateTime on arbitrary text, checked against a step-by-step reading through the platform
// services (reference_reader.cc): the same result or the same error, and the same text left in
// place. The first byte picks the server locale and how the rest becomes UTF-16 (UTF-8, or one unit
// per byte). A text that reads as a date also goes through DateTimeToGMT, checked against the
// formatter's pieces; a date read back from RFC 1123 or asctime must be the date written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "date/nelvo_date.h"
#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/services/clock.h"
#include "platform/services/server_locale.h"
#include "platform/services/variant_conversion.h"
#include "reference_reader.h"

namespace {

using namespace tavrelle;
using tavrelle::date::NelvoDate;

struct Outcome {
  HResult number = S_OK;
  double date = 0;
  String text;  // left in place
  ErrorInfo error;
};

bool same(const Outcome& a, const Outcome& b) {
  if (a.number != b.number || a.text != b.text) return false;
  if (failed(a.number)) return a.error.source == b.error.source && a.error.description == b.error.description;
  return std::memcmp(&a.date, &b.date, sizeof a.date) == 0;
}

Outcome component_reading(NelvoDate& object, String text) {
  Outcome o;
  o.number = object.GMTToDateTime(&text, &o.date);
  o.text = std::move(text);
  if (failed(o.number)) o.error = take_error_info().value_or(ErrorInfo{});
  return o;
}

Outcome reference_reading(String text) {
  Outcome o;
  try {
    o.date = fuzzing::reference_gmt_to_date_time(text);
  } catch (const AutomationError& e) {
    o.number = e.number();
    o.error = {e.source(), e.description()};
  }
  o.text = std::move(text);
  return o;
}

const Locale& locale_for(std::uint8_t selector) {
  static const Locale french = Locale::from_posix("fr_FR.UTF-8");
  static const Locale german = Locale::from_posix("de_DE.UTF-8");
  static const Locale swedish = Locale::from_posix("sv_SE.UTF-8");
  switch (selector & 3) {
    case 1: return french;
    case 2: return german;
    case 3: return swedish;
    default: return Locale::built_in_en_us();
  }
}

void check_writing(NelvoDate& object, const Variant& date) {
  for (const char16_t* layout : {u"RFC1123", u"RFC850", u"ASCTIME"}) {
    Variant value = date;
    String format = layout, text;
    const HResult hr = object.DateTimeToGMT(&value, &format, &text);
    take_error_info();
    std::optional<String> expected;
    try {
      expected = fuzzing::reference_date_time_to_gmt(date, layout);
    } catch (const AutomationError& e) {
      if (hr != e.number()) std::abort();
    }
    if (expected && (failed(hr) || text != *expected)) std::abort();
  }
}

void check_round_trip(NelvoDate& object, double date) {
  for (const char16_t* layout : {u"RFC1123", u"ASCTIME"}) {
    Variant value = Variant::date(date);
    String format = layout, text;
    if (failed(object.DateTimeToGMT(&value, &format, &text))) std::abort();
    double back = 0;
    if (failed(object.GMTToDateTime(&text, &back))) std::abort();
    if (parts_from_date(back) != parts_from_date(date)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static NelvoDate* const object = NelvoDate::create();
  static const FixedClock clock(*date_from_parts({2002, 6, 15, 10, 30, 0, 0}));
  ScopedClock pinned_clock(clock);
  ScopedLocale pinned_locale(locale_for(data[0]));

  String text;
  if (data[0] & 4) {
    for (std::size_t i = 1; i < size; ++i) text += static_cast<char16_t>(data[i]);
  } else {
    text = utf16(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
  }

  const Outcome read = component_reading(*object, text);
  if (!same(read, reference_reading(text))) std::abort();
  if (succeeded(read.number)) {
    if (!parts_from_date(read.date)) std::abort();
    check_round_trip(*object, read.date);
  }
  if (is_date(Variant::string(text))) check_writing(*object, Variant::string(text));
  return 0;
}
