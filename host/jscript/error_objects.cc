// JScript's Error: `new Error(number, description)`, the description every error carries beside its
// message, and the text an error reads as.
#include "host/jscript/jscript_library.h"

#include <string>

namespace tavrelle::jscript {

namespace {

// new Error(), new Error(number), new Error(number, description); called without `new` it makes one
// all the same. A lone argument that is no number is the description, as the standard constructor
// reads it. The error is made by the engine, so it carries the page line it was made on.
duk_ret_t error_construct(duk_context* ctx) {
  const duk_idx_t count = duk_get_top(ctx);
  double number = 0;
  std::string description;
  if (count >= 2) {
    number = duk_to_number(ctx, 0);
    if (!duk_is_undefined(ctx, 1)) description = duk_to_string(ctx, 1);
  } else if (count == 1 && duk_is_number(ctx, 0)) {
    number = duk_get_number(ctx, 0);
  } else if (count == 1 && !duk_is_undefined(ctx, 0)) {
    description = duk_to_string(ctx, 0);
  }
  duk_push_error_object_raw(ctx, DUK_ERR_ERROR, nullptr, 0, "%s", description.c_str());  // no C file: the page line is blamed
  duk_push_number(ctx, number);
  duk_put_prop_string(ctx, -2, "number");
  duk_push_lstring(ctx, description.data(), description.size());
  duk_put_prop_string(ctx, -2, "description");
  return 1;
}

// Error.prototype.description: the message of an error that has no description of its own (one the
// page made with `new TypeError(text)`); setting it gives the error its own.
duk_ret_t description_get(duk_context* ctx) {
  duk_push_this(ctx);
  if (!duk_is_object(ctx, -1)) return 0;
  duk_get_prop_string(ctx, -1, "message");
  return 1;
}

duk_ret_t description_set(duk_context* ctx) {
  duk_push_this(ctx);
  if (!duk_is_object(ctx, -1)) return 0;
  duk_push_string(ctx, "description");
  duk_dup(ctx, 0);
  duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_WRITABLE | DUK_DEFPROP_SET_ENUMERABLE |
                            DUK_DEFPROP_SET_CONFIGURABLE);
  return 0;
}

// An error reads as "[object Error]", whatever its kind and message.
duk_ret_t error_to_string(duk_context* ctx) {
  duk_push_string(ctx, "[object Error]");
  return 1;
}

}  // namespace

void install_error_objects(duk_context* ctx) {
  duk_get_global_string(ctx, "Error");
  duk_get_prop_string(ctx, -1, "prototype");  // [Error proto]
  duk_push_c_function(ctx, error_construct, DUK_VARARGS);
  duk_push_string(ctx, "name");
  duk_push_string(ctx, "Error");
  duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
  duk_push_string(ctx, "length");
  duk_push_int(ctx, 2);
  duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_FORCE);
  duk_dup(ctx, -2);
  duk_put_prop_string(ctx, -2, "prototype");  // the same prototype: every error is still an Error
  duk_dup(ctx, -1);
  duk_put_prop_string(ctx, -3, "constructor");
  duk_put_global_string(ctx, "Error");  // [Error proto]

  duk_push_string(ctx, "description");
  duk_push_c_function(ctx, description_get, 0);
  duk_push_c_function(ctx, description_set, 1);
  duk_def_prop(ctx, -4, DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_HAVE_SETTER | DUK_DEFPROP_SET_CONFIGURABLE);
  duk_push_c_function(ctx, error_to_string, 0);
  duk_put_prop_string(ctx, -2, "toString");
  duk_pop_2(ctx);
}

}  // namespace tavrelle::jscript
