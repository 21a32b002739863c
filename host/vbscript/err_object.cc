#include "host/vbscript/err_object.h"

#include <utility>

#include "host/vbscript/errors.h"
#include "host/vbscript/library/builtins.h"
#include "platform/automation/type_info.h"
#include "platform/services/case_fold.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::vbscript {
namespace {

enum Member : DispId { kNumber = 0, kSource, kDescription, kHelpFile, kHelpContext, kRaise, kClear };
constexpr std::u16string_view kNames[] = {u"Number", u"Source", u"Description", u"HelpFile", u"HelpContext",
                                          u"Raise", u"Clear"};
const InterfaceDesc kErrDesc{"ErrObject", {}, 0, {}};

// Passed, and neither left out between others nor Empty.
bool given(std::span<Variant> args, std::size_t i) {
  return i < args.size() && !args[i].target().is_empty() && !is_missing(args[i].target());
}

String text_arg(std::span<Variant> args, std::size_t i) { return given(args, i) ? text_of(args[i].target()) : String(); }

}  // namespace

AutomationError raised_error(std::int32_t number, String source, String description) {
  const bool vbs = number > 0 && number < 65536;
  const HResult hr = vbs ? vbs_error(number) : number;
  if (description.empty() && vbs) description = error_text(number);
  if (source.empty()) source = kRuntimeErrorSource;
  return AutomationError(hr, std::move(source), std::move(description));
}

void ErrObject::set(const AutomationError& e) {
  number_ = err_number_of(e.number());
  source_ = e.source();
  description_ = e.description();
  // The language's errors about a name give the name for the page's error report ("Variable is
  // undefined: 'x'"); Err.Description is the error's text alone.
  const bool about_a_name = number_ == kVariableUndefined || number_ == kTypeMismatch || number_ == kObjectRequired ||
                            number_ == kObjectDoesNotSupportMember || number_ == kIllegalAssignment ||
                            number_ == kClassNotDefined;
  if (source_ == kRuntimeErrorSource && about_a_name) {
    const String text = error_text(number_);
    if (!text.empty() && description_.size() > text.size() && description_.starts_with(text) &&
        StringView(description_).substr(text.size()).starts_with(u": '"))
      description_ = text;
  }
  Raised raised = std::exchange(raised_, {});
  const bool ours = raised.number == e.number() && raised.number != S_OK;
  help_file_ = ours ? std::move(raised.help_file) : String();
  help_context_ = ours ? raised.help_context : 0;
}

void ErrObject::clear() {
  number_ = 0;
  source_.clear();
  description_.clear();
  help_file_.clear();
  help_context_ = 0;
}

HResult ErrObject::GetTypeInfo(std::uint32_t, const InterfaceDesc** out) {
  *out = &kErrDesc;
  return S_OK;
}

HResult ErrObject::GetIDsOfNames(StringView name, DispId* out) {
  for (std::size_t i = 0; i < std::size(kNames); ++i) {
    if (text::equal_case_blind(kNames[i], name)) {
      *out = static_cast<DispId>(i);
      return S_OK;
    }
  }
  *out = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HResult ErrObject::Invoke(DispId id, std::uint16_t flags, std::span<Variant> args, Variant* result,
                          ExceptionInfo* excep, std::uint32_t*) {
  if (id < kNumber || id > kClear) return DISP_E_MEMBERNOTFOUND;
  return invoke_body(excep, [&] {
    const bool put = (flags & kPropertyPut) != 0;
    Variant out;
    switch (id) {
      case kNumber:
        if (put) number_ = to_int32(args.back().target());
        else out = Variant::i4(number_);
        break;
      case kSource:
        if (put) source_ = text_of(args.back().target());
        else out = Variant::string(source_);
        break;
      case kDescription:
        if (put) description_ = text_of(args.back().target());
        else out = Variant::string(description_);
        break;
      case kHelpFile:
        if (put) help_file_ = text_of(args.back().target());
        else out = Variant::string(help_file_);
        break;
      case kHelpContext:
        if (put) help_context_ = to_int32(args.back().target());
        else out = Variant::i4(help_context_);
        break;
      case kRaise: {
        if (args.empty()) raise_error(kArgumentNotOptional);
        const std::int32_t number = to_int32(args[0].target());
        if (number == 0) raise_error(kInvalidProcedureCall);
        // A source or description left out is the one the Err object holds, when it holds one: a
        // description set before Raise, or left by an error not yet cleared, goes with the new number.
        String source = text_arg(args, 1);
        if (source.empty()) source = source_;
        String description = text_arg(args, 2);
        if (description.empty()) description = description_;
        AutomationError error = raised_error(number, std::move(source), std::move(description));
        raised_ = {error.number(), given(args, 3) ? text_arg(args, 3) : help_file_,
                   given(args, 4) ? to_int32(args[4].target()) : help_context_};
        throw error;
      }
      case kClear: clear(); break;
    }
    if (result) *result = std::move(out);
  });
}

}  // namespace tavrelle::vbscript
