#pragma once
// A JScript program as the other program of a page in two languages sees it. Its page-level names
// (the own properties of the run's global object: its functions and variables) and the script
// objects it hands over are automation objects whose members are the objects' properties, reached
// late-bound: a function is a method, called with the arguments as script values; the default
// member of a function calls it, that of another object is its text. Once the run ends they fail
// with "Object required".
//
// The other way round, a name the program does not know is looked up in the other program's names
// before it is reported undefined: a variable is read there, a procedure becomes a function that
// calls it.
#include "host/jscript/script_binding.h"

namespace tavrelle::jscript {

// The names of the program whose global object is at `global`.
ComPtr<IDispatch> new_script_names(duk_context* ctx, duk_idx_t global);

// The value at `idx` for the other program: script objects, arrays and functions as automation
// objects, other values as to_variant gives them.
Variant to_shared_variant(duk_context* ctx, duk_idx_t idx);

// At the end of the run: the objects handed over let go of their script objects and fail from now on.
void close_script_objects(duk_context* ctx);

}  // namespace tavrelle::jscript
