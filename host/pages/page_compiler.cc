#include "host/pages/page_compiler.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

#include "host/pages/site_paths.h"
#include "platform/text/ascii.h"
#include "platform/automation/error.h"

namespace tavrelle::pages {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxIncludeDepth = 16;
// The code pages a CODEPAGE directive may name: those the response can be written in.
constexpr std::int32_t kWrittenCodePages[] = {65001, 1252, 28591, 20127};

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int count_lines(std::string_view s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// The next "<script" at or after `from`, in any letter case.
std::size_t find_script_tag(std::string_view text, std::size_t from) {
  for (std::size_t at = text.find('<', from); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (ascii_equal_case_blind(text.substr(at + 1, 6), "script") && at + 7 < text.size() &&
        (is_space(text[at + 7]) || text[at + 7] == '>'))
      return at;
  }
  return std::string_view::npos;
}

// The value of attribute `name` in a tag's attribute text (`language="VBScript" runat=server`);
// empty when absent.
std::string_view tag_attribute(std::string_view attrs, std::string_view name) {
  std::size_t i = 0;
  while (i < attrs.size()) {
    while (i < attrs.size() && is_space(attrs[i])) ++i;
    const std::size_t name_at = i;
    while (i < attrs.size() && !is_space(attrs[i]) && attrs[i] != '=') ++i;
    const std::string_view found = attrs.substr(name_at, i - name_at);
    while (i < attrs.size() && is_space(attrs[i])) ++i;
    std::string_view value;
    if (i < attrs.size() && attrs[i] == '=') {
      ++i;
      while (i < attrs.size() && is_space(attrs[i])) ++i;
      if (i < attrs.size() && (attrs[i] == '"' || attrs[i] == '\'')) {
        const char quote = attrs[i++];
        const std::size_t end = std::min(attrs.find(quote, i), attrs.size());
        value = attrs.substr(i, end - i);
        i = end + 1;
      } else {
        const std::size_t value_at = i;
        while (i < attrs.size() && !is_space(attrs[i])) ++i;
        value = attrs.substr(value_at, i - value_at);
      }
    }
    if (ascii_equal_case_blind(found, name)) return value;
    if (found.empty()) ++i;
  }
  return {};
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::system_error(errno ? errno : ENOENT, std::generic_category(), path.string());
  std::ostringstream text;
  text << in.rdbuf();
  std::string s = std::move(text).str();
  if (s.starts_with("\xEF\xBB\xBF")) s.erase(0, 3);  // a byte-order mark is no page text
  return s;
}

// One file being compiled: where it is, and the position of the scan in its text.
struct Source {
  std::uint32_t index;  // into CompiledPage::files
  fs::path file;
  std::string virtual_path;
  std::string_view text;
  std::size_t pos = 0;
  int line = 1;

  SourcePosition here() const { return {virtual_path, line}; }
  // Moves the scan to `to`, counting the lines passed.
  void advance(std::size_t to) {
    line += count_lines(text.substr(pos, to - pos));
    pos = to;
  }
};

class Compiler {
 public:
  Compiler(const PageLocation& page, const ScriptLanguages& languages) : page_(page), languages_(languages) {}

  CompiledPage run(std::string_view text) {
    out_.language = &page_language(text);
    out_.files.push_back(page_.virtual_path);
    out_.lines.push_back({0, 1});
    out_.sources.push_back(stamp_of(page_.file));
    Source main{0, page_.file, page_.virtual_path, text};
    stack_.push_back(page_.file);
    compile(main, true);
    // The page-level code of its own language's script blocks runs after the rest of the page.
    for (const ScriptBlock& block : own_blocks_) emit_block(out_, block);
    if (other_) {
      other_->files = out_.files;
      other_->sources = out_.sources;
      out_.other_program = std::move(other_);
    }
    return std::move(out_);
  }

 private:
  // Starts a new program line unless the current one already comes from this place.
  void at(std::uint32_t file, int line) { at(out_, file, line); }
  static void at(CompiledPage& program, std::uint32_t file, int line) {
    const CompiledPage::Origin want{file, static_cast<std::uint32_t>(line)};
    if (program.lines.back().file == want.file && program.lines.back().line == want.line) return;
    program.script += '\n';
    program.lines.push_back(want);
  }

  // Copies page code into the program, keeping its line breaks and their origins.
  void emit_code(const Source& src, std::string_view code, int first_line) { emit_code(out_, src.index, code, first_line); }
  static void emit_code(CompiledPage& program, std::uint32_t file, std::string_view code, int first_line) {
    at(program, file, first_line);
    int line = first_line;
    for (char c : code) {
      program.script += c;
      if (c == '\n') program.lines.push_back({file, static_cast<std::uint32_t>(++line)});
    }
  }

  // The code of a <SCRIPT RUNAT="Server"> block, kept until its program is written.
  struct ScriptBlock {
    std::uint32_t file;
    int line;  // of the code's first line
    std::string code;
  };
  static void emit_block(CompiledPage& program, const ScriptBlock& block) {
    emit_code(program, block.file, block.code, block.line);
    program.script += '\n';
    program.lines.push_back({block.file, static_cast<std::uint32_t>(block.line + count_lines(block.code))});
  }

  // The program of the blocks in `language`, the page's other language; a page has at most two.
  CompiledPage& other_program(std::string_view language, const Source& src) {
    const ScriptLanguage* named = languages_.find(language);
    if (!named)
      throw PageSyntaxError("The server script block's language " + std::string(language) +
                                " is not supported; pages are written in " + languages_.names(),
                            src.here());
    if (!other_) {
      other_ = std::make_shared<CompiledPage>();
      other_->language = named;
      other_->lines.push_back({0, 1});
    } else if (other_->language != named) {
      throw PageSyntaxError("A server script block in " + std::string(language) + " on a page that already has blocks in " +
                                std::string(other_->language->name()) + ": a page has at most two languages",
                            src.here());
    }
    return *other_;
  }

  void emit_literal(const Source& src, std::string_view text, int first_line) {
    if (text.empty()) return;
    at(src.index, first_line);
    out_.language->write_literal(out_.script, out_.literals.size());
    out_.literals.push_back(utf16(text));
    // The text's line breaks become program lines, so later code keeps its line numbers.
    int line = first_line;
    for (int i = count_lines(text); i > 0; --i) {
      out_.script += '\n';
      out_.lines.push_back({src.index, static_cast<std::uint32_t>(++line)});
    }
  }

  void compile(Source& src, bool is_page) {
    const std::string_view text = src.text;
    std::size_t text_start = src.pos;
    int text_line = src.line;
    auto flush_text = [&](std::size_t end) {
      emit_literal(src, text.substr(text_start, end - text_start), text_line);
    };
    // The next "<%" and "<!--" are looked for again only once the scan has passed them, so that a page
    // of many plain comments is read in one pass rather than once per comment.
    std::size_t code_at = text.find("<%", src.pos);
    std::size_t comment_at = text.find("<!--", src.pos);
    std::size_t script_at = find_script_tag(text, src.pos);
    while (true) {
      if (code_at < src.pos) code_at = text.find("<%", src.pos);
      if (comment_at < src.pos) comment_at = text.find("<!--", src.pos);
      if (script_at < src.pos) script_at = find_script_tag(text, src.pos);
      const std::size_t next = std::min({code_at, comment_at, script_at});
      if (next == std::string_view::npos) break;
      if (next == script_at) {
        // <SCRIPT RUNAT="Server"> ... </SCRIPT> holds code of the page's language; other script
        // elements are page text for the browser.
        // The tag ends at its first ">", unless a code block or a comment opens before that: then
        // the ">" belongs to them (<script src="<%= url %>">), and they are read as such.
        const std::size_t tag_end = text.find('>', next);
        if (tag_end == std::string_view::npos || text.substr(next, tag_end - next).find("<%") != std::string_view::npos ||
            text.substr(next, tag_end - next).find("<!--") != std::string_view::npos) {
          src.advance(next + 7);
          continue;
        }
        const std::string_view attrs = text.substr(next + 7, tag_end - next - 7);
        if (!ascii_equal_case_blind(tag_attribute(attrs, "runat"), "server")) {
          src.advance(tag_end + 1);
          continue;
        }
        src.advance(next);
        const std::string_view language = tag_attribute(attrs, "language");
        CompiledPage* other =
            !language.empty() && languages_.find(language) != out_.language ? &other_program(language, src) : nullptr;
        std::size_t close = std::string_view::npos;
        for (std::size_t at = text.find("</", tag_end); at != std::string_view::npos; at = text.find("</", at + 2)) {
          if (ascii_equal_case_blind(text.substr(at + 2, 6), "script")) {
            close = at;
            break;
          }
        }
        if (close == std::string_view::npos)
          throw PageSyntaxError("The server script block has no closing </SCRIPT>", src.here());
        const std::size_t after = text.find('>', close);
        flush_text(next);
        src.advance(tag_end + 1);
        const int body_line = src.line;
        const std::string_view body = text.substr(tag_end + 1, close - tag_end - 1);
        ScriptBlock block{src.index, body_line, std::string(body)};
        if (other) {
          emit_block(*other, block);
        } else {
          own_blocks_.push_back(std::move(block));
        }
        seen_code_ = true;
        src.advance(after == std::string_view::npos ? text.size() : after + 1);
        text_start = src.pos;
        text_line = src.line;
        continue;
      }
      if (next == comment_at) {
        std::size_t end;
        Include inc;
        src.advance(next);
        if (!parse_include(src, inc, end)) {
          src.advance(next + 4);  // an ordinary comment: page text
          continue;
        }
        flush_text(next);
        const int directive_line = src.line;
        src.advance(end);
        include(src, inc, directive_line);
        text_start = src.pos;
        text_line = src.line;
        continue;
      }
      src.advance(next);
      const std::size_t close = text.find("%>", next + 2);
      if (close == std::string_view::npos)
        throw PageSyntaxError("The block opened with <% has no closing %>", src.here());
      flush_text(next);
      std::string_view body = text.substr(next + 2, close - next - 2);
      const int body_line = src.line;
      if (!body.empty() && body.front() == '@') {
        if (!is_page || seen_code_)
          throw PageSyntaxError("A <%@ %> directive may only open the page, before any other block", src.here());
        directive(src, body.substr(1));
      } else if (!body.empty() && body.front() == '=') {
        std::string_view expr = body.substr(1);
        while (!expr.empty() && (is_space(expr.back()) || expr.back() == ';')) expr.remove_suffix(1);
        const std::size_t lead = std::find_if_not(expr.begin(), expr.end(), is_space) - expr.begin();
        if (lead == expr.size()) throw PageSyntaxError("The <%= %> block holds no expression", src.here());
        // The expression keeps its own lines; the call wraps it on its first and last line.
        at(src.index, body_line);
        out_.language->begin_value(out_.script);
        emit_code(src, expr, body_line);
        out_.language->end_value(out_.script);
      } else {
        emit_code(src, body, body_line);
        // A line break ends the block's last statement the way the page author sees it, without the
        // empty statement a semicolon would make of `<% if (x) %>`.
        out_.script += '\n';
        out_.lines.push_back({src.index, static_cast<std::uint32_t>(body_line + count_lines(body))});
      }
      seen_code_ = true;
      src.advance(close + 2);
      text_start = src.pos;
      text_line = src.line;
    }
    flush_text(text.size());
    src.advance(text.size());
  }

  // The language the page is written in: the one its directive names, which must open the page, or
  // the default. Known before any of the page is compiled, since text before the directive is written
  // in the language's program too.
  const ScriptLanguage& page_language(std::string_view text) {
    const std::size_t first = text.find("<%");
    if (first == std::string_view::npos || first + 2 >= text.size() || text[first + 2] != '@')
      return languages_.default_language();
    const std::size_t close = text.find("%>", first + 3);
    if (close == std::string_view::npos) return languages_.default_language();  // reported in the scan
    Source at{0, page_.file, page_.virtual_path, text};
    at.advance(first);
    const ScriptLanguage* named = directive(at, text.substr(first + 3, close - first - 3));
    return named ? *named : languages_.default_language();
  }

  // Checks the directive's attributes and keeps ENABLESESSIONSTATE; returns the language its LANGUAGE
  // attribute names, if it has one.
  // A directive's value that must be a whole number (CODEPAGE, LCID).
  static std::int32_t directive_number(std::string_view name, std::string_view value, const Source& src) {
    std::int32_t n = 0;
    const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), n);
    if (value.empty() || ec != std::errc() || end != value.data() + value.size() || n < 0)
      throw PageSyntaxError("The directive's " + std::string(name) + " is " + std::string(value) + "; it must be a number",
                            src.here());
    return n;
  }

  const ScriptLanguage* directive(const Source& src, std::string_view body) {
    const ScriptLanguage* language = nullptr;
    // NAME=VALUE pairs; the value quoted with " or ', or bare up to a blank.
    std::size_t i = 0;
    auto skip_space = [&] {
      while (i < body.size() && is_space(body[i])) ++i;
    };
    while (true) {
      skip_space();
      if (i >= body.size()) break;
      const std::size_t name_at = i;
      while (i < body.size() && !is_space(body[i]) && body[i] != '=') ++i;
      const std::string_view name = body.substr(name_at, i - name_at);
      skip_space();
      if (i >= body.size() || body[i] != '=')
        throw PageSyntaxError("The directive's " + std::string(name) + " has no value", src.here());
      ++i;
      skip_space();
      std::string_view value;
      if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
        const char quote = body[i++];
        const std::size_t end = body.find(quote, i);
        if (end == std::string_view::npos)
          throw PageSyntaxError("The directive's " + std::string(name) + " value has no closing quote", src.here());
        value = body.substr(i, end - i);
        i = end + 1;
      } else {
        const std::size_t value_at = i;
        while (i < body.size() && !is_space(body[i])) ++i;
        value = body.substr(value_at, i - value_at);
      }
      if (ascii_equal_case_blind(name, "LANGUAGE")) {
        language = languages_.find(value);
        if (!language)
          throw PageSyntaxError("The page language " + std::string(value) +
                                    " is not supported; pages are written in " + languages_.names(),
                                src.here());
      } else if (ascii_equal_case_blind(name, "ENABLESESSIONSTATE")) {
        if (ascii_equal_case_blind(value, "True")) {
          out_.session_state = true;
        } else if (ascii_equal_case_blind(value, "False")) {
          out_.session_state = false;
        } else {
          throw PageSyntaxError("The directive's ENABLESESSIONSTATE is " + std::string(value) +
                                    "; it must be True or False",
                                src.here());
        }
      } else if (ascii_equal_case_blind(name, "CODEPAGE")) {
        out_.code_page = directive_number(name, value, src);
        if (std::find(std::begin(kWrittenCodePages), std::end(kWrittenCodePages), out_.code_page) ==
            std::end(kWrittenCodePages))
          throw PageSyntaxError("The directive's CODEPAGE is " + std::string(value) +
                                    "; the server writes pages in code page 65001, 1252, 28591 or 20127",
                                src.here());
      } else if (ascii_equal_case_blind(name, "LCID")) {
        out_.lcid = directive_number(name, value, src);
      } else if (!ascii_equal_case_blind(name, "TRANSACTION")) {
        throw PageSyntaxError("The directive has an unknown attribute " + std::string(name), src.here());
      }
    }
    return language;
  }

  struct Include {
    bool is_virtual = false;
    std::string path;
  };

  // Reads `<!-- #include file="..." -->` at src.pos. False when the comment is no include; throws when
  // it starts like one but is malformed. `end` is the position after "-->".
  bool parse_include(const Source& src, Include& inc, std::size_t& end) {
    const std::string_view text = src.text;
    std::size_t i = src.pos + 4;
    auto skip_space = [&] {
      while (i < text.size() && is_space(text[i])) ++i;
    };
    skip_space();
    if (!ascii_equal_case_blind(text.substr(i, 8), "#include")) return false;
    i += 8;
    auto bad = [&]() -> bool {
      throw PageSyntaxError("Malformed include directive; write <!-- #include file=\"name\" -->", src.here());
    };
    skip_space();
    if (ascii_equal_case_blind(text.substr(i, 4), "file")) {
      i += 4;
    } else if (ascii_equal_case_blind(text.substr(i, 7), "virtual")) {
      inc.is_virtual = true;
      i += 7;
    } else {
      return bad();
    }
    skip_space();
    if (i >= text.size() || text[i] != '=') return bad();
    ++i;
    skip_space();
    if (i >= text.size() || (text[i] != '"' && text[i] != '\'')) return bad();
    const char quote = text[i++];
    const std::size_t close = text.find(quote, i);
    if (close == std::string_view::npos) return bad();
    inc.path = std::string(text.substr(i, close - i));
    i = close + 1;
    skip_space();
    if (text.substr(i, 3) != "-->") return bad();
    end = i + 3;
    if (inc.path.empty()) return bad();
    return true;
  }

  void include(const Source& from, const Include& inc, int directive_line) {
    const SourcePosition where{from.virtual_path, directive_line};
    if (stack_.size() > kMaxIncludeDepth)
      throw PageSyntaxError("Includes nest deeper than " + std::to_string(kMaxIncludeDepth) + " files", where);
    std::string spec = inc.path;
    std::replace(spec.begin(), spec.end(), '\\', '/');
    fs::path candidate;
    if (inc.is_virtual && spec.front() == '/') {
      candidate = page_.site_root / fs::path(spec.substr(1));
    } else if (inc.is_virtual) {
      const std::string dir = from.virtual_path.substr(0, from.virtual_path.rfind('/') + 1);
      candidate = page_.site_root / fs::path(dir.substr(1) + spec);
    } else {
      candidate = from.file.parent_path() / fs::path(spec);
    }
    std::error_code ec;
    const fs::path real = fs::canonical(candidate, ec);
    if (ec || !fs::is_regular_file(real, ec))
      throw PageSyntaxError("The include file " + inc.path + " was not found", where);
    if (!is_within(page_.site_root, real))
      throw PageSyntaxError("The include file " + inc.path + " lies outside the site root", where);
    if (std::find(stack_.begin(), stack_.end(), real) != stack_.end())
      throw PageSyntaxError("The include file " + inc.path + " includes itself", where);

    std::string text;
    try {
      text = read_file(real);
    } catch (const std::system_error&) {
      throw PageSyntaxError("The include file " + inc.path + " cannot be read", where);
    }
    const auto index = static_cast<std::uint32_t>(out_.files.size());
    out_.files.push_back(virtual_path_of(page_.site_root, real));
    out_.sources.push_back(stamp_of(real));
    stack_.push_back(real);
    Source nested{index, real, out_.files.back(), text};
    compile(nested, false);
    stack_.pop_back();
  }

  const PageLocation& page_;
  const ScriptLanguages& languages_;
  CompiledPage out_;
  std::vector<fs::path> stack_;  // files being compiled, the page first
  std::vector<ScriptBlock> own_blocks_;   // the script blocks in the page's language
  std::shared_ptr<CompiledPage> other_;   // the program of the blocks in the other language
  bool seen_code_ = false;
};

}  // namespace

SourcePosition CompiledPage::origin(int script_line) const {
  if (script_line < 1 || static_cast<std::size_t>(script_line) > lines.size()) return {files.empty() ? "" : files[0], 0};
  const Origin& o = lines[static_cast<std::size_t>(script_line - 1)];
  return {files[o.file], static_cast<int>(o.line)};
}

namespace {

// What a stat says of the file at `path`, into the stamp's other fields; size -1 when it cannot be read.
void read_stamp(const fs::path& path, FileStamp& s) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;
  s.modified_ns = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  s.size = static_cast<std::int64_t>(st.st_size);
  s.inode = static_cast<std::uint64_t>(st.st_ino);
}

}  // namespace

FileStamp stamp_of(const fs::path& path) {
  FileStamp s{path};
  read_stamp(path, s);
  return s;
}

FileStamp version_of(const fs::path& path) {
  FileStamp s;
  read_stamp(path, s);
  return s;
}

bool still_stamped(const FileStamp& stamp) {
  FileStamp now;
  read_stamp(stamp.path, now);
  return same_version(now, stamp);
}

bool same_version(const FileStamp& a, const FileStamp& b) {
  return a.modified_ns == b.modified_ns && a.size == b.size && a.inode == b.inode;
}

CompiledPage compile_page_text(const PageLocation& page, std::string_view text, const ScriptLanguages& languages) {
  return Compiler(page, languages).run(text);
}

CompiledPage compile_page(const PageLocation& page, const ScriptLanguages& languages) {
  const std::string text = read_file(page.file);
  return compile_page_text(page, text, languages);
}

}  // namespace tavrelle::pages
