#pragma once
// The seam between the page host and a page language.
//
// A page is written in one language, named by its `<%@ LANGUAGE="..." %>` directive or, without one,
// the site's default. The page compiler asks that language how the page's text, its `<%= %>` values
// and its code blocks go into one program; the page runner hands the compiled page back to the
// language, which runs it on the calling thread with the page objects of the request.
//
// A page may also hold <SCRIPT RUNAT="Server"> blocks in the other language: they make a second
// program, run by its own language before the page's program, with the same page objects. Each of
// the two sees the other's page-level names through `PageScope::other_globals` (an IDispatch: a
// name is a member, a procedure a method), and looks a name it lacks up there before it reports it
// undefined.
//
// A language enforces the limits of `PageLimits` itself (it alone can stop its script), and reports
// every way a page fails as a `ScriptFailure`: a compile error before anything runs, a run-time error,
// or a limit reached.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/automation/dispatch.h"

namespace tavrelle::pages {

struct CompiledPage;

struct SourcePosition {
  std::string file;  // virtual path ("/calendar.asp"), as the error report shows it
  int line = 0;      // 1-based; 0 when unknown
};

// What ended a page that failed: the error's number, source and description, and where it happened.
struct ScriptFailure {
  HResult number = S_OK;
  String source;
  String description;
  SourcePosition where;  // line 0 when unknown
  // A compile error: the text of the line it is on and the column (from 0) where it was found, as
  // the error report shows them; empty and -1 when unknown.
  String source_text = {};
  int column = -1;
};

// Numbers of the failures the host reports for a page in any language.
inline constexpr HResult kScriptTimedOut = hresult(0x80004004);  // the page ran out of time
inline constexpr HResult kResponseTooLarge = hresult(0x8007000E);  // the response passed its limit
inline constexpr HResult kPageOutOfMemory = hresult(0x800A0007);   // the page used more memory than allowed

// The description of kScriptTimedOut for a page stopped at `limit` ("The page ran longer than 1.5 s
// and was stopped").
String timed_out_text(std::chrono::milliseconds limit);

// The limit a deadline moved by Server.ScriptTimeout stands for: from the page's start to the new
// deadline, in the whole seconds the property is set in.
inline std::chrono::milliseconds moved_time_limit(std::chrono::steady_clock::time_point started,
                                                  std::chrono::steady_clock::time_point deadline) {
  return std::chrono::round<std::chrono::seconds>(deadline - started);
}

struct PageLimits {
  std::chrono::milliseconds script_timeout{std::chrono::seconds(10)};
  // The response body, in UTF-16 units, beyond which the page is stopped with an error.
  std::size_t max_response_units = 16u << 20;
  // The memory a page's script may hold at once (its heap, in bytes), beyond which it is stopped with
  // an error and its memory released.
  std::size_t max_page_memory_bytes = std::size_t{256} << 20;
};

// What a running page sees of its request.
struct PageScope {
  // Global names and the objects they stand for ("Response", "Request", "Server").
  std::vector<std::pair<std::string, IDispatch*>> objects;
  // The response, for the page's text and <%= %> values.
  IDispatch* response = nullptr;
  // True once the response has ended (Response.End or Redirect).
  std::function<bool()> ended;
  // The size of the response so far, and the size at which the page is stopped.
  std::function<std::size_t()> output_size;
  std::size_t max_output = static_cast<std::size_t>(-1);
  // Where a language puts, while it runs the page, the function that moves its deadline
  // (Server.ScriptTimeout); it puts back what was there when the page ends. Null: nobody moves it.
  std::function<void(std::chrono::steady_clock::time_point)>* move_deadline = nullptr;

  // A page in two languages; all empty on a page in one.
  // The page-level names of the other program: what this language looks a name up in that it does
  // not know itself. Until the other program has started it knows none.
  IDispatch* other_globals = nullptr;
  // Called by the language, once the run's page-level names exist and before its code runs, with
  // an object whose members they are (procedures as methods, variables as properties); it lives
  // until the run ends.
  std::function<void(IDispatch* own_globals)> publish_globals;
  // For the program that runs first: called once its page-level code has run without failing,
  // while its names are still alive; the run ends with what it returns (the other program's run).
  std::function<std::optional<ScriptFailure>()> then;
  // Told by the language of an error that leaves a call the other program made into it, with the
  // place it was raised: the page's report names that place when the page ends on the error.
  std::function<void(const ScriptFailure&)> error_left_call;
};

class ScriptLanguage {
 public:
  virtual ~ScriptLanguage() = default;

  // The language's name as reports show it ("JScript").
  virtual std::string_view name() const = 0;
  // True for each value of the LANGUAGE directive that names this language; the match is case-blind.
  virtual bool answers_to(std::string_view directive_value) const = 0;

  // Program text. The compiler keeps the page's line breaks itself; these add no line break.
  // A statement that writes page text number `index` (CompiledPage::literals).
  virtual void write_literal(std::string& program, std::size_t index) const = 0;
  // What goes before and after the expression of a `<%= %>` block to write its value.
  virtual void begin_value(std::string& program) const = 0;
  virtual void end_value(std::string& program) const = 0;

  // Program text that calls the procedure `name` (an identifier, no arguments) when the program
  // defines one, and does nothing when it does not. This is how the host runs the event procedures
  // of global.asa (Application_OnStart, Session_OnStart, Session_OnEnd): each <SCRIPT RUNAT=Server>
  // block becomes a program of its own with this call after its text, run like a page with the
  // event's objects in its scope. A language that returns false here cannot be used in global.asa.
  virtual bool call_procedure(std::string& program, std::string_view name) const { return false; }

  // Runs the page on the calling thread; empty when it ended normally. The language releases every
  // object the page created before it returns.
  virtual std::optional<ScriptFailure> run(const std::shared_ptr<const CompiledPage>& page, const PageScope& scope,
                                           const PageLimits& limits) const = 0;
};

// The languages a site's pages may be written in, and the one a page without a directive is in.
class ScriptLanguages {
 public:
  // The first language added is the default until set_default() names another.
  void add(std::unique_ptr<ScriptLanguage> language);
  // The language a directive value names; nullptr when none does.
  const ScriptLanguage* find(std::string_view directive_value) const;
  // False when no language answers to `directive_value`.
  bool set_default(std::string_view directive_value);
  const ScriptLanguage& default_language() const { return *default_; }
  // "JScript, VBScript": the names, for messages.
  std::string names() const;

 private:
  std::vector<std::unique_ptr<ScriptLanguage>> languages_;
  const ScriptLanguage* default_ = nullptr;
};

}  // namespace tavrelle::pages
