// Request paths mapped to the files of a site: what is found, under which virtual path, and what
// never leaves the root, whether through "..", a link or a part that is no folder.
#include "host/pages/site_paths.h"

#include <gtest/gtest.h>

#include "test_site.h"

namespace tavrelle::pages {
namespace {

namespace fs = std::filesystem;
using testing_support::TestSite;

TEST(SitePaths, RequestPathsMapToTheFilesUnderTheRoot) {
  TestSite site;
  site.write("page.asp", "p");
  site.write("sub/inner.asp", "i");
  site.write("../outside/secret.asp", "s");
  fs::create_directory_symlink(site.root() / "sub", site.root() / "linked-dir");
  fs::create_symlink(site.root() / "page.asp", site.root() / "linked.asp");
  fs::create_directory_symlink(site.root().parent_path() / "outside", site.root() / "escape");
  fs::create_symlink(site.root() / "nowhere.asp", site.root() / "dangling.asp");
  const fs::path& root = site.root();

  const struct {
    const char* path;
    PathVerdict verdict;
    fs::path file;  // when found
    const char* virtual_path;
    bool is_directory;
  } rows[] = {
      {"/", PathVerdict::Found, root, "/", true},
      {"/page.asp", PathVerdict::Found, root / "page.asp", "/page.asp", false},
      {"//page.asp", PathVerdict::Found, root / "page.asp", "/page.asp", false},
      {"/./sub/./inner.asp", PathVerdict::Found, root / "sub/inner.asp", "/sub/inner.asp", false},
      {"/sub", PathVerdict::Found, root / "sub", "/sub", true},
      {"/sub/", PathVerdict::Found, root / "sub", "/sub", true},
      // Through a link: the file it leads to, under the path as asked for.
      {"/linked.asp", PathVerdict::Found, root / "page.asp", "/linked.asp", false},
      {"/linked-dir/inner.asp", PathVerdict::Found, root / "sub/inner.asp", "/linked-dir/inner.asp", false},
      {"/missing.asp", PathVerdict::NotFound, {}, "", false},
      {"/page.asp/more", PathVerdict::NotFound, {}, "", false},  // a file is no folder
      {"/escape/secret.asp", PathVerdict::NotFound, {}, "", false},  // a link out of the site
      {"/dangling.asp", PathVerdict::NotFound, {}, "", false},
      {"/../outside/secret.asp", PathVerdict::Malformed, {}, "", false},
      {"/sub/../page.asp", PathVerdict::Malformed, {}, "", false},
      {"/sub\\inner.asp", PathVerdict::Malformed, {}, "", false},
      {"page.asp", PathVerdict::Malformed, {}, "", false},
      {"", PathVerdict::Malformed, {}, "", false},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    const ResolvedPath found = resolve_site_path(root, row.path);
    EXPECT_EQ(found.verdict, row.verdict);
    if (row.verdict != PathVerdict::Found) continue;
    EXPECT_EQ(found.file, row.file);
    EXPECT_EQ(found.virtual_path, row.virtual_path);
    EXPECT_EQ(found.is_directory, row.is_directory);
  }
}

}  // namespace
}  // namespace tavrelle::pages
