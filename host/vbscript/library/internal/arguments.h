#pragma once
// What every group of the library shares: the run-time errors by number, the guard that gives each
// function the page's locale and turns the services' platform errors into VBScript ones, and the
// readers of arguments (value, text, whole number, number, Null tests).
#include <cstdint>
#include <span>

#include "host/vbscript/errors.h"
#include "host/vbscript/library/builtins.h"
#include "platform/automation/error.h"

namespace tavrelle::vbscript::library {

inline constexpr int kInvalidCall = 5;
inline constexpr int kOverflow = 6;
inline constexpr int kSubscriptOutOfRange = 9;
inline constexpr int kTypeMismatch = 13;
inline constexpr int kInvalidUseOfNull = 94;

// Rethrows a failure of the services as the VBScript error page scripts see: type mismatch 13,
// overflow 6, invalid argument 5, division by zero 11. Other errors (a component's, a host object's,
// VBScript's own) pass unchanged.
[[noreturn]] void raise_as_vbscript(const AutomationError& e);

// Calls `F` under the page's locale, with the services' errors as VBScript errors.
template <BuiltinFunction F>
Variant guarded(CallContext& context, std::span<Variant> args) {
  ScopedLocale pin(context.host.locale());
  try {
    return F(context, args);
  } catch (const AutomationError& e) {
    raise_as_vbscript(e);
  }
}

// The same without the pin, for SetLocale: the host pins the new locale itself, and a pin of ours
// around that would end with the call and undo it.
template <BuiltinFunction F>
Variant guarded_unpinned(CallContext& context, std::span<Variant> args) {
  try {
    return F(context, args);
  } catch (const AutomationError& e) {
    raise_as_vbscript(e);
  }
}

// The value a function works on: an object stands for its default member's value, as in
// `Len(Request.Form("name"))`.
Variant value_of(const Variant& v);

// The arguments of one call, read by position.
class Args {
 public:
  explicit Args(std::span<Variant> args) : args_(args) {}

  std::size_t size() const { return args_.size(); }
  // Present: passed and not left out.
  bool has(std::size_t i) const { return i < args_.size() && !is_missing(args_[i]); }
  // The argument as passed (through a reference); Empty when absent.
  const Variant& operator[](std::size_t i) const;
  // The caller's variable behind a by-reference argument (Erase writes there).
  Variant& variable(std::size_t i) const { return args_[i].target(); }
  bool is_null(std::size_t i) const { return has(i) && value(i).is_null(); }

  // The argument's value, objects read through their default member.
  Variant value(std::size_t i) const { return value_of((*this)[i]); }
  // Text of a value: numbers and dates as the locale writes them, Empty as ""; Null raises 94.
  String text(std::size_t i) const;
  // A whole number, halves to even: 13 for text that is no number, 6 beyond 32 bits, 94 for Null.
  std::int32_t integer(std::size_t i) const;
  std::int32_t integer_or(std::size_t i, std::int32_t fallback) const { return has(i) ? integer(i) : fallback; }
  // A double: 13 for text that is no number, 94 for Null.
  double number(std::size_t i) const;
  // A Boolean from a tristate or flag argument (True is -1).
  bool flag(std::size_t i) const;

 private:
  template <class F>
  auto read(std::size_t i, F&& f) const;

  std::span<Variant> args_;
};

// The text of an argument as Args::text gives it, read in place when the argument is a text: the
// functions of texts look at their arguments without copying them.
class TextArg {
 public:
  TextArg(const Args& a, std::size_t i);
  TextArg(const TextArg&) = delete;
  TextArg& operator=(const TextArg&) = delete;
  StringView view() const { return view_; }
  std::size_t size() const { return view_.size(); }

 private:
  String made_;
  StringView view_;
};

// A compare argument (absent: binary) as the text services take it: 0 binary, 1 text; the database
// mode 2 compares as text; 5 for any other.
int compare_mode(const Args& a, std::size_t i);

// Refuses Null with error 94.
void require_value(const Variant& v);

}  // namespace tavrelle::vbscript::library
