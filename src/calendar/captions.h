#pragma once
// The calendar's fixed words in English and French, kept in a keyed collection of the object so that
// a change of language takes effect at once.
#include <string_view>
#include <utility>

#include "calendar/host_links.h"

namespace tavrelle::calendar {

struct Caption {
  std::u16string_view key;
  std::u16string_view en;
  std::u16string_view fr;
};

// In the order in which the table is loaded.
inline constexpr Caption kCaptions[] = {
    {u"D1", u"Sun", u"Dim"},
    {u"D2", u"Mon", u"Lun"},
    {u"D3", u"Tue", u"Mar"},
    {u"D4", u"Wed", u"Mer"},
    {u"D5", u"Thu", u"Jeu"},
    {u"D6", u"Fri", u"Ven"},
    {u"D7", u"Sat", u"Sam"},
    {u"M1", u"January", u"Janvier"},
    {u"M2", u"February", u"F\u00e9vrier"},
    {u"M3", u"March", u"Mars"},
    {u"M4", u"April", u"Avril"},
    {u"M5", u"May", u"Mai"},
    {u"M6", u"June", u"Juin"},
    {u"M7", u"July", u"Juillet"},
    {u"M8", u"August", u"Ao\u00fbt"},
    {u"M9", u"September", u"Septembre"},
    {u"M10", u"October", u"Octobre"},
    {u"M11", u"November", u"Novembre"},
    {u"M12", u"December", u"D\u00e9cembre"},
    {u"B1", u"Close", u"Fermer"},
    {u"C1", u"Confirm the selection?", u"Confimez-vous votre s\u00e9lection ?"},
    {u"BCKYEAR", u"Previous year", u"Ann\u00e9e pr\u00e9c\u00e9dente"},
    {u"BCKMONTH", u"Previous month", u"Mois pr\u00e9c\u00e9dent"},
    {u"NXTMONTH", u"Next month", u"Mois suivant"},
    {u"NXTYEAR", u"Next year", u"Ann\u00e9e suivante"},
};

// Assigns the captions of `language` ("EN" or "FR", compared exactly) to the table through its item
// property, adding missing keys. Any other text leaves the table as it is.
void load_captions(KeyedCollection& table, StringView language);

// The object's caption table: a keyed collection of the host that the object never hands out, so
// only its loads write there and, once a language is loaded, it holds exactly that language's
// captions. A caption is therefore read from the loaded column here, without a call to the host,
// and loading the language the table holds already makes no call. Before any load the table is
// empty and every caption reads as the empty text.
class CaptionTable {
 public:
  CaptionTable() = default;
  explicit CaptionTable(KeyedCollection table) : table_(std::move(table)) {}

  // load_captions on the table, unless it holds that language already.
  void load(StringView language);
  // The caption with `key`; the empty text when no language is loaded or the key is no caption's.
  StringView text(StringView key) const;

 private:
  KeyedCollection table_;
  std::u16string_view Caption::*loaded_ = nullptr;  // the column the table holds; none before a load
};

}  // namespace tavrelle::calendar
