#pragma once
// Error policy of the runtime, stated once: inside a component and inside the platform services a
// failure is thrown as AutomationError; at the interface boundary (a dual-interface function, Invoke,
// an export) it is caught and turned into a result code plus error information. Nothing else throws
// across that boundary. A member's own argument checks may return their refusal to the boundary
// instead of throwing it (Refusal, below); the result is the same.
#include <exception>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/automation/dispatch.h"
#include "platform/automation/hresult.h"
#include "platform/export.h"
#include "platform/text/unicode.h"
#include "platform/automation/variant.h"

namespace tavrelle {

class TAVRELLE_PLATFORM_API AutomationError : public std::exception {
 public:
  AutomationError(HResult number, String source, String description);
  // A platform error with its standard description and an empty source.
  explicit AutomationError(HResult number);

  HResult number() const { return number_; }
  const String& source() const { return source_; }
  const String& description() const { return description_; }
  const char* what() const noexcept override { return what_.c_str(); }

  static AutomationError type_mismatch() { return AutomationError(DISP_E_TYPEMISMATCH); }
  static AutomationError overflow() { return AutomationError(DISP_E_OVERFLOW); }
  static AutomationError invalid_argument() { return AutomationError(E_INVALIDARG); }
  static AutomationError object_not_set() { return AutomationError(CTL_E_OBJECTNOTSET); }

 private:
  HResult number_;
  String source_;
  String description_;
  std::string what_;
};

// The per-thread error information a failing dual-interface call leaves behind for its caller.
struct TAVRELLE_PLATFORM_API ErrorInfo {
  String source;
  String description;
};
TAVRELLE_PLATFORM_API void set_error_info(ErrorInfo info);
// Takes the thread's error information, leaving none.
TAVRELLE_PLATFORM_API std::optional<ErrorInfo> take_error_info();
namespace detail {
// Whether the thread holds error information. Every boundary call clears it, so it is reached
// directly rather than through a call into the runtime library.
extern TAVRELLE_PLATFORM_API __attribute__((tls_model("initial-exec"))) thread_local bool t_error_set;
}  // namespace detail
inline void clear_error_info() { detail::t_error_set = false; }

// What a body run at a boundary may return instead of throwing: its refusal, or nothing when it
// succeeded. A returned refusal gives the same result code and error information as the thrown
// one, without the unwinding, which costs a thrown error some ten thousand instructions: members
// return the refusals of their own argument checks, which scripts meet in the normal run of a page.
using Refusal = std::optional<AutomationError>;

namespace detail {
inline HResult report(const AutomationError& e) {
  set_error_info({e.source(), e.description()});
  return e.number();
}
}  // namespace detail

// Runs `f` at an interface boundary: S_OK when it returns (or returns no Refusal), else the
// refusal's or the thrown error's number with the error information set. Never throws.
template <class F>
HResult catch_at_boundary(F&& f) noexcept {
  try {
    clear_error_info();
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
      f();
    } else {
      static_assert(std::is_same_v<std::invoke_result_t<F&>, Refusal>, "a boundary body returns nothing or a Refusal");
      if (const Refusal refusal = f()) return detail::report(*refusal);
    }
    return S_OK;
  } catch (const AutomationError& e) {
    return detail::report(e);
  } catch (const std::bad_alloc&) {
    set_error_info({u"", standard_description(E_OUTOFMEMORY)});
    return E_OUTOFMEMORY;
  } catch (...) {
    set_error_info({u"", standard_description(E_UNEXPECTED)});
    return E_UNEXPECTED;
  }
}

// Fills an exception report from a failed call's result code and the thread's error information.
TAVRELLE_PLATFORM_API void fill_exception(HResult hr, ExceptionInfo* excep);

}  // namespace tavrelle
