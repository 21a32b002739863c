#include "host/jscript/activex_object.h"

#include "host/jscript/jscript_library.h"
#include "host/jscript/object_proxy.h"
#include "host/jscript/value_conversion.h"
#include "platform/automation/late_bound.h"

namespace tavrelle::jscript {
namespace {

constexpr HResult kCannotCreateObject = hresult(0x800A01AD);

duk_ret_t activex_object_new(duk_context* ctx) {
  const String prog_id = duk_is_undefined(ctx, 0) ? String() : get_string16(ctx, 0);
  PageRun* run = heap_state(ctx).run;
  Variant made;
  std::optional<CallFailure> failure = attempt([&] {
    if (!run || !run->server) throw AutomationError(REGDB_E_CLASSNOTREG);
    Variant arg[1] = {Variant::string(prog_id)};
    made = call_method(run->server, u"CreateObject", arg);
  });
  if (failure && (failure->number == REGDB_E_CLASSNOTREG || failure->number == CLASS_E_CLASSNOTAVAILABLE))
    raise(ctx, kCannotCreateObject, u"JScript runtime error", u"Automation server can't create object");
  if (failure) raise(ctx, *failure);
  if (!made.is_object() || !made.as_object())
    raise(ctx, kCannotCreateObject, u"JScript runtime error", u"Automation server can't create object");
  push_object(ctx, made.as_object());
  return 1;
}

}  // namespace

void install_activex_object(duk_context* ctx) {
  duk_push_global_object(ctx);
  put_method(ctx, -1, "ActiveXObject", activex_object_new, 1);
  duk_pop(ctx);
}

}  // namespace tavrelle::jscript
