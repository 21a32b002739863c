#pragma once
// What the compiled page calls to write its text and <%= %> values, and the checks that stop a page:
// its response has ended, its time is up, its response is too large, or the server asked every page
// to stop.
#include <string_view>

#include "host/jscript/script_binding.h"

namespace tavrelle::jscript {

// Once per heap: the writers, the hook that notes the line of thrown plain values, and globalThis;
// the engine's own object is taken out of the pages' reach.
void install_page_writers(duk_context* ctx, HeapState& state);

// The text of line `line` (from 1) of the page's program; empty past its end.
std::string_view program_line(std::string_view program, int line);
// Marks an error whose number and description the binding added (hidden key).
inline constexpr const char* kScriptErrorFieldsKey = DUK_HIDDEN_SYMBOL("fields");

// The reason to stop a page that has none yet, from the clock and the server's stop request.
StopReason stop_reason_now(const HeapState& state);
// Throws when the page must stop. Checked before every call out of the script, so that a loop of
// host calls stops as surely as a loop of script code.
void check_stop(duk_context* ctx);
// After a call out of the script: notes an ended or too large response, then checks.
void after_call(duk_context* ctx);

}  // namespace tavrelle::jscript
