// GMTToDateTime on arbitrary text. The first byte picks the server locale and how the rest becomes
// UTF-16 (UTF-8, or one unit per byte). A call may refuse the text, with its own error or the
// platform's, but nothing else: any other result code, a date outside the years 100-9999, or a date
// that DateTimeToGMT and GMTToDateTime do not bring back unchanged stops the run.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "date/nelvo_date.h"
#include "platform/automation/error.h"
#include "platform/services/automation_date.h"
#include "platform/services/clock.h"
#include "platform/services/server_locale.h"

namespace {

using namespace tavrelle;
using tavrelle::component::NelvoDate;

bool is_expected_refusal(HResult hr) {
  return hr == hresult(0x80040002) || hr == DISP_E_TYPEMISMATCH || hr == DISP_E_OVERFLOW || hr == E_INVALIDARG;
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

  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  String text;
  if (data[0] & 4) {
    for (std::size_t i = 1; i < size; ++i) text += static_cast<char16_t>(data[i]);
  } else {
    text = utf16(bytes);
  }

  double result = 0;
  const HResult hr = object->GMTToDateTime(&text, &result);
  take_error_info();
  if (failed(hr)) {
    if (!is_expected_refusal(hr)) std::abort();
    return 0;
  }
  if (!parts_from_date(result)) std::abort();
  check_round_trip(*object, result);
  return 0;
}
