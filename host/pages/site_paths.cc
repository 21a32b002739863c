#include "host/pages/site_paths.h"

#include <sys/stat.h>

#include <system_error>

namespace tavrelle::pages {

namespace fs = std::filesystem;

bool is_within(const fs::path& root, const fs::path& canonical) {
  auto r = root.begin();
  auto c = canonical.begin();
  for (; r != root.end(); ++r, ++c) {
    if (r->empty()) continue;  // a trailing separator of the root
    if (c == canonical.end() || *r != *c) return false;
  }
  return true;
}

std::string virtual_path_of(const fs::path& root, const fs::path& canonical) {
  const std::string relative = canonical.lexically_relative(root).generic_string();
  if (relative.empty() || relative == ".") return "/";
  return "/" + relative;
}

ResolvedPath resolve_site_path(const fs::path& root, std::string_view request_path) {
  ResolvedPath result;
  if (request_path.empty() || request_path.front() != '/') {
    result.verdict = PathVerdict::Malformed;
    return result;
  }
  // The path is built as text and each part below the (canonical) root looked at once: it is
  // already canonical unless one of its parts is a link; only then does it need resolving, and a
  // check that it stays in the site.
  std::string candidate = root.native();
  if (candidate.empty() || candidate.back() != '/') candidate += '/';
  const std::size_t below_root = candidate.size();
  std::string normal;
  bool linked = false;
  bool is_directory = true;  // the root itself
  std::size_t pos = 1;
  while (pos <= request_path.size()) {
    std::size_t end = request_path.find('/', pos);
    if (end == std::string_view::npos) end = request_path.size();
    const std::string_view segment = request_path.substr(pos, end - pos);
    pos = end + 1;
    if (segment.empty() || segment == ".") continue;  // "//" and "/./" name the same place
    if (segment == ".." || segment.find('\\') != std::string_view::npos ||
        segment.find('\0') != std::string_view::npos) {
      result.verdict = PathVerdict::Malformed;
      return result;
    }
    if (!normal.empty()) candidate += '/';
    candidate += segment;
    normal += '/';
    normal += segment;
  }
  for (std::size_t at = below_root; at < candidate.size() && !linked;) {
    std::size_t end = candidate.find('/', at);
    if (end == std::string::npos) end = candidate.size();
    struct stat st;
    candidate[end] = '\0';  // the part up to here (the terminator when at the end)
    const bool there = ::lstat(candidate.c_str(), &st) == 0;
    if (end < candidate.size()) candidate[end] = '/';
    if (!there) return result;
    linked = S_ISLNK(st.st_mode);
    is_directory = S_ISDIR(st.st_mode);
    at = end + 1;
    if (at >= candidate.size() && S_ISREG(st.st_mode)) {
      result.version_known = true;
      result.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
      result.size = static_cast<std::int64_t>(st.st_size);
      result.inode = static_cast<std::uint64_t>(st.st_ino);
    }
  }
  if (normal.empty()) candidate = root.native();  // the root, as it was given
  std::error_code ec;
  fs::path real;
  if (linked) {
    real = fs::canonical(candidate, ec);
    if (ec || !is_within(root, real)) return result;  // missing, or a link that leads out of the site
    is_directory = fs::status(real, ec).type() == fs::file_type::directory;
  } else {
    real = std::move(candidate);
  }
  result.is_directory = is_directory;
  result.verdict = PathVerdict::Found;
  // The path as asked for, so that a page reached through a link posts back to the same place.
  result.virtual_path = normal.empty() ? "/" : normal;
  result.file = std::move(real);
  return result;
}

}  // namespace tavrelle::pages
