#pragma once
// Assignments to a call, as JScript pages make them on automation objects: `Session("user") = name`,
// `Application("hits") += 1`, `d.Item("k") = v`. The engine reads a call on the left of `=` as an
// error, so the program is amended before it compiles: such a call `callee(args)` becomes
// `callee.__tavrelleAssign(args).value`, whose `value` puts to (and reads from) the member with those
// arguments; the binding answers `__tavrelleAssign` on its objects and on their member functions, and
// elsewhere raises "Cannot assign to a function result" when the assignment runs. Nothing else changes,
// and every line keeps its number.
#include <string>
#include <string_view>

namespace tavrelle::jscript {

// The member name the amended program calls.
inline constexpr std::string_view kAssignMember = "__tavrelleAssign";

// The program with each assignment to a call amended; a program without one comes back as it is.
// Example: amend_call_assignments("Session(\"a\") = 1;")
//          == "Session.__tavrelleAssign(\"a\").value = 1;"
std::string amend_call_assignments(std::string_view program);

}  // namespace tavrelle::jscript
