#pragma once
// The interpreter: walks a compiled program's resolved tree for one run (one request). Values are
// automation variants; operators go through the platform's variant operations; a call on an object
// is an Invoke, with variables passed by reference unless the source says ByVal or wraps them in
// parentheses.
//
// Errors: a run-time error is an AutomationError; it is caught once per statement, where On Error
// Resume Next fills Err and goes on with the next statement, or else it ends the run with its line.
// A limit (time, output, memory) throws ScriptStopped, which no On Error catches; calls nested too
// deep are the run-time error 28 "Out of stack space".
#include <cstddef>
#include <memory>
#include <optional>

#include "host/vbscript/library/builtins.h"
#include "platform/automation/error.h"
#include "host/vbscript/compiler.h"

namespace tavrelle::vbscript {

// A limit ended the run: what the page's report says.
struct ScriptStopped {
  HResult number;
  String source;
  String description;
};

// What the interpreter needs of its host: the named objects, the page's writes, the limits.
class ScriptHost : public LibraryHost {
 public:
  // The object for host name number `index` (the order given to compile_program).
  virtual IDispatch* host_object(std::size_t index) = 0;
  virtual void write_literal(std::size_t index) = 0;
  // The value of a <%= %> block; the host may take it.
  virtual void write_value(Variant value) = 0;
  // Throws ScriptStopped when the run must end (time up, response too large), or ScriptStopped with
  // the number S_OK when the response has ended (Response.End): the run then ends without a failure.
  virtual void check_limits() = 0;

  // A page in two languages. The other program's page-level names, where a name this program does
  // not know is looked up before it is reported undefined; null on a page in one language.
  virtual IDispatch* other_globals() { return nullptr; }
  // This program's own page-level names for the other program (procedures as methods, variables as
  // properties), given once the run starts, when other_globals() is not null; valid until it ends.
  virtual void publish_globals(IDispatch* names) {}
  // Called once the page-level code has run to its end, while the run is alive.
  virtual void after_page_code() {}
  // An error leaves a call the other program made into this one; `line` is where it was raised.
  virtual void error_left_call(const AutomationError& error, int line) {}
};

struct RunLimits {
  // Calls of VBScript procedures inside each other.
  std::size_t max_call_depth = 1000;
  // Bytes the run's strings and arrays may hold together.
  std::size_t max_memory_bytes = static_cast<std::size_t>(256) << 20;
};

// A run-time error that ended the run.
struct RunFailure {
  HResult number;
  String source;
  String description;
  int line;
};

// Runs the program. Every object the run created is released before this returns (Class_Terminate
// runs); empty when the run ended normally. Throws ScriptStopped when a limit ended it, also after
// releasing.
std::optional<RunFailure> run_program(const CompiledProgram& program, ScriptHost& host, const RunLimits& limits);

}  // namespace tavrelle::vbscript
