#pragma once
// The page compiler: turns a page in the classic page syntax into one program in the page's language.
//
//   <%@ LANGUAGE="JScript" %>          directive; only as the first code block of the page; without it
//                                      the page is in the site's default language; it may also say
//                                      ENABLESESSIONSTATE=False (True or False, case-blind),
//                                      CODEPAGE=1252 (one the response can be written in), LCID=1036
//                                      (a number) and TRANSACTION (ignored)
//   <% statements %>                   code, run in page order
//   <%= expression %>                  the expression's value written to the response
//   <SCRIPT RUNAT="Server">...</SCRIPT> code whose page-level statements run after the rest of the
//                                      page; with LANGUAGE naming the page's other language, a
//                                      program of its own (`other_program`) that runs before the page
//   <!-- #include file="x.inc" -->     the file's text, relative to the including file
//   <!-- #include virtual="/x.inc" --> the same, relative to the site root
//
// Text between the blocks is kept in `literals` and written by index, so the program never carries it
// as string literals; the language says how a write of literal N and of a value look in its program. The program keeps the lines of the page: a line of `script` maps back to a file
// and a line through `origin`, for error reports.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/pages/script_language.h"
#include "platform/automation/dispatch.h"  // variant.h needs IDispatch complete

namespace tavrelle::pages {

// A file the compiled page was made from, with what it looked like then: a change of any of these
// means the page is compiled again.
struct FileStamp {
  std::filesystem::path path;
  std::int64_t modified_ns = 0;
  std::int64_t size = -1;  // -1: the file could not be read
  std::uint64_t inode = 0;
  friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

struct CompiledPage {
  const ScriptLanguage* language = nullptr;  // what the program is written in
  std::string script;             // the program, UTF-8
  std::vector<String> literals;   // page text between code blocks
  std::vector<std::string> files; // virtual paths; [0] is the page itself
  struct Origin {
    std::uint32_t file;  // index into `files`
    std::uint32_t line;  // 1-based
  };
  std::vector<Origin> lines;         // origin of each line of `script`, [0] for line 1
  std::vector<FileStamp> sources;    // the page and every file it includes
  // False when the directive says ENABLESESSIONSTATE=False: the page runs without a session.
  bool session_state = true;
  // The directive's CODEPAGE (the response is written in it) and LCID (the page's locale); 0 when
  // the directive names none.
  std::int32_t code_page = 0;
  std::int32_t lcid = 0;
  // The page's <SCRIPT RUNAT="Server"> blocks in another language than its own, in page order: a
  // program in that language (no page text; the same files), run before this one. Null when the
  // page has none.
  std::shared_ptr<const CompiledPage> other_program;

  // Where line `script_line` (1-based) of the program came from; the page's first line when unknown.
  SourcePosition origin(int script_line) const;
};

// A page that cannot be compiled: an unterminated block, a bad directive, an include that is missing or
// outside the site root. `where` is the place of the fault.
class PageSyntaxError : public std::runtime_error {
 public:
  PageSyntaxError(std::string message, SourcePosition where)
      : std::runtime_error(std::move(message)), where_(std::move(where)) {}
  const SourcePosition& where() const { return where_; }

 private:
  SourcePosition where_;
};

struct PageLocation {
  std::filesystem::path site_root;  // canonical
  std::filesystem::path file;       // canonical, under site_root
  std::string virtual_path;         // "/dir/page.asp"
};

// Reads and compiles the page in the language its directive names, or the default of `languages`;
// includes are read from disk. Throws PageSyntaxError, and std::system_error when the page itself
// cannot be read.
CompiledPage compile_page(const PageLocation& page, const ScriptLanguages& languages);

// Compiles page text that is already in memory. Includes are still read from disk, relative to
// `page.file`.
CompiledPage compile_page_text(const PageLocation& page, std::string_view text, const ScriptLanguages& languages);

// The file's stamp now (one stat), or a stamp with size -1 when it cannot be read.
FileStamp stamp_of(const std::filesystem::path& path);
// The same with the path left empty, for a file that is always the same one: comparing two of them
// compares their versions alone.
FileStamp version_of(const std::filesystem::path& path);
// Whether the file at `stamp.path` still has that stamp: stamp_of(stamp.path) == stamp, without a
// copy of the path (the page cache asks it for every file of a page on every request).
bool still_stamped(const FileStamp& stamp);
// True when `a` and `b` give one version of a file (time, size and inode), whatever their paths.
bool same_version(const FileStamp& a, const FileStamp& b);

}  // namespace tavrelle::pages
