#pragma once
// The Err object of a run: the last error caught under On Error Resume Next, and Err.Raise.
#include "host/vbscript/script_object.h"
#include "platform/automation/error.h"

namespace tavrelle::vbscript {

class ErrObject final : public ScriptObject {
 public:
  std::int32_t number() const { return number_; }
  // Fills the object from an error the run caught. The help file and context of an error this
  // object's Raise threw come with it; any other error has none. The language's errors about a name
  // give their text without the name the page's error report adds ("Type mismatch", not "Type
  // mismatch: 'x'").
  void set(const AutomationError& e);
  void clear();

  HResult GetTypeInfo(std::uint32_t index, const InterfaceDesc** out) override;
  HResult GetIDsOfNames(StringView name, DispId* out) override;
  HResult Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result, ExceptionInfo* excep,
                 std::uint32_t* arg_err) override;

 private:
  std::int32_t number_ = 0;
  String source_;
  String description_;
  String help_file_;
  std::int32_t help_context_ = 0;
  // What the last Raise gave, until the run catches the error it threw.
  struct Raised {
    HResult number = S_OK;
    String help_file;
    std::int32_t help_context = 0;
  };
  Raised raised_;
};

// The error a script raises with Err.Raise: numbers below 65536 are VBScript numbers
// (Err.Raise 5 is vbs_error(5)); others are result codes (Err.Raise vbObjectError + 1).
AutomationError raised_error(std::int32_t number, String source, String description);

}  // namespace tavrelle::vbscript
