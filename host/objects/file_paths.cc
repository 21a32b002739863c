#include "host/objects/internal/file_paths.h"

#include <filesystem>

#include "host/objects/internal/file_errors.h"
#include "platform/text/unicode.h"

namespace tavrelle::host::internal {
namespace {

bool is_separator(char16_t c) { return c == u'/' || c == u'\\'; }

// The path without the separators at its end (the root stays as it is).
StringView without_trailing_separators(StringView path) {
  std::size_t end = path.size();
  while (end > 1 && is_separator(path[end - 1])) --end;
  return path.substr(0, end);
}

// Where the last name starts in a path without trailing separators.
std::size_t last_name_at(StringView path) {
  std::size_t at = path.size();
  while (at > 0 && !is_separator(path[at - 1])) --at;
  if (at == 0 && path.size() >= 2 && path[1] == u':') return 2;  // "C:name"
  return at;
}

}  // namespace

String file_name_of(StringView path) {
  const StringView p = without_trailing_separators(path);
  return String(p.substr(last_name_at(p)));
}

String base_name_of(StringView path) {
  const String name = file_name_of(path);
  const std::size_t dot = name.rfind(u'.');
  return dot == String::npos ? name : name.substr(0, dot);
}

String extension_of(StringView path) {
  const String name = file_name_of(path);
  const std::size_t dot = name.rfind(u'.');
  return dot == String::npos ? String() : name.substr(dot + 1);
}

String parent_folder_of(StringView path) {
  const StringView p = without_trailing_separators(path);
  std::size_t at = last_name_at(p);
  if (at == p.size()) return {};  // the root itself
  while (at > 0 && is_separator(p[at - 1])) --at;
  if (at == 0) return p.size() > 0 && is_separator(p[0]) ? String(p.substr(0, 1)) : String();
  if (at == 2 && p[1] == u':') return String(p.substr(0, p.size() > 2 && is_separator(p[2]) ? 3 : 2));
  return String(p.substr(0, at));
}

String build_path(StringView path, StringView name) {
  if (path.empty()) return String(name);
  const bool backslashes = path.find(u'/') == StringView::npos && path.find(u'\\') != StringView::npos;
  std::size_t end = path.size();
  while (end > 0 && is_separator(path[end - 1])) --end;
  std::size_t start = 0;
  while (start < name.size() && is_separator(name[start])) ++start;
  String out(path.substr(0, end));
  if (!(end == 2 && path[1] == u':' && end == path.size())) out += backslashes ? u'\\' : u'/';
  out += name.substr(start);
  return out;
}

String drive_name_of(StringView path) {
  if (path.size() >= 2 && path[1] == u':' && ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z')))
    return String(path.substr(0, 2));
  return {};
}

std::string native_path(StringView path) {
  namespace fs = std::filesystem;
  // A NUL would end the path the system calls see early: "/srv/x.txt\0.gif" is no name of "/srv/x.txt".
  if (path.find(u'\0') != StringView::npos) raise_file_error(kBadFileName);
  std::string text = utf8(path);
  for (char& c : text)
    if (c == '\\') c = '/';
  fs::path p(text);
  if (p.is_relative()) {
    std::error_code ec;
    p = fs::current_path(ec) / p;
  }
  std::string out = p.lexically_normal().string();
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

bool is_entry_name(StringView name) {
  return !name.empty() && name != u"." && name != u".." &&
         name.find_first_of(StringView(u"/\\\0", 3)) == StringView::npos;
}

}  // namespace tavrelle::host::internal
