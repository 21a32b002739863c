#include "calendar/captions.h"

namespace tavrelle::calendar {
namespace {

using Column = std::u16string_view Caption::*;

Column column_of(StringView language) {
  if (language == u"FR") return &Caption::fr;
  if (language == u"EN") return &Caption::en;
  return nullptr;
}

void assign_column(KeyedCollection& table, Column column) {
  static const auto keys = string_variants(kCaptions, &Caption::key);
  static const auto english = string_variants(kCaptions, &Caption::en);
  static const auto french = string_variants(kCaptions, &Caption::fr);
  const auto& texts = column == &Caption::fr ? french : english;
  for (std::size_t i = 0; i < std::size(kCaptions); ++i) table.assign(keys[i], texts[i]);
}

}  // namespace

void load_captions(KeyedCollection& table, StringView language) {
  if (const Column column = column_of(language)) assign_column(table, column);
}

void CaptionTable::load(StringView language) {
  const Column column = column_of(language);
  if (!column || column == loaded_) return;
  assign_column(table_, column);
  loaded_ = column;
}

StringView CaptionTable::text(StringView key) const {
  if (!loaded_) return {};
  for (const Caption& caption : kCaptions)
    if (caption.key == key) return caption.*loaded_;
  return {};
}

}  // namespace tavrelle::calendar
