#include "platform/services/locale_ids.h"

#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tavrelle {
namespace {

constexpr LocaleId kLocaleIds[] = {
    {1033, u"en-us", "en_US.UTF-8"}, {2057, u"en-gb", "en_GB.UTF-8"}, {3081, u"en-au", "en_AU.UTF-8"},
    {4105, u"en-ca", "en_CA.UTF-8"}, {1036, u"fr-fr", "fr_FR.UTF-8"}, {2060, u"fr-be", "fr_BE.UTF-8"},
    {3084, u"fr-ca", "fr_CA.UTF-8"}, {4108, u"fr-ch", "fr_CH.UTF-8"}, {1031, u"de-de", "de_DE.UTF-8"},
    {3079, u"de-at", "de_AT.UTF-8"}, {2055, u"de-ch", "de_CH.UTF-8"}, {1040, u"it-it", "it_IT.UTF-8"},
    {3082, u"es-es", "es_ES.UTF-8"}, {1034, u"es-es_tradnl", "es_ES.UTF-8"}, {1043, u"nl-nl", "nl_NL.UTF-8"},
    {2067, u"nl-be", "nl_BE.UTF-8"}, {1046, u"pt-br", "pt_BR.UTF-8"}, {2070, u"pt-pt", "pt_PT.UTF-8"},
    {1053, u"sv-se", "sv_SE.UTF-8"}, {1044, u"nb-no", "nb_NO.UTF-8"}, {1030, u"da-dk", "da_DK.UTF-8"},
    {1035, u"fi-fi", "fi_FI.UTF-8"}, {1045, u"pl-pl", "pl_PL.UTF-8"}, {1049, u"ru-ru", "ru_RU.UTF-8"},
    {1041, u"ja-jp", "ja_JP.UTF-8"}, {2052, u"zh-cn", "zh_CN.UTF-8"},
};

constexpr std::int32_t kSystemDefault = 2048;
constexpr std::int32_t kUserDefault = 1024;

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// "fr_FR.UTF-8", "fr-FR" and "fr_FR" all name the tag "fr-fr".
String tag_of(std::string_view locale_name) {
  String tag;
  for (char c : locale_name.substr(0, locale_name.find_first_of(".@")))
    tag += c == '_' ? u'-' : lower(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return tag;
}

}  // namespace

const LocaleId* find_locale_id(std::int32_t lcid) {
  for (const LocaleId& id : kLocaleIds)
    if (id.lcid == lcid) return &id;
  return nullptr;
}

const LocaleId* find_locale_tag(StringView tag) {
  for (const LocaleId& id : kLocaleIds)
    if (id.tag.size() == tag.size() &&
        std::equal(tag.begin(), tag.end(), id.tag.begin(), [](char16_t a, char16_t b) { return lower(a) == b; }))
      return &id;
  return nullptr;
}

std::int32_t lcid_of(const Locale& locale) {
  const LocaleId* id = find_locale_tag(tag_of(locale.name));
  return id ? id->lcid : 1033;
}

const Locale& locale_of(const LocaleId& id) {
  static std::mutex mutex;
  static std::map<std::int32_t, std::unique_ptr<Locale>> cache;
  std::lock_guard lock(mutex);
  auto& slot = cache[id.lcid];
  if (!slot) {
    // 1033 names the en-US conventions pages were written under (1/5/2002 2:03:09 PM, ($5.00)), not
    // glibc's en_US, which pads days and hours with zeros and writes -$5.00. The server's own locale
    // (LANG and the like) still follows glibc.
    slot = std::make_unique<Locale>(id.lcid == 1033 ? Locale::built_in_en_us() : Locale::from_posix(id.posix_name));
    if (id.lcid != 1033 && lcid_of(*slot) != id.lcid) slot->name = id.posix_name;
  }
  return *slot;
}

const Locale* locale_for_lcid(std::int32_t lcid) {
  if (lcid == 0 || lcid == kSystemDefault || lcid == kUserDefault) return &process_locale();
  const LocaleId* id = find_locale_id(lcid);
  return id ? &locale_of(*id) : nullptr;
}

}  // namespace tavrelle
