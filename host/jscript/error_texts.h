#pragma once
// JScript's numbers and texts for the errors the engine raises: what a page catches in `e.number`
// and `e.description`, and what the report of an uncaught one shows.
#include <string>
#include <string_view>

#include "platform/automation/error.h"

namespace tavrelle::jscript {

struct ScriptErrorText {
  HResult number;
  std::string description;  // UTF-8, as the engine holds text
};

// The JScript error for an engine error of kind `name` ("TypeError", "SyntaxError"...) with the
// engine's `message`, raised on the program line `line` (its text, to name the expression that
// was null). Kinds and messages JScript has no text for keep the engine's message.
// Example: ("TypeError", "cannot read property 'x' of null", "var v = o.x;")
//          gives 0x800A138F "'o' is null or not an object".
ScriptErrorText script_error_text(std::string_view name, std::string_view message, std::string_view line);

// The number alone, for a value of kind `name`; kUncaughtException for any other thrown value.
HResult script_error_number(std::string_view name, std::string_view message);

}  // namespace tavrelle::jscript
