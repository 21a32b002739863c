#include "date/http_date_text.h"

#include <algorithm>

#include "platform/services/text.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::date::http_date_text {

bool is_upper_ascii(StringView text) {
  return std::none_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x80 || (c >= u'a' && c <= u'z'); });
}

std::int16_t FindLastPos(int start, StringView text, StringView search, int mode) {
  constexpr int kMostOccurrences = 20;
  // Without letters the case-blind search finds what the exact one finds, only slower.
  const bool has_letters = std::any_of(search.begin(), search.end(), [](char16_t c) {
    return c >= 0x80 || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
  });
  if (!has_letters) mode = 0;
  int last = 0;
  int found = find_text(start, text, search, mode);
  for (int count = 0; found > 0 && count < kMostOccurrences; ++count) {
    last = found;
    found = find_text(found + 1, text, search, mode);
  }
  return to_int16(Variant::i4(last));
}

String ReplaceAll(String text, StringView search, StringView replacement) {
  // Each search starts again from the beginning of the text; the text before the last occurrence
  // held none, so the search resumes where a new one could begin, just before the replacement.
  int from = 1;
  for (int at = find_text(from, text, search, 0); at > 0; at = find_text(from, text, search, 0)) {
    text.replace(static_cast<std::size_t>(at - 1), search.size(), replacement);
    from = std::max(1, at - text_length(search) + 1);
  }
  return text;
}

String MonthNamesToNumbers(String& text) {
  if (!is_upper_ascii(text)) text = upper_text(text);
  // One pass from the left replaces what ReplaceAll with each name, January first, would: a number
  // never forms a new name, and the only names that can overlap ("JANOV", "JUNOV") put the one of
  // the earlier month first, which the pass from the left also takes.
  String numbered;
  numbered.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const StringView rest = StringView(text).substr(at);
    const auto name = std::find_if(kMonthNamesRead.begin(), kMonthNamesRead.end(),
                                   [&](StringView month) { return rest.starts_with(month); });
    if (name != kMonthNamesRead.end()) {
      numbered += kMonthNumbersWritten[static_cast<std::size_t>(name - kMonthNamesRead.begin())];
      at += name->size();
    } else {
      numbered += text[at++];
    }
  }
  return numbered;
}

}  // namespace tavrelle::date::http_date_text
