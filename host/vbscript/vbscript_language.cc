#include "host/vbscript/vbscript_language.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <unordered_map>

#include "host/pages/page_compiler.h"
#include "host/vbscript/errors.h"
#include "host/vbscript/interpreter.h"
#include "host/vbscript/parser.h"
#include "platform/text/ascii.h"
#include "platform/automation/late_bound.h"
#include "platform/services/case_fold.h"
#include "platform/services/server_locale.h"

namespace tavrelle::vbscript {
namespace {

// The compiled programs of this thread, by page file: a new version of the page replaces its entry.
struct CompiledEntry {
  std::shared_ptr<const pages::CompiledPage> page;
  std::vector<std::string> scope_names;  // the host's objects, as the scope names them
  std::vector<String> host_names;
  std::unique_ptr<CompiledProgram> program;
  std::optional<SyntaxError> error;
  std::vector<Variant> literal_values;  // the page's text, written by reference without a copy
};

// The program is compiled again only when the page or the names of the host's objects change; a
// request that finds them as they were makes no copy of either.
bool same_names(const std::vector<std::string>& names, const pages::PageScope& scope) {
  if (names.size() != scope.objects.size()) return false;
  for (std::size_t i = 0; i < names.size(); ++i)
    if (names[i] != scope.objects[i].first) return false;
  return true;
}

// A run holds its entry: a nested run of a newer version of the same page (the page edited its own
// file, then ran itself) replaces the cache's entry but not the one still running.
std::shared_ptr<CompiledEntry> compiled_for(const std::shared_ptr<const pages::CompiledPage>& page,
                                            const pages::PageScope& scope) {
  thread_local std::unordered_map<std::string, std::shared_ptr<CompiledEntry>> cache;
  std::shared_ptr<CompiledEntry>& slot = cache[page->sources.empty() ? page->files.at(0) : page->sources[0].path.native()];
  if (slot && slot->page == page && same_names(slot->scope_names, scope)) return slot;
  std::vector<std::string> scope_names;
  std::vector<String> names;
  for (const auto& [name, obj] : scope.objects) {
    scope_names.push_back(name);
    names.push_back(utf16(name));
  }
  auto entry = std::make_shared<CompiledEntry>(
      CompiledEntry{page, std::move(scope_names), std::move(names), nullptr, std::nullopt, {}});
  entry->literal_values.reserve(page->literals.size());
  for (const String& text : page->literals) entry->literal_values.push_back(Variant::string(text));
  try {
    entry->program = compile_program(utf16(page->script), entry->host_names, page->literals);
  } catch (const SyntaxError& e) {
    entry->error = e;
  }
  slot = entry;
  return entry;
}

// The program line a compile error is on, without the marks of page text, and its column there.
void place_in_source(const std::string& script, const SyntaxError& error, pages::ScriptFailure& failure) {
  std::size_t begin = 0;
  for (int line = 1; line < error.line && begin != std::string::npos; ++line) {
    begin = script.find('\n', begin);
    if (begin != std::string::npos) ++begin;
  }
  if (begin == std::string::npos) return;
  const std::size_t end = script.find('\n', begin);
  const String line = utf16(std::string_view(script).substr(begin, end == std::string::npos ? end : end - begin));
  String text;
  int column = -1;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (static_cast<int>(i) == error.column) column = static_cast<int>(text.size());
    const char16_t c = line[i];
    if (c == 0x0001) {  // a page-text write: the mark and the literal's number
      while (i + 1 < line.size() && line[i + 1] >= u'0' && line[i + 1] <= u'9') ++i;
    } else if (c != 0x0002 && c != 0x0003 && c != u'\r') {
      text += c;
    }
  }
  if (error.column >= static_cast<int>(line.size())) column = static_cast<int>(text.size());
  // Blanks around the code of a block are the page's layout, not the statement's.
  std::size_t lead = 0;
  while (lead < text.size() && (text[lead] == u' ' || text[lead] == u'\t')) ++lead;
  std::size_t trail = text.size();
  while (trail > lead && (text[trail - 1] == u' ' || text[trail - 1] == u'\t')) --trail;
  failure.source_text = text.substr(lead, trail - lead);
  if (column >= 0) failure.column = std::max(0, std::min(column - static_cast<int>(lead), static_cast<int>(trail - lead)));
}

class PageHost final : public ScriptHost {
 public:
  PageHost(const pages::CompiledPage& page, std::vector<Variant>& literals, const pages::PageScope& scope,
           const pages::PageLimits& limits)
      : page_(page),
        literals_(literals),
        scope_(scope),
        limits_(limits),
        started_(std::chrono::steady_clock::now()),
        deadline_(started_ + limits.script_timeout),
        time_limit_(limits.script_timeout) {
    for (const auto& [name, obj] : scope.objects)
      if (ascii_equal_case_blind(name, "Server")) server_ = obj;
    if (scope.move_deadline) {
      outer_mover_ = std::move(*scope.move_deadline);
      *scope.move_deadline = [this](std::chrono::steady_clock::time_point t) {
        deadline_ = t;
        time_limit_ = pages::moved_time_limit(started_, t);
      };
    }
    if (scope.response) write_id_ = dispid_of(scope.response, u"Write");
  }

  ~PageHost() {
    if (scope_.move_deadline) *scope_.move_deadline = std::move(outer_mover_);
  }
  PageHost(const PageHost&) = delete;
  PageHost& operator=(const PageHost&) = delete;

  IDispatch* host_object(std::size_t index) override { return scope_.objects.at(index).second; }

  void write_literal(std::size_t index) override {
    if (index >= literals_.size()) return;
    Variant arg[1] = {Variant::ref(literals_[index])};
    tavrelle::invoke(scope_.response, write_id_, kMethod, arg);
  }
  void write_value(Variant value) override {
    Variant arg[1] = {std::move(value)};
    tavrelle::invoke(scope_.response, write_id_, kMethod, arg);
  }

  void check_limits() override {
    if (scope_.ended && scope_.ended()) throw ScriptStopped{S_OK, {}, {}};
    if (scope_.output_size && scope_.output_size() > scope_.max_output)
      throw ScriptStopped{pages::kResponseTooLarge, u"Page host",
                          utf16("The response grew past its limit of " + std::to_string(scope_.max_output) +
                                " characters and the page was stopped")};
    if (std::chrono::steady_clock::now() > deadline_)
      throw ScriptStopped{pages::kScriptTimedOut, u"Page host", pages::timed_out_text(time_limit_)};
  }

  ComPtr<IDispatch> create_object(StringView progid) override {
    if (!server_) throw AutomationError(REGDB_E_CLASSNOTREG);
    Variant arg[1] = {Variant::string(progid)};
    Variant obj = call_method(server_, u"CreateObject", arg);
    return obj.is_object() ? obj.object_ref() : ComPtr<IDispatch>();
  }

  IDispatch* other_globals() override { return scope_.other_globals; }
  void publish_globals(IDispatch* names) override {
    if (scope_.publish_globals) scope_.publish_globals(names);
  }
  void after_page_code() override {
    if (scope_.then) other_failure_ = scope_.then();
  }
  void error_left_call(const AutomationError& error, int line) override {
    if (scope_.error_left_call)
      scope_.error_left_call({error.number(), error.source(), error.description(), page_.origin(line)});
  }
  // What ended the other program of the page, run by after_page_code().
  std::optional<pages::ScriptFailure>& other_failure() { return other_failure_; }

  const Locale& locale() override { return server_locale(); }
  void set_locale(const Locale& locale) override {
    pinned_.reset();
    pinned_locale_ = locale;
    pinned_ = std::make_unique<ScopedLocale>(*pinned_locale_);
  }

 private:
  const pages::CompiledPage& page_;
  std::vector<Variant>& literals_;
  const pages::PageScope& scope_;
  const pages::PageLimits& limits_;
  std::chrono::steady_clock::time_point started_;
  std::chrono::steady_clock::time_point deadline_;
  std::chrono::milliseconds time_limit_;  // what deadline_ stands for, as the report names it
  std::function<void(std::chrono::steady_clock::time_point)> outer_mover_;  // Server.ScriptTimeout's, put back
  IDispatch* server_ = nullptr;
  DispId write_id_ = DISPID_UNKNOWN;
  std::optional<Locale> pinned_locale_;  // made only for a page that sets its locale
  std::unique_ptr<ScopedLocale> pinned_;
  std::optional<pages::ScriptFailure> other_failure_;
};

class VBScriptLanguage final : public pages::ScriptLanguage {
 public:
  std::string_view name() const override { return "VBScript"; }
  bool answers_to(std::string_view value) const override {
    return ascii_equal_case_blind(value, "VBScript") || ascii_equal_case_blind(value, "VBS");
  }

  void write_literal(std::string& program, std::size_t index) const override {
    program += '\x01';
    program += std::to_string(index);
  }
  void begin_value(std::string& program) const override { program += '\x02'; }
  void end_value(std::string& program) const override { program += '\x03'; }

  // The call goes in only when the program declares the procedure: VBScript has no test for a name,
  // and one used without a declaration is a variable of its own. A program that does not parse gets
  // no call; its syntax error is reported when it runs.
  bool call_procedure(std::string& program, std::string_view name) const override {
    try {
      const ParsedProgram parsed = parse_program(tokenize(utf16(program)));
      for (const auto& procedure : parsed.program.procedures)
        if (ascii_equal_case_blind(utf8(procedure->name), name)) {
          program += name;
          break;
        }
    } catch (const SyntaxError&) {
    }
    return true;
  }

  std::optional<pages::ScriptFailure> run(const std::shared_ptr<const pages::CompiledPage>& page,
                                          const pages::PageScope& scope,
                                          const pages::PageLimits& limits) const override {
    const std::shared_ptr<CompiledEntry> held = compiled_for(page, scope);
    CompiledEntry& compiled = *held;
    if (compiled.error) {
      pages::ScriptFailure failure{vbs_error(compiled.error->code), kCompileErrorSource, error_text(compiled.error->code),
                                   page->origin(compiled.error->line)};
      place_in_source(page->script, *compiled.error, failure);
      return failure;
    }
    std::optional<RunFailure> failure;
    std::optional<pages::ScriptFailure> other_failure;
    try {
      PageHost host(*page, compiled.literal_values, scope, limits);
      RunLimits run_limits;
      run_limits.max_memory_bytes = limits.max_page_memory_bytes;
      failure = run_program(*compiled.program, host, run_limits);
      other_failure = std::move(host.other_failure());
    } catch (const AutomationError& e) {
      return pages::ScriptFailure{e.number(), e.source(), e.description(), page->origin(0)};
    }
    if (!failure) return other_failure;
    return pages::ScriptFailure{failure->number, failure->source, failure->description, page->origin(failure->line)};
  }
};

}  // namespace

std::unique_ptr<pages::ScriptLanguage> make_vbscript_language() { return std::make_unique<VBScriptLanguage>(); }

}  // namespace tavrelle::vbscript
