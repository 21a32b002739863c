#include "calendar/captions.h"

namespace tavrelle::calendar {

void load_captions(KeyedCollection& table, StringView language) {
  std::u16string_view Caption::*column = nullptr;
  if (language == u"FR") column = &Caption::fr;
  else if (language == u"EN") column = &Caption::en;
  else return;
  for (const Caption& caption : kCaptions)
    table.assign(Variant::string(caption.key), Variant::string(caption.*column));
}

}  // namespace tavrelle::calendar
