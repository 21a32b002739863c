#pragma once
// Script values and automation variants: undefined <-> Empty, null <-> Null, Booleans, numbers (whole
// numbers in the 32-bit range go as integer32, others as double), texts, and Date <-> date as
// wall-clock fields (the script's local time); a currency reads as a number; arrays go as values for
// VBArray (vbarray_enumerator.h) and come back as the same arrays. Other script objects go as their
// text; a ByRef holder as its value.
#include <string>
#include <string_view>

#include "host/jscript/script_binding.h"

namespace tavrelle::jscript {

// Once per heap: the Date constructor and the ByRef holder, kept in the heap stash at `stash`.
void install_value_conversion(duk_context* ctx, duk_idx_t stash, HeapState& state);

void push_variant(duk_context* ctx, const Variant& v);
Variant to_variant(duk_context* ctx, duk_idx_t idx);

// Text between UTF-16 and Duktape's internal form (each UTF-16 unit as its own UTF-8 sequence, so
// that lone surrogates survive).
void push_string16(duk_context* ctx, StringView s);
String get_string16(duk_context* ctx, duk_idx_t idx);
// Pushes the value of `key` on the object at `obj` or its prototypes when it is a data property, and
// returns true; pushes nothing otherwise. No script runs: getters are not called and Proxies are not
// asked, except the engine's own getter of an error's `lineNumber`.
bool push_plain_property(duk_context* ctx, duk_idx_t obj, const char* key);
// `value instanceof constructor` for the value at `idx` and a constructor the binding keeps (its heap
// pointer, as HeapState holds them).
bool is_instance(duk_context* ctx, duk_idx_t idx, void* constructor);
// A property key as the engine holds it; the view lasts while the key stays on the stack.
std::string_view key_view(duk_context* ctx, duk_idx_t idx);

}  // namespace tavrelle::jscript
