#include "host/vbscript/errors.h"

#include <gtest/gtest.h>

namespace tavrelle::vbscript {
namespace {

TEST(VbscriptErrors, RaiseCarriesNumberSourceAndText) {
  try {
    raise_error(kSubscriptOutOfRange);
    FAIL() << "raise_error returned";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.number(), hresult(0x800A0009));
    EXPECT_EQ(e.source(), u"VBScript runtime error");
    EXPECT_EQ(e.description(), u"Subscript out of range");
  }
  try {
    raise_error(kInvalidProcedureCall, u"Invalid procedure call or argument: 'Mid'");
    FAIL() << "raise_error returned";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.number(), hresult(0x800A0005));
    EXPECT_EQ(e.description(), u"Invalid procedure call or argument: 'Mid'");
  }
}

TEST(VbscriptErrors, TextsOfRunTimeAndCompileNumbers) {
  const struct {
    int code;
    const char16_t* text;
  } cases[] = {
      {5, u"Invalid procedure call or argument"},
      {6, u"Overflow"},
      {11, u"Division by zero"},
      {13, u"Type mismatch"},
      {424, u"Object required"},
      {438, u"Object doesn't support this property or method"},
      {450, u"Wrong number of arguments or invalid property assignment"},
      {451, u"Object not a collection"},
      {500, u"Variable is undefined"},
      {1002, u"Syntax error"},
      {1025, u"Expected end of statement"},
      {32811, u"Element not found"},
      {4, u"Unknown runtime error"},
      {99999, u"Unknown runtime error"},
  };
  for (const auto& c : cases) EXPECT_EQ(error_text(c.code), c.text) << c.code;
}

TEST(VbscriptErrors, ErrNumberOfResultCodes) {
  const struct {
    HResult hr;
    std::int32_t want;
    const char* why;
  } cases[] = {
      {vbs_error(13), 13, "own error"},
      {DISP_E_TYPEMISMATCH, 13, "a member refusing an argument's type"},
      {DISP_E_UNKNOWNNAME, 438, "unknown member name"},
      {DISP_E_BADPARAMCOUNT, 450, "wrong argument count of a member"},
      {DISP_E_OVERFLOW, 6, "overflow in a conversion"},
      {CTL_E_KEYALREADYEXISTS, 457, "dictionary key twice"},
      {E_NOTIMPL, 445, "a member that is not implemented"},
      {E_NOINTERFACE, 430, "an object without the interface asked for"},
      {DISP_E_PARAMNOTFOUND, 448, "a named argument the member does not know"},
      {hresult(0x8002000F), 449, "an argument that is not optional"},
      {hresult(0x80020011), 451, "no collection"},
      {hresult(0x80030003), 76, "a storage path not found"},
      {hresult(0x800401F3), 429, "a class name no component has"},
      {hresult(0x800706BA), 462, "a remote server that is unavailable"},
      {hresult(0x800A00AA), 170, "any VBScript number, known or not"},
      {hresult(0x80040001), -2147221503, "a component's error keeps its code"},
      {E_FAIL, -2147467259, "unmapped platform code keeps its code"},
  };
  for (const auto& c : cases) EXPECT_EQ(err_number_of(c.hr), c.want) << c.why;
}

}  // namespace
}  // namespace tavrelle::vbscript
