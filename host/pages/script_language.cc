#include "host/pages/script_language.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/text/unicode.h"

namespace tavrelle::pages {

void ScriptLanguages::add(std::unique_ptr<ScriptLanguage> language) {
  if (!language) throw std::invalid_argument("ScriptLanguages::add: no language");
  languages_.push_back(std::move(language));
  if (!default_) default_ = languages_.back().get();
}

const ScriptLanguage* ScriptLanguages::find(std::string_view directive_value) const {
  for (const auto& language : languages_)
    if (language->answers_to(directive_value)) return language.get();
  return nullptr;
}

bool ScriptLanguages::set_default(std::string_view directive_value) {
  const ScriptLanguage* language = find(directive_value);
  if (!language) return false;
  default_ = language;
  return true;
}

std::string ScriptLanguages::names() const {
  std::string out;
  for (const auto& language : languages_) {
    if (!out.empty()) out += ", ";
    out += language->name();
  }
  return out;
}

String timed_out_text(std::chrono::milliseconds limit) {
  const auto whole = limit.count() / 1000;
  const auto tenths = (limit.count() % 1000) / 100;
  const std::string amount = std::to_string(whole) + (tenths ? "." + std::to_string(tenths) : "") + " s";
  return utf16("The page ran longer than " + amount + " and was stopped");
}

}  // namespace tavrelle::pages
