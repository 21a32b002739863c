#pragma once
// Locale identifiers (LCIDs) as pages name locales: 1033 is en-US, 1036 fr-FR. One table serves the
// page languages and the page objects (Session.LCID, SetLocale, GetLocale), each identifier with its
// tag and the system locale that holds its regional settings.
#include <cstdint>
#include <string_view>

#include "platform/automation/variant.h"
#include "platform/export.h"
#include "platform/services/server_locale.h"

namespace tavrelle {

struct TAVRELLE_PLATFORM_API LocaleId {
  std::int32_t lcid;
  std::u16string_view tag;  // lower case, "fr-fr"
  const char* posix_name;   // "fr_FR.UTF-8"
};

// The entry of an identifier; nullptr for one the table does not hold.
// Example: find_locale_id(1036)->tag == u"fr-fr"; find_locale_id(9999) == nullptr
TAVRELLE_PLATFORM_API const LocaleId* find_locale_id(std::int32_t lcid);
// The entry of a tag, compared case-blind.
// Example: find_locale_tag(u"FR-fr")->lcid == 1036
TAVRELLE_PLATFORM_API const LocaleId* find_locale_tag(StringView tag);

// The identifier of a locale, by its name ("fr_FR.UTF-8", "fr-FR"); 1033 for one the table does not
// hold.
// Example: lcid_of(Locale::built_in_en_us()) == 1033
TAVRELLE_PLATFORM_API std::int32_t lcid_of(const Locale& locale);

// The locale of an entry, read from the system once and kept for the process, so that it can be
// pinned (ScopedLocale) from any thread. A locale that is not installed gives the built-in English
// settings under the entry's name, so that lcid_of still answers the entry's identifier; 1033 is
// always the built-in English, whatever the system's en_US writes.
// Example: locale_of(*find_locale_id(1033)).short_date_pattern == u"M/d/yyyy"
TAVRELLE_PLATFORM_API const Locale& locale_of(const LocaleId& id);

// The locale an identifier names, as a page sets it: 0 and the system's and user's defaults (2048,
// 1024) name the process's locale; nullptr for an identifier the table does not hold.
// Example: locale_for_lcid(1036)->name == "fr_FR.UTF-8"; locale_for_lcid(9999) == nullptr
TAVRELLE_PLATFORM_API const Locale* locale_for_lcid(std::int32_t lcid);

}  // namespace tavrelle
