#pragma once
// The JScript engine of the page host: one Duktape heap per worker thread, reused for every page the
// thread runs. Each run gets a global object of its own, whose prototype holds the built-ins: what a
// page declares or assigns at global level (its `var`s, functions, undeclared names, even a
// replaced built-in name) goes with it. Changes made inside the built-in objects (String.prototype
// and the like) stay on the thread: pages should not make them.
//
// A run ends when the script returns, when the response ends (Response.End, Redirect), when its time
// is up or its response too large, or at the first error it does not catch.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/web/page_compiler.h"
#include "platform/automation/dispatch.h"

struct duk_hthread;

namespace tavrelle::web {

// What ended a page that failed: the error's number, source and description, and where it happened.
struct ScriptFailure {
  HResult number = S_OK;
  String source;
  String description;
  SourcePosition where;  // line 0 when unknown
};

// Numbers of the failures the engine reports itself.
inline constexpr HResult kScriptTimedOut = hresult(0x80004004);     // the page ran out of time
inline constexpr HResult kSyntaxError = hresult(0x800A03EA);        // "Syntax error"
inline constexpr HResult kUndefinedName = hresult(0x800A1391);      // "'x' is undefined"
inline constexpr HResult kObjectExpected = hresult(0x800A138F);     // "Object expected"
inline constexpr HResult kUncaughtException = hresult(0x800A139E);  // "Exception thrown and not caught"
inline constexpr HResult kOutOfStackSpace = hresult(0x800A001C);    // "Out of stack space"
inline constexpr HResult kResponseTooLarge = hresult(0x8007000E);   // the response passed its limit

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
};

class ScriptEngine {
 public:
  ScriptEngine();
  ~ScriptEngine();
  ScriptEngine(const ScriptEngine&) = delete;
  ScriptEngine& operator=(const ScriptEngine&) = delete;

  // The engine of the calling thread, made on first use.
  static ScriptEngine& of_this_thread();

  // Runs the page; empty when it ended normally. The objects of `scope` are released by the script
  // before this returns. `page` must stay alive while the engine keeps it compiled (shared pointer).
  std::optional<ScriptFailure> run(const std::shared_ptr<const CompiledPage>& page, const PageScope& scope,
                                   std::chrono::milliseconds time_limit);

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrelle::web
