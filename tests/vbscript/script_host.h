#pragma once
// A small host for running VBScript in tests: the page objects of an in-memory page under the names
// Response, Request and Server, the page's writes collected, and limits that a test may tighten.
#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/objects/in_memory_page.h"
#include "host/vbscript/interpreter.h"
#include "platform/automation/error.h"

namespace tavrelle::vbscript::testing {

struct ScriptResult {
  String output;                      // what the script wrote
  std::optional<RunFailure> failure;  // a run-time error or a limit
  std::optional<SyntaxError> syntax;  // a compile error: nothing ran
};

struct TestLimits {
  RunLimits run;
  std::chrono::milliseconds time = std::chrono::seconds(10);
  std::size_t max_output = static_cast<std::size_t>(-1);
};

ScriptResult run_script(std::u16string_view source, host::PageRequest request = {}, const TestLimits& limits = {});

// Objects a test adds under names of its own (a Session, ...), after Response, Request and Server.
using NamedObjects = std::vector<std::pair<String, ComPtr<IDispatch>>>;
ScriptResult run_script_with(std::u16string_view source, const NamedObjects& objects, host::PageRequest request = {});

// A table row: a script and what it writes.
struct OutputCase {
  const char* what;
  const char* source;
  const char* want;
};
// Runs each row; a compile or run-time error fails the row with its number and line.
void expect_output(const std::vector<OutputCase>& cases, const NamedObjects& objects = {});

// A table row: a script that fails to compile, with the error number and line.
struct CompileErrorCase {
  const char* what;
  const char* source;
  int code;
  int line;
};
void expect_compile_errors(const std::vector<CompileErrorCase>& cases);

// A table row: a script that ends with a run-time error, its number, text and line.
struct RunErrorCase {
  const char* what;
  const char* source;
  int code;  // the VBScript error number
  const char* description;
  int line;
};
void expect_run_errors(const std::vector<RunErrorCase>& cases, const NamedObjects& objects = {});

// The same through UTF-8 source text.
inline ScriptResult run_script(const std::string& source, host::PageRequest request = {}, const TestLimits& limits = {}) {
  return run_script(utf16(source), std::move(request), limits);
}

}  // namespace tavrelle::vbscript::testing
