#include "host/objects/server_variables.h"

namespace tavrelle::host {

namespace {

char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

}  // namespace

ServerVariables::ServerVariables(std::initializer_list<std::pair<String, String>> given) {
  for (const auto& [name, value] : given) add(StringView(name), StringView(value));
}

ServerVariables::ServerVariables(const std::vector<std::pair<String, String>>& given) {
  for (const auto& [name, value] : given) add(StringView(name), StringView(value));
}

void ServerVariables::reserve(std::size_t count, std::size_t bytes) {
  entries_.reserve(count);
  text_.reserve(bytes);
}

void ServerVariables::add(std::string_view name, std::string_view value) {
  const auto at = static_cast<std::uint32_t>(text_.size());
  const auto name_size = static_cast<std::uint32_t>(name.size());
  text_.resize(text_.size() + name.size() + value.size());
  name.copy(text_.data() + at, name.size());
  value.copy(text_.data() + at + name_size, value.size());
  entries_.push_back({{at, name_size}, {at + name_size, static_cast<std::uint32_t>(value.size())}});
}

void ServerVariables::add(StringView name, StringView value) { add(utf8(name), utf8(value)); }

// The last value ends the text: it grows in place.
void ServerVariables::extend_last(std::string_view more) {
  text_ += more;
  entries_.back().value.size += static_cast<std::uint32_t>(more.size());
}

bool ServerVariables::is_called(std::size_t i, StringView name) const {
  const std::string_view n = this->name(i);
  if (n.size() != name.size()) return false;
  for (std::size_t k = 0; k < n.size(); ++k)
    if (name[k] >= 0x80 || fold(static_cast<char16_t>(static_cast<unsigned char>(n[k]))) != fold(name[k])) return false;
  return true;
}

std::size_t ServerVariables::position(std::string_view name, std::size_t from) const {
  for (std::size_t i = from; i < entries_.size(); ++i) {
    const std::string_view n = this->name(i);
    if (n.size() != name.size()) continue;
    std::size_t k = 0;
    while (k < n.size() && fold(n[k]) == fold(name[k])) ++k;
    if (k == n.size()) return i;
  }
  return entries_.size();
}

std::optional<String> ServerVariables::first(StringView name) const {
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (is_called(i, name)) return utf16(value(i));
  return std::nullopt;
}

std::optional<String> ServerVariables::find(StringView name) const {
  std::optional<String> found;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (!is_called(i, name)) continue;
    if (found) {
      *found += u", ";
      *found += utf16(value(i));
    } else {
      found = utf16(value(i));
    }
  }
  return found;
}

std::vector<String> ServerVariables::values(StringView name) const {
  std::vector<String> found;
  for (std::size_t i = 0; i < entries_.size(); ++i)
    if (is_called(i, name)) found.push_back(utf16(value(i)));
  return found;
}

std::vector<std::pair<String, String>> ServerVariables::fields() const {
  std::vector<std::pair<String, String>> all;
  all.reserve(entries_.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) all.emplace_back(utf16(name(i)), utf16(value(i)));
  return all;
}

}  // namespace tavrelle::host
