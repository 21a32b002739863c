#include "host/jscript/jscript_library.h"

#include <cstdlib>

namespace tavrelle::jscript {

void install_jscript_library(duk_context* ctx) {
  install_error_objects(ctx);
  install_engine_version(ctx);
  install_string_methods(ctx);
  install_date_methods(ctx);
  install_regexp_statics(ctx);
  install_function_source(ctx);
  install_number_methods(ctx);
}

void put_method(duk_context* ctx, duk_idx_t obj, const char* name, duk_c_function fn, duk_idx_t args, int magic) {
  obj = duk_normalize_index(ctx, obj);
  duk_push_c_function(ctx, fn, args);
  duk_set_magic(ctx, -1, magic);
  put_builtin(ctx, obj, name);
}

void put_builtin(duk_context* ctx, duk_idx_t obj, const char* name) {
  obj = duk_normalize_index(ctx, obj);
  duk_push_string(ctx, name);
  duk_insert(ctx, -2);
  duk_def_prop(ctx, obj, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_CONFIGURABLE |
                             DUK_DEFPROP_CLEAR_ENUMERABLE | DUK_DEFPROP_FORCE);
}

void keep_engine_method(duk_context* ctx, duk_idx_t obj, const char* name, const char* key) {
  obj = duk_normalize_index(ctx, obj);
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, obj, name);
  duk_put_prop_string(ctx, -2, key);
  duk_pop(ctx);
}

void call_engine_method(duk_context* ctx, const char* key) {
  duk_push_heap_stash(ctx);
  duk_get_prop_string(ctx, -1, key);
  duk_remove(ctx, -2);
  duk_push_this(ctx);
  duk_call_method(ctx, 0);
}

void raise_type_error(duk_context* ctx, const char* text) {
  duk_error_raw(ctx, DUK_ERR_TYPE_ERROR, nullptr, 0, "%s", text);
  std::abort();  // duk_error_raw does not return
}

}  // namespace tavrelle::jscript
