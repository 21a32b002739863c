// ScriptEngine() and the version functions: pages test them to choose code that the classic engine
// of that version runs.
#include "host/jscript/engine_version.h"

#include "host/jscript/jscript_library.h"

namespace tavrelle::jscript {

namespace {

duk_ret_t script_engine(duk_context* ctx) {
  duk_push_string(ctx, kEngineName);
  return 1;
}

// The major (magic 0), minor (1) or build (2) number.
duk_ret_t script_engine_version(duk_context* ctx) {
  static constexpr int kNumbers[] = {kEngineMajorVersion, kEngineMinorVersion, kEngineBuildVersion};
  duk_push_int(ctx, kNumbers[duk_get_current_magic(ctx)]);
  return 1;
}

}  // namespace

void install_engine_version(duk_context* ctx) {
  duk_push_global_object(ctx);
  put_method(ctx, -1, "ScriptEngine", script_engine, 0);
  put_method(ctx, -1, "ScriptEngineMajorVersion", script_engine_version, 0, 0);
  put_method(ctx, -1, "ScriptEngineMinorVersion", script_engine_version, 0, 1);
  put_method(ctx, -1, "ScriptEngineBuildVersion", script_engine_version, 0, 2);
  duk_pop(ctx);
}

}  // namespace tavrelle::jscript
