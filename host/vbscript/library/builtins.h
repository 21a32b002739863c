#pragma once
// The VBScript function library: every built-in function by name, and the language's constants.
//
// The interpreter resolves a call to a name it does not know as a procedure of the page through
// find_builtin and calls it with the arguments as written; it handles itself what needs the
// compiler (Eval, Execute, ExecuteGlobal, GetRef and the Err object).
//
// Behaviour is that of the platform's services under the page's locale: dates are read, written,
// added and counted by the same date services the component uses, numbers converted by the variant
// services. Failures are VBScript run-time errors (host/vbscript/errors.h): 5 for an argument outside
// its domain, 6 for overflow, 9 for a subscript, 13 for a type mismatch, 94 for Null where a value is
// needed. Functions that VBScript lets pass Null (Left, Len, Year, ...) answer Null for a Null input.
#include <cstdint>
#include <span>
#include <string_view>

#include "platform/automation/dispatch.h"
#include "platform/automation/variant.h"
#include "platform/services/server_locale.h"

namespace tavrelle::vbscript {

// The random-number generator's starting state, before any Randomize.
inline constexpr std::uint32_t kInitialRandomState = 0x50000;

// What the library needs from the run of a page; the interpreter implements it for each run.
struct LibraryHost {
  virtual ~LibraryHost() = default;
  // CreateObject: the page host's rules for creating an object by ProgID (and binding it to the page).
  virtual ComPtr<IDispatch> create_object(StringView progid) = 0;
  // The page's locale: the server's until SetLocale changes it for the rest of the run.
  virtual const Locale& locale() = 0;
  virtual void set_locale(const Locale& locale) = 0;

  // State of Rnd and Randomize for the run (24 bits).
  std::uint32_t random_state = kInitialRandomState;
};

struct CallContext {
  LibraryHost& host;
};

// Arguments as the caller passed them (by-reference variants look through with target()). A missing
// trailing optional argument is absent from the span; one left out in the middle (`Mid(s, 2, )`,
// `InStr(, s, t)` is no VBScript, but `FormatNumber(x, , , True)` is) is passed as missing_argument().
// An argument that is no reference is the call's own value, which a function may take.
using BuiltinFunction = Variant (*)(CallContext&, std::span<Variant> args);

struct Builtin {
  std::u16string_view name;  // as VBScript spells it
  std::uint8_t min_args;
  std::uint8_t max_args;
  BuiltinFunction call;
};

// Case-blind; nullptr when there is none.
// Example: find_builtin(u"left")->call(ctx, args) with args {"Saturday", 3} gives "Sat"
const Builtin* find_builtin(StringView name);
// vbCrLf, vbTextCompare, vbSunday, ...; case-blind; nullptr otherwise.
// Example: find_constant(u"VBCRLF")->as_string() == u"\r\n"
const Variant* find_constant(StringView name);

// The value of an argument left out between others (an error value, as automation passes it).
Variant missing_argument();
bool is_missing(const Variant& v);

}  // namespace tavrelle::vbscript
