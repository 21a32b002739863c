#include "host/jscript/script_names.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/jscript/caught_error.h"
#include "host/jscript/error_texts.h"
#include "host/jscript/jscript_engine.h"
#include "host/jscript/object_proxy.h"
#include "host/jscript/page_writers.h"
#include "host/jscript/value_conversion.h"
#include "host/jscript/vbarray_enumerator.h"
#include "platform/automation/late_bound.h"
#include "platform/automation/plain_dispatch.h"
#include "platform/text/ascii.h"

namespace tavrelle::jscript {

namespace {

constexpr const char* kSharedKey = "tavrelle.shared";  // stash: the script objects handed over, by number
constexpr const char* kDispIdKey = DUK_HIDDEN_SYMBOL("dispid");

class SharedObject;
// The objects handed over during this thread's run, closed when it ends; held until then, so that
// one the other program lets go of on another thread (through Application) is still there to close.
thread_local std::vector<ComPtr<SharedObject>> t_open;
thread_local std::uint64_t t_next_key = 0;

// What a failed script call reports to its automation caller: an automation object's error keeps its
// number, a script error gets the number and text JScript gives it, anything else is an exception
// thrown and not caught.
struct ScriptCallError {
  HResult number = S_OK;
  String source;
  String description;
  int line = 0;

  explicit ScriptCallError(const CaughtError& e) : line(e.line) {
    source = e.has_source && !e.source.empty() ? e.source : u"JScript runtime error";
    const String& message = e.has_description ? e.description : e.message;
    const std::int64_t n = e.has_number ? static_cast<std::int64_t>(e.number) & 0xFFFFFFFF : 0;
    if (e.is_object && n != 0) {
      number = static_cast<HResult>(n);
      description = message;
    } else if (e.is_object && !e.name.empty() && e.name != "Error") {
      const ScriptErrorText text = script_error_text(e.name, utf8(message), {});
      number = text.number;
      description = utf16(text.description);
    } else {
      number = kUncaughtException;
      description = message;
    }
  }
};

// Runs `body` as a safe call; a script error it raises becomes the call's exception report.
template <class F>
HResult script_call(duk_context* ctx, ExceptionInfo* excep, F&& body) {
  struct Call {
    F* body;
    static duk_ret_t run(duk_context* ctx, void* udata) {
      (*static_cast<Call*>(udata)->body)(ctx);
      return 0;
    }
  } call{&body};
  if (duk_safe_call(ctx, &Call::run, &call, 0, 1) == DUK_EXEC_SUCCESS) {
    duk_pop(ctx);
    return S_OK;
  }
  CaughtError caught;
  duk_safe_call(ctx, read_error, &caught, 0, 1);
  duk_pop_2(ctx);
  const ScriptCallError error(caught);
  if (const PageRun* run = heap_state(ctx).run; run && run->error_left_call) {
    // A limit stops the caller as well, with the host's own report of it.
    const StopReason stop = heap_state(ctx).stop;
    const HResult number = stop == StopReason::TimedOut || stop == StopReason::ServerStopping ? pages::kScriptTimedOut
                           : stop == StopReason::OutputTooLarge                                ? pages::kResponseTooLarge
                           : stop == StopReason::OutOfMemory                                   ? pages::kPageOutOfMemory
                                                                                               : error.number;
    run->error_left_call(number, error.source, error.description, error.line);
  }
  if (excep) *excep = {error.number, error.source, error.description};
  return DISP_E_EXCEPTION;
}

class SharedObject final : public PlainDispatch {
 public:
  // Takes the object at `idx`; `own_only`: its names are its own properties (a global object,
  // whose prototype holds the built-ins).
  SharedObject(duk_context* ctx, duk_idx_t idx, bool own_only)
      : ctx_(ctx), key_(std::to_string(++t_next_key)), own_only_(own_only) {
    idx = duk_normalize_index(ctx, idx);
    duk_push_heap_stash(ctx);
    if (!duk_get_prop_string(ctx, -1, kSharedKey)) {
      duk_pop(ctx);
      duk_push_bare_object(ctx);
      duk_dup_top(ctx);
      duk_put_prop_string(ctx, -3, kSharedKey);
    }
    duk_dup(ctx, idx);
    duk_put_prop_lstring(ctx, -2, key_.data(), key_.size());
    duk_pop_2(ctx);
    t_open.emplace_back(this);
  }
  void close() { ctx_ = nullptr; }

  // A property of that name; failing that, one whose name differs only in letter case, as the
  // other language may not write it as the script does.
  HResult GetIDsOfNames(StringView name, DispId* out) override {
    *out = DISPID_UNKNOWN;
    if (!ctx_) return DISP_E_UNKNOWNNAME;
    if (const auto known = std::find(names_.begin(), names_.end(), name); known != names_.end()) {
      *out = static_cast<DispId>(known - names_.begin()) + 1;
      return S_OK;
    }
    String found;
    const HResult hr = script_call(ctx_, nullptr, [&](duk_context* ctx) {
      push_target(ctx);
      push_string16(ctx, name);
      if (has_name(ctx)) {
        found = String(name);
        return;
      }
      duk_enum(ctx, -1, own_only_ ? DUK_ENUM_OWN_PROPERTIES_ONLY : 0);
      while (duk_next(ctx, -1, 0)) {
        const String key = get_string16(ctx, -1);
        duk_pop(ctx);
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](char16_t a, char16_t b) {
              return (a < 128 ? ascii_lower(static_cast<char>(a)) : a) == (b < 128 ? ascii_lower(static_cast<char>(b)) : b);
            })) {
          found = key;
          break;
        }
      }
    });
    if (failed(hr) || found.empty()) return DISP_E_UNKNOWNNAME;
    names_.push_back(found);
    *out = static_cast<DispId>(names_.size());
    return S_OK;
  }

  HResult Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result, ExceptionInfo* excep,
                 std::uint32_t*) override {
    if (!ctx_) {
      if (excep) *excep = {kObjectReleased, u"JScript runtime error", u"The object belongs to a page that has ended"};
      return DISP_E_EXCEPTION;
    }
    if (id != DISPID_VALUE && (id < 1 || static_cast<std::size_t>(id) > names_.size())) return DISP_E_MEMBERNOTFOUND;
    Variant out;
    const HResult hr = script_call(ctx_, excep, [&](duk_context* ctx) {
      push_target(ctx);  // [obj]
      if (id == DISPID_VALUE) {
        if (duk_is_callable(ctx, -1)) {
          duk_push_undefined(ctx);
          out = call_with(ctx, args);
        } else {
          duk_to_string(ctx, -1);
          out = Variant::string(get_string16(ctx, -1));
        }
        return;
      }
      const String& name = names_[static_cast<std::size_t>(id - 1)];
      if (flags & (kPropertyPut | kPropertyPutRef)) {
        push_string16(ctx, name);
        push_variant(ctx, args.empty() ? Variant() : args.back());
        duk_put_prop(ctx, -3);
        return;
      }
      push_string16(ctx, name);
      duk_get_prop(ctx, -2);  // [obj value]
      if (duk_is_callable(ctx, -1) && ((flags & kMethod) || !args.empty())) {
        duk_dup(ctx, -2);  // [obj fn this]
        out = call_with(ctx, args);
        return;
      }
      if (!args.empty()) raise(ctx, DISP_E_BADPARAMCOUNT, u"", u"Wrong number of arguments or invalid property assignment");
      out = to_shared_variant(ctx, -1);
    });
    if (succeeded(hr) && result) *result = std::move(out);
    return hr;
  }

 private:
  void push_target(duk_context* ctx) const {
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, kSharedKey);
    duk_get_prop_lstring(ctx, -1, key_.data(), key_.size());
    duk_replace(ctx, -3);
    duk_pop(ctx);
  }
  // Whether the object below the key on the stack has a property of that name; takes the key.
  bool has_name(duk_context* ctx) const {
    if (!own_only_) return duk_has_prop(ctx, -2) != 0;
    duk_get_prop_desc(ctx, -2, 0);
    const bool found = !duk_is_undefined(ctx, -1);
    duk_pop(ctx);
    return found;
  }
  // Calls the function below `this` on the stack ([fn this]) with `args`; its result for the caller.
  static Variant call_with(duk_context* ctx, std::span<Variant> args) {
    for (const Variant& a : args) push_variant(ctx, a);
    duk_call_method(ctx, static_cast<duk_idx_t>(args.size()));
    return to_shared_variant(ctx, -1);
  }

  duk_context* ctx_;
  std::string key_;  // of the object in the stash's shared objects
  bool own_only_;
  std::vector<String> names_;  // by member id - 1
};

// What a name the program lacks stands for when the other program has a procedure of that name: a
// function calling it, the procedure's member id on it.
duk_ret_t call_other_procedure(duk_context* ctx) {
  const duk_idx_t count = duk_get_top(ctx);
  duk_push_current_function(ctx);
  duk_get_prop_string(ctx, -1, kDispIdKey);
  const DispId id = duk_get_int(ctx, -1);
  duk_pop_2(ctx);
  PageRun* run = heap_state(ctx).run;
  if (!run || !run->other_globals) raise(ctx, kObjectExpected, u"", u"Object expected");
  std::vector<Variant> args;
  args.reserve(static_cast<std::size_t>(count));
  for (duk_idx_t i = 0; i < count; ++i) args.push_back(to_shared_variant(ctx, i));
  Variant result;
  check_stop(ctx);
  auto failure = attempt([&] { result = tavrelle::invoke(run->other_globals, id, kMethod | kPropertyGet, args); });
  after_call(ctx);  // the call ended the response (Response.End) or passed a limit: this script stops too
  if (failure) raise(ctx, *failure);
  push_variant(ctx, result);
  return 1;
}

}  // namespace

ComPtr<IDispatch> new_script_names(duk_context* ctx, duk_idx_t global) {
  return ComPtr<IDispatch>::adopt(new SharedObject(ctx, global, true));
}

Variant to_shared_variant(duk_context* ctx, duk_idx_t idx) {
  idx = duk_normalize_index(ctx, idx);
  if (duk_is_object(ctx, idx) && !bound_at(ctx, idx) && !automation_value_at(ctx, idx) &&
      !is_instance(ctx, idx, heap_state(ctx).date) && !is_instance(ctx, idx, heap_state(ctx).byref)) {
    auto shared = ComPtr<IDispatch>::adopt(new SharedObject(ctx, idx, false));
    return Variant::object(shared.get());
  }
  return to_variant(ctx, idx);
}

void close_script_objects(duk_context* ctx) {
  for (const ComPtr<SharedObject>& open : t_open) open->close();
  t_open.clear();
  duk_push_heap_stash(ctx);
  duk_del_prop_string(ctx, -1, kSharedKey);
  duk_pop(ctx);
}

}  // namespace tavrelle::jscript

// Called by the engine for a name no scope binds, before it reports it undefined (or, for
// `typeof`, undefined): true when it pushed the name's value and its `this` (undefined).
duk_bool_t tavrelle_unresolved_name(duk_context* ctx, const char* name) {
  using namespace tavrelle;
  using namespace tavrelle::jscript;
  PageRun* run = heap_state(ctx).run;
  if (!run || !run->other_globals) return 0;
  DispId id = DISPID_UNKNOWN;
  if (failed(run->other_globals->GetIDsOfNames(utf16(name), &id))) return 0;
  Variant value;
  ExceptionInfo excep;
  const HResult hr = run->other_globals->Invoke(id, kPropertyGet, {}, &value, &excep, nullptr);
  if (hr == DISP_E_MEMBERNOTFOUND) {
    duk_push_c_function(ctx, call_other_procedure, DUK_VARARGS);
    duk_push_int(ctx, id);
    duk_put_prop_string(ctx, -2, kDispIdKey);
  } else if (hr == DISP_E_EXCEPTION) {
    raise(ctx, excep.scode, excep.source, excep.description);
  } else if (failed(hr)) {
    raise(ctx, hr, u"", u"");
  } else {
    push_variant(ctx, value);
  }
  duk_push_undefined(ctx);
  return 1;
}

// Called by the engine for an assignment to a name no scope binds, with the value on the stack, before
// it makes the name a global: true when the other program has a variable of that name and took the
// value. The value is popped either way.
duk_bool_t tavrelle_unresolved_assignment(duk_context* ctx, const char* name) {
  using namespace tavrelle;
  using namespace tavrelle::jscript;
  PageRun* run = heap_state(ctx).run;
  DispId id = DISPID_UNKNOWN;
  if (!run || !run->other_globals || failed(run->other_globals->GetIDsOfNames(utf16(name), &id))) {
    duk_pop(ctx);
    return 0;
  }
  Variant arg[1] = {to_shared_variant(ctx, -1)};
  duk_pop(ctx);
  ExceptionInfo excep;
  const HResult hr = run->other_globals->Invoke(id, kPropertyPut, arg, nullptr, &excep, nullptr);
  if (hr == DISP_E_MEMBERNOTFOUND) return 0;  // a procedure: the script's own global takes the name
  if (hr == DISP_E_EXCEPTION) raise(ctx, excep.scode, excep.source, excep.description);
  if (failed(hr)) raise(ctx, hr, u"", u"");
  return 1;
}
