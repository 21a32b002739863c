#include "host/objects/internal/file_operations.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "host/objects/internal/file_errors.h"
#include "host/objects/internal/file_paths.h"
#include "platform/services/automation_date.h"
#include "platform/services/local_zone.h"
#include "platform/text/unicode.h"

namespace tavrelle::host::internal {
namespace {

namespace fs = std::filesystem;

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool has_wildcards(const std::string& name) { return name.find_first_of("*?") != std::string::npos; }

// '*' matches any run, '?' any one byte; letters case-blind.
bool matches(std::string_view pattern, std::string_view name) {
  std::size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || lower(pattern[p]) == lower(name[n]))) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::string folder_of(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) { return path.substr(path.find_last_of('/') + 1); }

std::string joined(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool ends_in_separator(StringView text) { return !text.empty() && (text.back() == u'/' || text.back() == u'\\'); }

bool read_only(const struct stat& st) { return (st.st_mode & S_IWUSR) == 0; }

// The entries a source names: the one path, or those its last name's wildcards match (files or
// folders, as `folders` says). None is `missing`; a missing folder Path not found.
std::vector<std::string> sources_of(StringView spec, bool folders, HResult missing) {
  if (spec.empty()) raise_file_error(kBadArgument);
  const std::string path = native_path(spec);
  const std::string name = name_of(path);
  if (!has_wildcards(name)) {
    const std::optional<struct stat> st = status_of(path);
    if (!st) raise_system_error(ENOENT, path, missing);
    if (S_ISDIR(st->st_mode) != folders) raise_file_error(missing);
    return {path};
  }
  const std::string folder = folder_of(path);
  if (!is_folder(folder)) raise_file_error(kPathNotFound);
  std::vector<std::string> found;
  for (const std::string& entry : entries_of(folder, folders))
    if (matches(name, entry)) found.push_back(joined(folder, entry));
  if (found.empty()) raise_file_error(missing);
  return found;
}

// Where a source goes: into the destination folder when there are several sources or the destination
// ends in a separator, else to the destination itself.
std::string target_of(const std::string& source, StringView destination, bool into_folder) {
  if (destination.empty()) raise_file_error(kBadArgument);
  const std::string dest = native_path(destination);
  if (!into_folder) {
    if (!is_folder(folder_of(dest))) raise_file_error(kPathNotFound);
    return dest;
  }
  if (!is_folder(dest)) raise_file_error(kPathNotFound);
  return joined(dest, name_of(source));
}

bool wildcard_spec(StringView spec) { return has_wildcards(name_of(native_path(spec))); }

[[noreturn]] void raise_filesystem_error(const std::error_code& ec, const std::string& path, HResult missing) {
  raise_system_error(ec.value(), path, missing);
}

void copy_one_file(const std::string& source, const std::string& target, bool overwrite) {
  if (const std::optional<struct stat> st = status_of(target)) {
    if (S_ISDIR(st->st_mode)) raise_file_error(kPermissionDenied);
    if (!overwrite) raise_file_error(kFileAlreadyExists);
    if (read_only(*st)) raise_file_error(kPermissionDenied);
  }
  std::error_code ec;
  fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec);
  if (ec) raise_filesystem_error(ec, target, kPathNotFound);
}

void move_one(const std::string& source, const std::string& target, bool folder) {
  if (status_of(target)) raise_file_error(kFileAlreadyExists);
  if (::rename(source.c_str(), target.c_str()) == 0) return;
  if (errno != EXDEV) raise_system_error(errno, source, folder ? kPathNotFound : kFileNotFound);
  // Another file system: copy, then remove the source.
  std::error_code ec;
  fs::copy(source, target, fs::copy_options::recursive, ec);
  if (ec) raise_filesystem_error(ec, target, kPathNotFound);
  fs::remove_all(source, ec);
  if (ec) raise_filesystem_error(ec, source, kPathNotFound);
}

}  // namespace

std::optional<struct stat> status_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return st;
}

bool is_folder(const std::string& path) {
  const std::optional<struct stat> st = status_of(path);
  return st && S_ISDIR(st->st_mode);
}

bool is_file(const std::string& path) {
  const std::optional<struct stat> st = status_of(path);
  return st && !S_ISDIR(st->st_mode);
}

double local_date(const timespec& time) {
  local_zone_generation(time.tv_sec);
  std::tm tm{};
  if (!localtime_r(&time.tv_sec, &tm)) return 0;
  const DateTimeParts p{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
                        tm.tm_sec > 59 ? 59 : tm.tm_sec, 0};
  return date_from_parts(p).value_or(0.0);
}

double creation_date(const std::string& path, const struct stat& status) {
  struct statx sx {};
  if (::statx(AT_FDCWD, path.c_str(), 0, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME))
    return local_date(timespec{static_cast<time_t>(sx.stx_btime.tv_sec), static_cast<long>(sx.stx_btime.tv_nsec)});
  return local_date(status.st_ctim);
}

std::vector<std::string> entries_of(const std::string& folder, bool folders) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) raise_system_error(errno, folder, kPathNotFound);
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    if (is_folder(joined(folder, name)) == folders) names.push_back(name);
  }
  ::closedir(dir);
  auto folded = [](std::string name) {
    for (char& c : name) c = lower(c);
    return name;
  };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    return std::pair(folded(a), a) < std::pair(folded(b), b);
  });
  return names;
}

std::uint64_t folder_size(const std::string& folder) {
  std::uint64_t bytes = 0;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec), end;
       !ec && it != end; it.increment(ec)) {
    std::error_code size_ec;
    if (it->is_regular_file(size_ec)) {
      const std::uintmax_t size = it->file_size(size_ec);
      if (!size_ec) bytes += size;
    }
  }
  if (ec && bytes == 0 && !is_folder(folder)) raise_file_error(kPathNotFound);
  return bytes;
}

void delete_files(StringView spec, bool force) {
  for (const std::string& path : sources_of(spec, false, kFileNotFound)) {
    const std::optional<struct stat> st = status_of(path);
    if (st && read_only(*st) && !force) raise_file_error(kPermissionDenied);
    if (::unlink(path.c_str()) != 0) raise_system_error(errno, path, kFileNotFound);
  }
}

void delete_folders(StringView spec, bool force) {
  for (const std::string& path : sources_of(spec, true, kPathNotFound)) {
    const std::optional<struct stat> st = status_of(path);
    if (st && read_only(*st) && !force) raise_file_error(kPermissionDenied);
    std::error_code ec;
    fs::remove_all(path, ec);
    if (ec) raise_filesystem_error(ec, path, kPathNotFound);
  }
}

void copy_files(StringView source, StringView destination, bool overwrite) {
  const bool into = wildcard_spec(source) || ends_in_separator(destination);
  for (const std::string& path : sources_of(source, false, kFileNotFound))
    copy_one_file(path, target_of(path, destination, into), overwrite);
}

void copy_folders(StringView source, StringView destination, bool overwrite) {
  const bool into = wildcard_spec(source) || ends_in_separator(destination);
  for (const std::string& path : sources_of(source, true, kPathNotFound)) {
    const std::string target = target_of(path, destination, into);
    if (const std::optional<struct stat> st = status_of(target)) {
      if (!S_ISDIR(st->st_mode) || !overwrite) raise_file_error(kFileAlreadyExists);
    }
    if (target == path || target.starts_with(path + "/")) raise_file_error(kPermissionDenied);
    std::error_code ec;
    fs::copy(path, target, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    if (ec) raise_filesystem_error(ec, target, kPathNotFound);
  }
}

void move_files(StringView source, StringView destination) {
  const bool into = wildcard_spec(source) || ends_in_separator(destination);
  for (const std::string& path : sources_of(source, false, kFileNotFound))
    move_one(path, target_of(path, destination, into), false);
}

void move_folders(StringView source, StringView destination) {
  const bool into = wildcard_spec(source) || ends_in_separator(destination);
  for (const std::string& path : sources_of(source, true, kPathNotFound)) {
    const std::string target = target_of(path, destination, into);
    if (target.starts_with(path + "/")) raise_file_error(kPermissionDenied);
    move_one(path, target, true);
  }
}

void create_folder(const std::string& path) {
  if (status_of(path)) raise_file_error(kFileAlreadyExists);
  if (::mkdir(path.c_str(), 0777) != 0) raise_system_error(errno, path, kPathNotFound);
}

std::string rename_entry(const std::string& path, StringView name) {
  if (!is_entry_name(name)) raise_file_error(kBadArgument);
  const std::string target = joined(folder_of(path), utf8(name));
  if (target == path) return path;
  if (status_of(target)) raise_file_error(kFileAlreadyExists);
  if (::rename(path.c_str(), target.c_str()) != 0) raise_system_error(errno, path, kFileNotFound);
  return target;
}

Variant size_value(std::uint64_t bytes) {
  if (bytes <= 0x7FFFFFFF) return Variant::i4(static_cast<std::int32_t>(bytes));
  return Variant::r8(static_cast<double>(bytes));
}

}  // namespace tavrelle::host::internal
