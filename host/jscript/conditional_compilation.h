#pragma once
// JScript's conditional compilation, applied to a page's program before the engine compiles it.
// Once `@cc_on` has been seen (usually as `/*@cc_on ... @*/`), the text of `/*@ ... @*/` and `//@`
// comments is code, `@if (expr)`, `@elif (expr)`, `@else` and `@end` keep or drop what they enclose,
// `@set @name = expr` defines a variable, and `@name` in code stands for its value. Undefined
// variables are NaN. What this host defines: @_jscript (true), @_jscript_version (5.8),
// @_jscript_build (18702), @_win32 and @_x86 (true: pages see the 32-bit host they were
// written for); @_win16, @_win64, @_mac, @_alpha, @_mc680x0, @_PowerPC, @_amd64, @_ia64 stay NaN.
// Dropped text becomes spaces, so every line keeps its number.
#include <string>
#include <string_view>

namespace tavrelle::jscript {

// The program as the engine is to compile it. A program without `@cc_on` comes back as it is.
// Example: apply_conditional_compilation("/*@cc_on @if (@_jscript) a(); @else @*/ b(); /*@end @*/")
//          keeps a() and drops b().
std::string apply_conditional_compilation(std::string_view program);

}  // namespace tavrelle::jscript
