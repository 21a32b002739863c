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
  static const auto english = string_variant_pairs(kCaptions, &Caption::key, &Caption::en);
  static const auto french = string_variant_pairs(kCaptions, &Caption::key, &Caption::fr);
  for (const auto& key_and_text : column == &Caption::fr ? french : english) table.assign(key_and_text);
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
