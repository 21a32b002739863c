// What the TZ variable names: a zone of the database, the system's local zone, or a rule for the
// C library.
#include "platform/timezone/internal/tz_variable.h"

#include <filesystem>
#include <system_error>

namespace tavrelle::timezone_internal {
namespace {

// "posix/Europe/Paris" and "right/Europe/Paris" are Europe/Paris with other second counts.
std::string without_variant_folder(std::string name) {
  for (std::string_view folder : {"posix/", "right/"})
    if (name.starts_with(folder)) return name.substr(folder.size());
  return name;
}

}  // namespace

TzSetting read_tz_variable(const char* tz) {
  using Kind = TzSetting::Kind;
  if (!tz) return {Kind::SystemLocal, {}};
  std::string_view value(tz);
  if (value.empty()) return {Kind::DatabaseName, "UTC"};
  if (value.front() == ':') value.remove_prefix(1);
  if (value.empty()) return {Kind::SystemLocal, {}};
  if (value.front() != '/') return {Kind::DatabaseName, without_variant_folder(std::string(value))};

  std::error_code error;
  const std::filesystem::path file = std::filesystem::canonical(std::filesystem::path(value), error);
  if (error) return {Kind::Rule, std::string(value)};
  const std::filesystem::path relative = file.lexically_relative(kZoneInfoDirectory);
  if (relative.empty() || relative.native().starts_with("..")) return {Kind::Rule, std::string(value)};
  return {Kind::DatabaseName, without_variant_folder(relative.generic_string())};
}

}  // namespace tavrelle::timezone_internal
