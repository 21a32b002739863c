#pragma once
// The version of JScript that pages see: ScriptEngine() and its three numbers, and the conditional
// compilation variables @_jscript_version and @_jscript_build.
namespace tavrelle::jscript {

inline constexpr const char* kEngineName = "JScript";
inline constexpr int kEngineMajorVersion = 5;
inline constexpr int kEngineMinorVersion = 8;
inline constexpr int kEngineBuildVersion = 18702;

}  // namespace tavrelle::jscript
