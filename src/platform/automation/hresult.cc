#include "platform/automation/hresult.h"

#include <cstdint>

namespace tavrelle {

std::string hresult_text(HResult hr) {
  // Written out by hand: every thrown error makes this text, and a formatted print costs tens of
  // times more.
  constexpr char kDigits[] = "0123456789ABCDEF";
  const auto code = static_cast<std::uint32_t>(hr);
  std::string text = "0x00000000";
  for (int i = 0; i < 8; ++i) text[9 - i] = kDigits[(code >> (4 * i)) & 0xF];
  return text;
}

const char16_t* standard_description(HResult hr) {
  switch (hr) {
    case E_NOTIMPL: return u"Not implemented";
    case E_NOINTERFACE: return u"No such interface supported";
    case E_POINTER: return u"Invalid pointer";
    case E_FAIL: return u"Unspecified error";
    case E_UNEXPECTED: return u"Catastrophic failure";
    case E_OUTOFMEMORY: return u"Out of memory";
    case E_INVALIDARG: return u"Invalid procedure call or argument";
    case E_ACCESSDENIED: return u"Permission denied";
    case CLASS_E_NOAGGREGATION: return u"Class does not support aggregation";
    case CLASS_E_CLASSNOTAVAILABLE: return u"ClassFactory cannot supply requested class";
    case REGDB_E_CLASSNOTREG: return u"Invalid class string";
    case DISP_E_UNKNOWNINTERFACE: return u"Unknown interface";
    case DISP_E_MEMBERNOTFOUND: return u"Member not found";
    case DISP_E_PARAMNOTFOUND: return u"Parameter not found";
    case DISP_E_TYPEMISMATCH: return u"Type mismatch";
    case DISP_E_UNKNOWNNAME: return u"Object doesn't support this property or method";
    case DISP_E_NONAMEDARGS: return u"Object doesn't support named arguments";
    case DISP_E_BADVARTYPE: return u"Variable uses an Automation type not supported";
    case DISP_E_EXCEPTION: return u"Exception occurred";
    case DISP_E_OVERFLOW: return u"Overflow";
    case DISP_E_BADINDEX: return u"Invalid index";
    case DISP_E_BADPARAMCOUNT: return u"Wrong number of arguments or invalid property assignment";
    case DISP_E_DIVBYZERO: return u"Division by zero";
    case CTL_E_ILLEGALFUNCTIONCALL: return u"Invalid procedure call or argument";
    case CTL_E_SUBSCRIPTOUTOFRANGE: return u"Subscript out of range";
    case CTL_E_OBJECTNOTSET: return u"Object variable or With block variable not set";
    case CTL_E_NOTCOLLECTION: return u"Object not a collection";
    case CTL_E_KEYALREADYEXISTS: return u"This key is already associated with an element of this collection";
    case CTL_E_ELEMENTNOTFOUND: return u"Element not found";
    default: return u"";
  }
}

}  // namespace tavrelle
