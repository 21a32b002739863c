#pragma once
// JScript's own library where the engine's differs: what classic JScript pages call and expect. One
// file per topic; each part is installed once per heap, before the built-ins' state is taken, so
// pages pay nothing for it.
#include "duktape.h"

namespace tavrelle::jscript {

// All of the parts below.
void install_jscript_library(duk_context* ctx);

// error_objects.cc: new Error(number, description), `description` on every error, "[object Error]".
void install_error_objects(duk_context* ctx);
// engine_version.cc: ScriptEngine(), ScriptEngineMajorVersion() and the other version functions.
void install_engine_version(duk_context* ctx);
// string_methods.cc: the HTML methods of strings (anchor, bold, link...) and substr.
void install_string_methods(duk_context* ctx);
// date_methods.cc: getYear, and Dates' texts.
void install_date_methods(duk_context* ctx);
// number_methods.cc: Number.prototype.toLocaleString under the server locale.
void install_number_methods(duk_context* ctx);
// function_source.cc: Function.prototype.toString gives a page's function as its source text.
void install_function_source(duk_context* ctx);
// regexp_statics.cc: RegExp.$1 to $9, RegExp.lastIndex, RegExp.input and the other legacy properties.
void install_regexp_statics(duk_context* ctx);

// Helpers shared by the parts: `fn` (taking `args`, DUK_VARARGS for any) as the method `name` of
// the object at `obj`, with `magic`, not enumerable as built-in methods are.
void put_method(duk_context* ctx, duk_idx_t obj, const char* name, duk_c_function fn, duk_idx_t args, int magic = 0);
// The value on top of the stack (popped) as `name` of the object at `obj`, writable and configurable
// but not enumerable, as the built-in constructors and methods are.
void put_builtin(duk_context* ctx, duk_idx_t obj, const char* name);
// Keeps the engine's own method `name` of the object at `obj` in the heap stash under `key`, for a
// replacement to fall back on; call_engine_method calls it with `this` and no arguments and pushes
// what it gives.
void keep_engine_method(duk_context* ctx, duk_idx_t obj, const char* name, const char* key);
void call_engine_method(duk_context* ctx, const char* key);
// Throws a TypeError with `text`, blamed on the page line that made the call (no C file is named).
[[noreturn]] void raise_type_error(duk_context* ctx, const char* text);

}  // namespace tavrelle::jscript
