// What the compiled page calls besides the objects: the writers of its text and <%= %> values, and
// the checks that stop a page that has ended, run out of time or grown its response too large.
#include "host/jscript/page_writers.h"

#include <optional>
#include <utility>

#include "host/jscript/error_texts.h"
#include "host/jscript/jscript_engine.h"
#include "host/jscript/value_conversion.h"
#include "platform/text/unicode.h"
#include "host/pages/page_stop.h"
#include "platform/automation/late_bound.h"

namespace tavrelle::jscript {

namespace {

void write_to_response(duk_context* ctx, Variant text) {
  check_stop(ctx);
  PageRun* run = heap_state(ctx).run;
  if (!run || !run->response) raise(ctx, kObjectReleased, u"Response", u"The page has no response to write to");
  Variant args[] = {std::move(text)};
  if (const std::optional<CallFailure> failure = attempt([&] { invoke(run->response, run->write_id, kMethod, args); }))
    raise(ctx, *failure);
  after_call(ctx);
}

duk_ret_t write_literal(duk_context* ctx) {
  PageRun* run = heap_state(ctx).run;
  const auto index = static_cast<std::size_t>(duk_require_uint(ctx, 0));
  if (!run || !run->literals || index >= run->literals->size()) return DUK_RET_RANGE_ERROR;
  write_to_response(ctx, Variant::string((*run->literals)[index]));
  return 0;
}

duk_ret_t write_value(duk_context* ctx) {
  write_to_response(ctx, to_variant(ctx, 0));  // a by-reference holder writes its value
  return 0;
}

// A run-time error of the script itself (a TypeError, a ReferenceError...) gets the fields an
// automation error carries, as JScript's errors have them: `number` (JScript's, negative) and
// `description`, with JScript's text as its `message` too. Marked, so that the report tells it from
// an error the page made. The fields are read without running script.
void add_error_fields(duk_context* ctx, duk_idx_t err) {
  if (!duk_is_error(ctx, err)) return;
  if (push_plain_property(ctx, err, "number")) {
    duk_pop(ctx);
    return;
  }
  std::string name;
  if (push_plain_property(ctx, err, "name")) {
    if (duk_is_string(ctx, -1)) name = duk_get_string(ctx, -1);
    duk_pop(ctx);
  }
  if (name.empty() || name == "Error") return;  // the page's own: it says what it carries
  std::string message;
  if (push_plain_property(ctx, err, "message")) {
    if (duk_is_string(ctx, -1)) message = key_view(ctx, -1);
    duk_pop(ctx);
  }
  // Only the kinds whose text names something on the error's line look the line up.
  const PageRun* run = heap_state(ctx).run;
  std::string_view line_text;
  if (run && (name == "TypeError" || name == "RangeError" || name == "URIError") &&
      push_plain_property(ctx, err, "lineNumber")) {
    if (duk_is_number(ctx, -1)) line_text = program_line(run->program, duk_get_int(ctx, -1));
    duk_pop(ctx);
  }
  const ScriptErrorText text = script_error_text(name, message, line_text);
  duk_push_int(ctx, text.number);
  duk_put_prop_string(ctx, err, "number");
  for (const char* key : {"description", "message"}) {
    duk_push_string(ctx, key);
    duk_push_lstring(ctx, text.description.data(), text.description.size());
    duk_def_prop(ctx, err, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE |
                               DUK_DEFPROP_FORCE);
  }
  duk_push_true(ctx);
  duk_put_prop_string(ctx, err, kScriptErrorFieldsKey);
}

// Duktape.errThrow: sees every value thrown. A thrown text or number has no lineNumber of its own, so
// the line of the throwing function is noted for the error report.
duk_ret_t note_throw(duk_context* ctx) {
  if (duk_is_object(ctx, 0)) {
    add_error_fields(ctx, 0);
  } else {
    duk_inspect_callstack_entry(ctx, -2);
    if (duk_is_object(ctx, -1) && duk_get_prop_string(ctx, -1, "lineNumber") && duk_is_number(ctx, -1))
      heap_state(ctx).last_plain_throw_line = duk_get_int(ctx, -1);
    duk_set_top(ctx, 1);
  }
  return 1;
}

duk_ret_t current_global(duk_context* ctx) {
  duk_push_global_object(ctx);
  return 1;
}

}  // namespace

std::string_view program_line(std::string_view program, int line) {
  std::size_t at = 0;
  for (int n = 1; n < line; ++n) {
    at = program.find('\n', at);
    if (at == std::string_view::npos) return {};
    ++at;
  }
  if (line < 1) return {};
  return program.substr(at, program.find('\n', at) - at);
}

StopReason stop_reason_now(const HeapState& state) {
  if (pages::pages_must_stop()) return StopReason::ServerStopping;
  if (std::chrono::steady_clock::now() >= state.deadline) return StopReason::TimedOut;
  return StopReason::None;
}

// Throws when the page must stop: it has ended, or its time is up. Checked before every call out of
// the script, so that a loop of host calls stops as surely as a loop of script code.
void check_stop(duk_context* ctx) {
  HeapState& state = heap_state(ctx);
  if (state.stop == StopReason::None && ++state.calls_since_clock >= 32) {
    state.calls_since_clock = 0;
    state.stop = stop_reason_now(state);
  }
  if (state.stop != StopReason::None) {
    duk_push_error_object_raw(ctx, DUK_ERR_RANGE_ERROR, nullptr, 0, "%s",
                              state.stop == StopReason::Ended ? "page ended" : "page stopped");
    duk_throw(ctx);
  }
}

void after_call(duk_context* ctx) {
  HeapState& state = heap_state(ctx);
  if (!state.run || state.stop != StopReason::None) return;
  if (state.run->ended && state.run->ended()) {
    state.stop = StopReason::Ended;
  } else if (state.run->output_size && state.run->output_size() > state.run->max_output) {
    state.stop = StopReason::OutputTooLarge;
  }
  check_stop(ctx);
}

void install_page_writers(duk_context* ctx, HeapState& state) {
  // The built-in getter that reads an error's line from what the error recorded when it was made.
  duk_get_global_string(ctx, "Error");
  duk_get_prop_string(ctx, -1, "prototype");
  duk_push_string(ctx, "lineNumber");
  duk_get_prop_desc(ctx, -2, 0);
  if (duk_is_object(ctx, -1)) {
    duk_get_prop_string(ctx, -1, "get");
    state.line_getter = duk_get_heapptr(ctx, -1);  // stays alive on Error.prototype
    duk_pop(ctx);
  }
  duk_pop_3(ctx);

  // globalThis answers the global object of the page being run (each page has its own).
  duk_push_global_object(ctx);
  duk_push_string(ctx, "globalThis");
  duk_push_c_function(ctx, current_global, 0);
  duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_FORCE | DUK_DEFPROP_SET_CONFIGURABLE);
  duk_pop(ctx);

  duk_get_global_string(ctx, "Duktape");
  duk_push_c_function(ctx, note_throw, 1);
  duk_put_prop_string(ctx, -2, "errThrow");
  duk_pop(ctx);
  // The engine's own object stays out of pages' reach: through it a page could set finalizers, which
  // run whenever the collector finds their object (after the page, or as the heap is destroyed), and
  // hooks on every error.
  duk_push_global_object(ctx);
  duk_del_prop_string(ctx, -1, "Duktape");
  duk_pop(ctx);

  duk_push_c_function(ctx, write_literal, 1);
  duk_put_global_string(ctx, kWriteLiteralFunction);
  duk_push_c_function(ctx, write_value, 1);
  duk_put_global_string(ctx, kWriteValueFunction);
}

}  // namespace tavrelle::jscript
