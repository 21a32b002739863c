// Function.prototype.toString as JScript had it: a function of the page reads as its source text,
// "function add(a, b) { return a + b; }", which the engine does not keep. The text is found in the
// page's program: the `function` that starts the function (by its name, or for an anonymous one a
// `function (` with as many parameters on the last line at or before the line of its first
// instruction) up to its closing brace. A
// function that is not found there, one made by eval or the Function constructor, and any native
// one read as the engine writes them.
#include <optional>
#include <string>
#include <string_view>

#include "host/jscript/jscript_library.h"
#include "host/jscript/script_binding.h"

// Added to the engine's source (duktape_additions.cc.in).
duk_uint_t tavrelle_function_first_line(duk_context* ctx, duk_idx_t idx);

namespace tavrelle::jscript {

namespace {

constexpr const char* kEngineToStringKey = "tavrelle.Function.toString";

bool is_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Where `line` (from 1) starts in `text`, or the end of the text.
std::size_t line_start(std::string_view text, unsigned line) {
  std::size_t at = 0;
  for (unsigned n = 1; n < line && at != std::string_view::npos; ++n) {
    at = text.find('\n', at);
    if (at != std::string_view::npos) ++at;
  }
  return at == std::string_view::npos ? text.size() : at;
}

// The end (past the closing brace) of the body that starts at the first `{` from `from`, skipping
// strings and comments; none when the braces do not close.
std::optional<std::size_t> body_end(std::string_view text, std::size_t from) {
  const std::size_t open = text.find('{', from);
  if (open == std::string_view::npos) return std::nullopt;
  int depth = 0;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"' || c == '\'') {
      for (++i; i < text.size() && text[i] != c && text[i] != '\n'; ++i)
        if (text[i] == '\\') ++i;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
      i = text.find('\n', i);
      if (i == std::string_view::npos) return std::nullopt;
    } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
      i = text.find("*/", i + 2);
      if (i == std::string_view::npos) return std::nullopt;
      ++i;
    } else if (c == '{') {
      ++depth;
    } else if (c == '}' && --depth == 0) {
      return i + 1;
    }
  }
  return std::nullopt;
}

// How many parameters the list that starts at `open` (its parenthesis) names.
int parameter_count(std::string_view text, std::size_t open) {
  const std::size_t close = text.find(')', open);
  if (close == std::string_view::npos) return -1;
  const std::string_view list = text.substr(open + 1, close - open - 1);
  if (list.find_first_not_of(" \t\r\n") == std::string_view::npos) return 0;
  int count = 1;
  for (char c : list) count += c == ',';
  return count;
}

// The start of the function named `name` (empty: anonymous) with `parameters` parameters that
// begins before `limit`: of those on the last line that has any, the first with that many
// parameters, else the last.
std::optional<std::size_t> function_start(std::string_view text, std::string_view name, int parameters,
                                          std::size_t limit) {
  std::optional<std::size_t> last, matching;
  std::size_t last_line_start = 0;
  for (std::size_t at = text.find("function"); at != std::string_view::npos && at < limit;
       at = text.find("function", at + 8)) {
    if ((at > 0 && is_name_char(text[at - 1])) || (at + 8 < text.size() && is_name_char(text[at + 8]))) continue;
    std::size_t i = at + 8;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n')) ++i;
    if (text.substr(i, name.size()) != name) continue;
    i += name.size();
    if (!name.empty() && i < text.size() && is_name_char(text[i])) continue;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    if (i >= text.size() || text[i] != '(') continue;
    const std::size_t line_begin = text.rfind('\n', at) == std::string_view::npos ? 0 : text.rfind('\n', at) + 1;
    if (line_begin != last_line_start) matching.reset();
    last_line_start = line_begin;
    last = at;
    if (!matching && parameter_count(text, i) == parameters) matching = at;
  }
  return matching ? matching : last;
}

std::optional<std::string_view> source_of(duk_context* ctx, std::string_view program) {
  const duk_uint_t line = tavrelle_function_first_line(ctx, -1);
  if (line == 0 || program.empty()) return std::nullopt;
  // Code of eval ("input") and of the Function constructor ("compile") is no text of the program.
  duk_get_prop_string(ctx, -1, "fileName");
  const std::string file = duk_is_string(ctx, -1) ? duk_get_string(ctx, -1) : "";
  duk_pop(ctx);
  if (file == "input" || file == "compile") return std::nullopt;
  duk_get_prop_string(ctx, -1, "name");
  const std::string name = duk_is_string(ctx, -1) ? duk_get_string(ctx, -1) : "";
  duk_pop(ctx);
  duk_get_prop_string(ctx, -1, "length");
  const int parameters = duk_get_int(ctx, -1);
  duk_pop(ctx);
  // The function's first instruction lies on its first line or after it.
  const std::size_t limit = line_start(program, line + 1);
  std::optional<std::size_t> start = function_start(program, name, parameters, limit);
  if (!start && !name.empty()) start = function_start(program, "", parameters, limit);
  if (!start) return std::nullopt;
  const std::optional<std::size_t> end = body_end(program, *start);
  if (!end) return std::nullopt;
  return program.substr(*start, *end - *start);
}

duk_ret_t function_to_string(duk_context* ctx) {
  duk_push_this(ctx);
  const PageRun* run = heap_state(ctx).run;
  if (run) {
    if (const std::optional<std::string_view> text = source_of(ctx, run->program)) {
      duk_push_lstring(ctx, text->data(), text->size());
      return 1;
    }
  }
  call_engine_method(ctx, kEngineToStringKey);
  return 1;
}

}  // namespace

void install_function_source(duk_context* ctx) {
  duk_get_global_string(ctx, "Function");
  duk_get_prop_string(ctx, -1, "prototype");
  keep_engine_method(ctx, -1, "toString", kEngineToStringKey);
  put_method(ctx, -1, "toString", function_to_string, 0);
  duk_pop_2(ctx);
}

}  // namespace tavrelle::jscript
