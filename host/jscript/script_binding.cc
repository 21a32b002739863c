#include "host/jscript/script_binding.h"

#include <cstdlib>
#include <utility>

#include "host/jscript/object_proxy.h"
#include "host/jscript/page_writers.h"
#include "host/jscript/value_conversion.h"

namespace tavrelle::jscript {

constinit thread_local HeapState* t_heap_state = nullptr;

HeapState* enter_heap(HeapState* state) { return std::exchange(t_heap_state, state); }

CallFailure call_failure(HResult hr, ExceptionInfo& excep) {
  if (hr == DISP_E_EXCEPTION) return {excep.scode, std::move(excep.source), std::move(excep.description)};
  return {hr, u"", String(standard_description(hr))};
}

namespace {

void push_error(duk_context* ctx, HResult number, StringView source, StringView description) {
  // No C file is named, so the error is blamed on the page line that made the call.
  const std::string message = utf8(description);
  duk_push_error_object_raw(ctx, DUK_ERR_ERROR, nullptr, 0, "%s", message.c_str());
  duk_push_int(ctx, number);
  duk_put_prop_string(ctx, -2, "number");
  push_string16(ctx, source);
  duk_put_prop_string(ctx, -2, "source");
  push_string16(ctx, description);
  duk_put_prop_string(ctx, -2, "description");
}

}  // namespace

void push_error(duk_context* ctx, const CallFailure& failure) {
  push_error(ctx, failure.number, failure.source, failure.description);
}

// The error's texts are on the stack and their C++ copies gone before the throw: no cleanup is left
// for the unwinder to run on the way out.
void throw_error(duk_context* ctx) {
  duk_throw(ctx);
  std::abort();  // duk_throw does not return
}

void raise(duk_context* ctx, HResult number, StringView source, StringView description) {
  push_error(ctx, number, source, description);
  throw_error(ctx);
}

void raise(duk_context* ctx, const CallFailure& failure) { raise(ctx, failure.number, failure.source, failure.description); }

void raise_automation_error(duk_context* ctx, const AutomationError& e) {
  raise(ctx, e.number(), e.source(), e.description());
}

void install_binding(duk_context* ctx, HeapState& state) {
  duk_push_heap_stash(ctx);
  install_object_proxy(ctx, -1, state);
  install_value_conversion(ctx, -1, state);
  duk_pop(ctx);
  install_page_writers(ctx, state);
}

}  // namespace tavrelle::jscript
