#pragma once
// A small site on disk for the web fuzz targets, made once per process under the temporary folder:
//
//   <base>/site/                 the site root
//     index.asp, dir/page.asp, dir/sub/
//     in_link -> dir             a link that stays in the site
//     dir/up -> ..               back to the root: still inside
//     dir/up2 -> ../..           out of the site
//     out_link -> ../outside     out of the site, relative
//     abs_out -> <base>/outside  out of the site, absolute
//     twin -> ../site2           a folder whose name starts like the root's
//     out_file -> ../outside/secret.inc
//     loop -> loop, dangling -> missing
//   <base>/outside/secret.inc, <base>/site2/page.asp
//
// Each target adds files of its own with add_file.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tavrelle::fuzz {

class FuzzSite {
 public:
  FuzzSite() {
    namespace fs = std::filesystem;
    std::string pattern = (fs::temp_directory_path() / "tavrelle-webfuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    base_ = fs::canonical(pattern);
    fs::create_directories(base_ / "site" / "dir" / "sub");
    fs::create_directories(base_ / "outside");
    fs::create_directories(base_ / "site2");
    root_ = fs::canonical(base_ / "site");
    add_file("index.asp", "index");
    add_file("dir/page.asp", "page");
    write(base_ / "outside" / "secret.inc", "secret");
    write(base_ / "site2" / "page.asp", "twin");
    fs::create_directory_symlink("dir", root_ / "in_link");
    fs::create_directory_symlink("..", root_ / "dir" / "up");
    fs::create_directory_symlink("../..", root_ / "dir" / "up2");
    fs::create_directory_symlink("../outside", root_ / "out_link");
    fs::create_directory_symlink(base_ / "outside", root_ / "abs_out");
    fs::create_directory_symlink("../site2", root_ / "twin");
    fs::create_symlink("../outside/secret.inc", root_ / "out_file");
    fs::create_symlink("loop", root_ / "loop");
    fs::create_symlink("missing", root_ / "dangling");
  }
  ~FuzzSite() {
    std::error_code ec;
    std::filesystem::remove_all(base_, ec);
  }
  FuzzSite(const FuzzSite&) = delete;
  FuzzSite& operator=(const FuzzSite&) = delete;

  const std::filesystem::path& root() const { return root_; }
  const std::filesystem::path& base() const { return base_; }

  void add_file(const std::string& relative, std::string_view text) const { write(root_ / relative, text); }

 private:
  static void write(const std::filesystem::path& path, std::string_view text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) std::abort();
  }

  std::filesystem::path base_;
  std::filesystem::path root_;
};

// True when `path` is `root` or lies below it, by the text of both (both lexically normal).
inline bool has_root_prefix(const std::filesystem::path& root, const std::filesystem::path& path) {
  const std::string& r = root.native();
  const std::string& p = path.native();
  return p == r || (p.size() > r.size() && p.compare(0, r.size(), r) == 0 && p[r.size()] == '/');
}

}  // namespace tavrelle::fuzz
