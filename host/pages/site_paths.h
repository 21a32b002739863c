#pragma once
// Paths of the site: request paths and include paths are mapped to files under the site root and
// never leave it, whether through "..", a symbolic link or an encoded dot.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tavrelle::pages {

enum class PathVerdict {
  Found,      // an existing file or directory under the root
  NotFound,   // nothing there, or it lies outside the root through a link
  Malformed,  // "..", a backslash, a NUL or an empty segment where none belongs
};

struct ResolvedPath {
  PathVerdict verdict = PathVerdict::NotFound;
  std::filesystem::path file;  // canonical, when Found
  std::string virtual_path;    // the request path without "." and empty segments, when Found
  bool is_directory = false;   // when Found
  // The file's version as the lookup found it, when Found and reached through no link: its
  // modification time (ns), size and inode, as a stat of `file` gives them.
  bool version_known = false;
  std::int64_t modified_ns = 0;
  std::int64_t size = -1;
  std::uint64_t inode = 0;
};

// Maps a decoded request path ("/dir/page.asp") to what lies under `root` (canonical). The path must
// start with "/"; "." segments are dropped.
ResolvedPath resolve_site_path(const std::filesystem::path& root, std::string_view request_path);

// True when `canonical` is `root` or lies below it; both canonical.
bool is_within(const std::filesystem::path& root, const std::filesystem::path& canonical);

// The virtual path of a canonical file under `root`: "/" and the relative path with "/" separators.
std::string virtual_path_of(const std::filesystem::path& root, const std::filesystem::path& canonical);

}  // namespace tavrelle::pages
