#include "host/pages/request_locale.h"

#include "host/objects/session.h"

namespace tavrelle::pages {

void RequestLocale::set_lcid(std::int32_t lcid) { pin_.repin(host::locale_for_page(lcid, u"Page host")); }

}  // namespace tavrelle::pages
