// The text form of result codes and of thrown errors, as logs and the call command show them.
#include "platform/automation/error.h"

#include <gtest/gtest.h>

namespace tavrelle {
namespace {

TEST(ResultCodeText, EightUpperCaseHexDigitsAfter0x) {
  const std::pair<std::uint32_t, const char*> cases[] = {
      {0x00000000, "0x00000000"}, {0x00000001, "0x00000001"}, {0x0000ABCD, "0x0000ABCD"},
      {0x80040001, "0x80040001"}, {0x800A01C9, "0x800A01C9"}, {0x80020005, "0x80020005"},
      {0xFFFFFFFF, "0xFFFFFFFF"}, {0x7FFFFFFF, "0x7FFFFFFF"}, {0x10000000, "0x10000000"},
  };
  for (const auto& [code, want] : cases) EXPECT_EQ(hresult_text(hresult(code)), want);
}

TEST(AutomationErrorText, NumberThenSourceThenDescription) {
  EXPECT_STREQ(AutomationError(hresult(0x80040003), u"GetMonthNameFromNumber", u"13 is out of range").what(),
               "0x80040003 GetMonthNameFromNumber: 13 is out of range");
  EXPECT_STREQ(AutomationError::type_mismatch().what(), "0x80020005: Type mismatch");
  EXPECT_STREQ(AutomationError(E_FAIL, u"Caf\u00e9", u"").what(), "0x80004005 Caf\xc3\xa9");
}

// A body may return its refusal or throw it: the caller sees the same result code and error
// information either way, and a body that succeeds leaves no error information behind.
TEST(CatchAtBoundary, ARefusalReturnedOrThrownReachesTheCallerAlike) {
  const AutomationError refusal(hresult(0x80040003), u"GetMonthNameFromNumber", u"13 is not a valid month number");
  struct Outcome {
    HResult number;
    std::optional<ErrorInfo> info;
  };
  const auto run = [](auto body) {
    set_error_info({u"earlier", u"left over"});
    const HResult number = catch_at_boundary(body);
    return Outcome{number, take_error_info()};
  };
  const Outcome thrown = run([&] { throw refusal; });
  const Outcome returned = run([&]() -> Refusal { return refusal; });
  const Outcome thrown_from_a_returning_body = run([&]() -> Refusal {
    if (refusal.number() != 0) throw refusal;
    return std::nullopt;
  });
  for (const Outcome& o : {thrown, returned, thrown_from_a_returning_body}) {
    EXPECT_EQ(o.number, hresult(0x80040003));
    ASSERT_TRUE(o.info.has_value());
    EXPECT_EQ(o.info->source, u"GetMonthNameFromNumber");
    EXPECT_EQ(o.info->description, u"13 is not a valid month number");
  }
  for (const Outcome& o : {run([] {}), run([]() -> Refusal { return std::nullopt; })}) {
    EXPECT_EQ(o.number, S_OK);
    EXPECT_FALSE(o.info.has_value());
  }
}

}  // namespace
}  // namespace tavrelle
