#pragma once
// The JScript engine of the page host: one Duktape heap per worker thread, reused for the pages the
// thread runs. Each run gets a global object of its own, whose prototype holds the built-ins: what a
// page declares or assigns at global level (its `var`s, functions, undeclared names, even a
// replaced built-in name) goes with it. A page that changed the built-in objects themselves
// (String.prototype and the like), passed its memory limit or grew the heap by much leaves its heap
// to be destroyed: the next page on the thread gets a fresh one.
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

#include "host/pages/page_compiler.h"
#include "host/pages/script_language.h"
#include "platform/automation/dispatch.h"

struct duk_hthread;

namespace tavrelle::jscript {

using pages::CompiledPage;
using pages::PageLimits;
using pages::PageScope;
using pages::ScriptFailure;

// The names the program calls to write a literal by index and to write an expression's value.
inline constexpr const char* kWriteLiteralFunction = "__tavrelle_write";
inline constexpr const char* kWriteValueFunction = "__tavrelle_echo";

// Numbers of the failures the engine reports itself.
inline constexpr HResult kSyntaxError = hresult(0x800A03EA);        // "Syntax error"
inline constexpr HResult kUndefinedName = hresult(0x800A1391);      // "'x' is undefined"
inline constexpr HResult kObjectExpected = hresult(0x800A138F);     // "Object expected"
inline constexpr HResult kUncaughtException = hresult(0x800A139E);  // "Exception thrown and not caught"
inline constexpr HResult kOutOfStackSpace = hresult(0x800A001C);    // "Out of stack space"

class JScriptEngine {
 public:
  JScriptEngine();
  ~JScriptEngine();
  JScriptEngine(const JScriptEngine&) = delete;
  JScriptEngine& operator=(const JScriptEngine&) = delete;

  // The engine of the calling thread, made on first use.
  static JScriptEngine& of_this_thread();

  // Runs the page; empty when it ended normally. The objects of `scope` are released by the script
  // before this returns. `page` must stay alive while the engine keeps it compiled (shared pointer).
  std::optional<ScriptFailure> run(const std::shared_ptr<const CompiledPage>& page, const PageScope& scope,
                                   const PageLimits& limits);

  // The bytes the engine's heap holds now (0 while it has none).
  std::size_t heap_bytes() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrelle::jscript
