// Late-bound calls through a small described interface: lookup, coercion, by-reference write-back,
// optional defaults, argument counts and the error report on the dispatch and the dual path.
#include "platform/binding/invoke.h"

#include <gtest/gtest.h>

#include "platform/automation/error.h"
#include "platform/automation/late_bound.h"

namespace tavrelle {
namespace {

class ICalc : public IDispatch {
 public:
  virtual HResult Add(std::int16_t a, std::int16_t b, std::int16_t* result) = 0;
  virtual HResult Upper(String* text) = 0;
  virtual HResult Fill(Variant* out) = 0;
  virtual HResult Greet(String* name, Variant* greeting, String* result) = 0;
  virtual HResult Fail() = 0;
  virtual HResult get_Value(std::int32_t* result) = 0;
  virtual HResult put_Value(std::int32_t value) = 0;
  virtual HResult Describe(const Variant& v, String* result) = 0;
  virtual HResult get_Broken(std::int32_t* result) = 0;
  virtual HResult Note(const Variant& v, const String& text) = 0;
  virtual HResult Half(const Variant& v, std::int32_t* result) = 0;

 protected:
  ~ICalc() = default;
};

using K = MemberKind;
using T = VarType;
constexpr ParamDesc kAdd[] = {{"a", T::I2}, {"b", T::I2}};
constexpr ParamDesc kUpper[] = {{"text", T::String, true}};
constexpr ParamDesc kFill[] = {{"out", T::Variant, true}};
constexpr ParamDesc kGreet[] = {{"name", T::String, true}, {"greeting", T::Variant, true, true, true, u"Hello"}};
constexpr ParamDesc kValue[] = {{"value", T::I4}};
constexpr ParamDesc kDescribe[] = {{"v", T::Variant}};
constexpr ParamDesc kNote[] = {{"v", T::Variant}, {"text", T::String}};
constexpr FuncDesc kMembers[] = {
    {1, "Add", K::Method, kAdd, T::I2},
    {2, "Upper", K::Method, kUpper, T::Empty},
    {3, "Fill", K::Method, kFill, T::Empty},
    {4, "Greet", K::Method, kGreet, T::String},
    {5, "Fail", K::Method, {}, T::Empty},
    {6, "Value", K::PropertyGet, {}, T::I4},
    {6, "Value", K::PropertyPut, kValue, T::Empty},
    {7, "Describe", K::Method, kDescribe, T::String},
    {8, "Broken", K::PropertyGet, {}, T::I4},
    {9, "Note", K::Method, kNote, T::Empty},
    {10, "Half", K::Method, kDescribe, T::I4},
};
constexpr InterfaceDesc kCalc{"ICalc", {0x11111111, 0x2222, 0x3333, {4, 4, 4, 4, 4, 4, 4, 4}}, 0x11D0, kMembers};

class Calc final : public DispatchObject<Calc, ICalc> {
 public:
  static const InterfaceDesc& interface_desc() { return kCalc; }
  static std::span<const Thunk> thunks() {
    static constexpr Thunk k[] = {thunk_of<&ICalc::Add>,       thunk_of<&ICalc::Upper>, thunk_of<&ICalc::Fill>,
                                  thunk_of<&ICalc::Greet>,     thunk_of<&ICalc::Fail>,  thunk_of<&ICalc::get_Value>,
                                  thunk_of<&ICalc::put_Value>, thunk_of<&ICalc::Describe>, thunk_of<&ICalc::get_Broken>,
                                  thunk_of<&ICalc::Note>,      thunk_of<&ICalc::Half>};
    return k;
  }
  HResult Add(std::int16_t a, std::int16_t b, std::int16_t* result) override {
    return catch_at_boundary([&] { *result = static_cast<std::int16_t>(a + b); });
  }
  HResult Upper(String* text) override {
    for (auto& c : *text)
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    return S_OK;
  }
  HResult Fill(Variant* out) override {
    *out = Variant::i4(42);
    return S_OK;
  }
  HResult Greet(String* name, Variant* greeting, String* result) override {
    *result = greeting->as_string() + u", " + *name;
    return S_OK;
  }
  HResult Fail() override {
    return catch_at_boundary([] { throw AutomationError(hresult(0x80040001), u"Fail", u"boom"); });
  }
  HResult get_Value(std::int32_t* result) override {
    *result = value_;
    return S_OK;
  }
  HResult put_Value(std::int32_t value) override {
    value_ = value;
    return S_OK;
  }
  HResult Describe(const Variant& v, String* result) override {
    *result = String(u"type ") + static_cast<char16_t>(u'0' + static_cast<int>(v.type()));
    return S_OK;
  }
  // Writes its result, then fails.
  HResult get_Broken(std::int32_t* result) override {
    *result = 5;
    return catch_at_boundary([] { throw AutomationError(hresult(0x80040002), u"Broken", u"unreadable"); });
  }
  // Keeps what it was given, as a member without a result that only reads its arguments does.
  HResult Note(const Variant& v, const String& text) override {
    noted_type = v.type();
    noted_is_ref = v.is_ref();
    noted_text = text;
    return S_OK;
  }
  // Writes its result, then fails for Null.
  HResult Half(const Variant& v, std::int32_t* result) override {
    *result = -1;
    return catch_at_boundary([&] {
      if (v.is_null()) throw AutomationError(hresult(0x80040003), u"Half", u"no number");
      *result = v.as_i4() / 2;
    });
  }
  VarType noted_type = VarType::Empty;
  bool noted_is_ref = false;
  String noted_text;

 private:
  std::int32_t value_ = 0;
};

struct CalcTest : ::testing::Test {
  ComPtr<Calc> calc = ComPtr<Calc>::adopt(new Calc());
  IDispatch* obj() { return calc.get(); }
};

TEST_F(CalcTest, NamesAreFoundCaseBlind) {
  EXPECT_EQ(dispid_of(obj(), u"ADD"), 1);
  EXPECT_EQ(dispid_of(obj(), u"value"), 6);
  DispId id = 0;
  EXPECT_EQ(obj()->GetIDsOfNames(u"Subtract", &id), DISP_E_UNKNOWNNAME);
}

TEST_F(CalcTest, ArgumentsAreCoercedToTheDeclaredTypes) {
  Variant r = call_method(obj(), u"Add", {Variant::string(u"5"), Variant::r8(2.5)});  // 2.5 rounds to 2
  ASSERT_EQ(r.type(), VarType::I2);
  EXPECT_EQ(r.as_i2(), 7);
  EXPECT_EQ(call_method(obj(), u"Add", {Variant::boolean(true), Variant::i4(3)}).as_i2(), 2);
}

TEST_F(CalcTest, ImpossibleCoercionsGiveTheStandardErrorsAndTheArgumentIndex) {
  Variant args[] = {Variant::i2(1), Variant::string(u"five")};
  std::uint32_t arg_err = 99;
  ExceptionInfo excep;
  Variant result;
  EXPECT_EQ(obj()->Invoke(1, kMethod, args, &result, &excep, &arg_err), DISP_E_TYPEMISMATCH);
  EXPECT_EQ(arg_err, 1u);
  Variant big[] = {Variant::i4(40000), Variant::i2(1)};
  EXPECT_EQ(obj()->Invoke(1, kMethod, big, &result, &excep, &arg_err), DISP_E_OVERFLOW);
  Variant nul[] = {Variant::null(), Variant::i2(1)};
  EXPECT_EQ(obj()->Invoke(1, kMethod, nul, &result, &excep, &arg_err), DISP_E_TYPEMISMATCH);
}

TEST_F(CalcTest, WrongArgumentCountsAndUnknownMembersAreRefused) {
  Variant one[] = {Variant::i2(1)};
  Variant three[] = {Variant::i2(1), Variant::i2(2), Variant::i2(3)};
  Variant result;
  EXPECT_EQ(obj()->Invoke(1, kMethod, one, &result, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(obj()->Invoke(1, kMethod, three, &result, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(obj()->Invoke(99, kMethod, {}, &result, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  // A read-only use of a put-only kind, and a put of a method, are not found either.
  EXPECT_EQ(obj()->Invoke(1, kPropertyPut, one, &result, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
}

TEST_F(CalcTest, TypedByReferenceArgumentsAreWrittenBackOnlyWhenChanged) {
  Variant text = Variant::string(u"abc");
  call_method(obj(), u"Upper", {Variant::ref(text)});
  EXPECT_EQ(text.as_string(), u"ABC");

  // Unchanged by the member: the caller's variant keeps its own type.
  Variant number = Variant::i4(12);
  call_method(obj(), u"Upper", {Variant::ref(number)});
  EXPECT_EQ(number.type(), VarType::I4);

  // Passed by value: the member's change is not seen.
  Variant by_value = Variant::string(u"xyz");
  Variant args[] = {by_value};
  call_method(obj(), u"Upper", args);
  EXPECT_EQ(by_value.as_string(), u"xyz");
}

TEST_F(CalcTest, VariantByReferenceArgumentsAreTheCallersOwn) {
  Variant out = Variant::null();
  call_method(obj(), u"Fill", {Variant::ref(out)});
  EXPECT_EQ(out.type(), VarType::I4);
  EXPECT_EQ(out.as_i4(), 42);
}

TEST_F(CalcTest, OptionalArgumentsTakeTheirDefault) {
  EXPECT_EQ(call_method(obj(), u"Greet", {Variant::string(u"Ann")}).as_string(), u"Hello, Ann");
  EXPECT_EQ(call_method(obj(), u"Greet", {Variant::string(u"Ann"), Variant::string(u"Hi")}).as_string(), u"Hi, Ann");
}

TEST_F(CalcTest, ByValueVariantsAreSeenWithoutTheirReference) {
  Variant target = Variant::date(1);
  EXPECT_EQ(call_method(obj(), u"Describe", {Variant::ref(target)}).as_string(), u"type 7");
}

TEST_F(CalcTest, PropertiesGetAndPut) {
  put_property(obj(), u"Value", {Variant::string(u"123")});
  Variant v = get_property(obj(), u"Value");
  ASSERT_EQ(v.type(), VarType::I4);
  EXPECT_EQ(v.as_i4(), 123);
}

TEST_F(CalcTest, MemberFailuresReachTheDispatchCallerAsAnExceptionReport) {
  ExceptionInfo excep;
  Variant result;
  EXPECT_EQ(obj()->Invoke(5, kMethod, {}, &result, &excep, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, hresult(0x80040001));
  EXPECT_EQ(excep.source, u"Fail");
  EXPECT_EQ(excep.description, u"boom");

  try {
    call_method(obj(), u"Fail");
    FAIL() << "no error raised";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.number(), hresult(0x80040001));
    EXPECT_EQ(e.source(), u"Fail");
    EXPECT_EQ(e.description(), u"boom");
  }
}

TEST_F(CalcTest, AFailedPropertyReadLeavesTheCallersResultAsItWas) {
  for (Variant before : {Variant(), Variant::i2(3), Variant::string(u"kept")}) {
    Variant result = before;
    ExceptionInfo excep;
    EXPECT_EQ(obj()->Invoke(8, kPropertyGet, {}, &result, &excep, nullptr), DISP_E_EXCEPTION);
    EXPECT_TRUE(result.same_as(before)) << "result of type " << static_cast<int>(result.type());
    EXPECT_EQ(excep.scode, hresult(0x80040002));
    EXPECT_EQ(excep.source, u"Broken");
    EXPECT_EQ(excep.description, u"unreadable");
  }
  // A result given by reference: its target is neither written nor released.
  Variant target = Variant::string(u"target");
  Variant result = Variant::ref(target);
  EXPECT_EQ(obj()->Invoke(8, kPropertyGet, {}, &result, nullptr, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(target.as_string(), u"target");
}

TEST_F(CalcTest, APropertyReadReplacesWhateverTheResultHeld) {
  put_property(obj(), u"Value", {Variant::i4(11)});
  for (Variant before : {Variant(), Variant::string(u"old"), Variant::null()}) {
    Variant result = before;
    ASSERT_EQ(obj()->Invoke(6, kPropertyGet | kMethod, {}, &result, nullptr, nullptr), S_OK);
    ASSERT_EQ(result.type(), VarType::I4);
    EXPECT_EQ(result.as_i4(), 11);
  }
}

TEST_F(CalcTest, APutByReferenceIsTheProperty) {
  Variant value = Variant::i4(9);
  Variant args[] = {Variant::ref(value)};
  Variant result = Variant::string(u"cleared");
  EXPECT_EQ(obj()->Invoke(6, kPropertyPutRef, args, &result, nullptr, nullptr), S_OK);
  EXPECT_TRUE(result.is_empty());
  EXPECT_EQ(get_property(obj(), u"Value").as_i4(), 9);
  EXPECT_EQ(value.as_i4(), 9);
  // Too many values for the put, with or without an exception report.
  Variant two[] = {Variant::i4(1), Variant::i4(2)};
  EXPECT_EQ(obj()->Invoke(6, kPropertyPutRef, two, &result, nullptr, nullptr), DISP_E_BADPARAMCOUNT);
  ExceptionInfo excep;
  EXPECT_EQ(obj()->Invoke(6, kPropertyPut, two, &result, &excep, nullptr), DISP_E_EXCEPTION);
  EXPECT_EQ(excep.scode, DISP_E_BADPARAMCOUNT);
  EXPECT_NE(excep.description.find(u"'Value' takes 1 argument, 2 given"), String::npos);
}

TEST_F(CalcTest, ByValueArgumentsGivenByReferenceAreReadInPlaceAndLeftAlone) {
  Variant a = Variant::i2(40);
  Variant b = Variant::string(u"2");
  Variant args[] = {Variant::ref(a), Variant::ref(b)};
  Variant result;
  ASSERT_EQ(obj()->Invoke(1, kMethod, args, &result, nullptr, nullptr), S_OK);
  EXPECT_EQ(result.as_i2(), 42);
  EXPECT_EQ(a.type(), VarType::I2);
  EXPECT_EQ(b.as_string(), u"2");
}

// Arguments of a member without a result reach it the same way whether they can be used as they are
// (the declared type, a variant parameter, given by reference or not) or must be converted first.
TEST_F(CalcTest, AMemberWithoutResultSeesItsArgumentsAsGivenOrConverted) {
  Variant date_target = Variant::date(2);
  Variant text_target = Variant::string(u"by reference");
  struct Case {
    const char* what;
    Variant v;
    Variant text;
    VarType seen_type;
    const char16_t* seen_text;
  };
  const Case cases[] = {
      {"as declared", Variant::i4(1), Variant::string(u"plain"), VarType::I4, u"plain"},
      {"by reference", Variant::ref(date_target), Variant::ref(text_target), VarType::Date, u"by reference"},
      {"converted", Variant::null(), Variant::i2(12), VarType::Null, u"12"},
  };
  for (const Case& c : cases) {
    Variant args[] = {c.v, c.text};
    Variant result = Variant::string(u"cleared");
    ASSERT_EQ(obj()->Invoke(9, kMethod, args, &result, nullptr, nullptr), S_OK) << c.what;
    EXPECT_TRUE(result.is_empty()) << c.what;
    EXPECT_EQ(calc->noted_type, c.seen_type) << c.what;
    EXPECT_FALSE(calc->noted_is_ref) << c.what;
    EXPECT_EQ(calc->noted_text, c.seen_text) << c.what;
    EXPECT_TRUE(args[1].same_as(c.text)) << c.what << ": the caller's argument is left as it was";
  }
  EXPECT_EQ(text_target.as_string(), u"by reference");
}

// A member with arguments and a result: the result reaches the caller's variant whatever it held
// or wherever it points, also when it is the argument itself, and a failure leaves it as it was.
TEST_F(CalcTest, AResultWithArgumentsReplacesTheCallersVariantOnlyWhenTheMemberSucceeds) {
  struct Case {
    const char* what;
    Variant before;
  };
  for (const Case& c : {Case{"empty", Variant()}, Case{"text", Variant::string(u"old")}, Case{"null", Variant::null()}}) {
    Variant args[] = {Variant::i4(42)};
    Variant result = c.before;
    ASSERT_EQ(obj()->Invoke(10, kMethod, args, &result, nullptr, nullptr), S_OK) << c.what;
    ASSERT_EQ(result.type(), VarType::I4) << c.what;
    EXPECT_EQ(result.as_i4(), 21) << c.what;

    Variant null_arg[] = {Variant::null()};
    Variant kept = c.before;
    ExceptionInfo excep;
    EXPECT_EQ(obj()->Invoke(10, kMethod, null_arg, &kept, &excep, nullptr), DISP_E_EXCEPTION) << c.what;
    EXPECT_TRUE(kept.same_as(c.before)) << c.what << ": the member's partial result is not seen";
    EXPECT_EQ(excep.description, u"no number");
  }

  // The result variant is the argument, or the argument refers to it: the member still reads the
  // argument as it was given.
  Variant self[] = {Variant()};
  ASSERT_EQ(obj()->Invoke(7, kMethod, self, &self[0], nullptr, nullptr), S_OK);
  EXPECT_EQ(self[0].as_string(), u"type 0");
  Variant target;
  Variant by_ref[] = {Variant::ref(target)};
  ASSERT_EQ(obj()->Invoke(7, kMethod, by_ref, &target, nullptr, nullptr), S_OK);
  EXPECT_EQ(target.as_string(), u"type 0");
}

TEST_F(CalcTest, ACallWithoutAResultVariantDropsTheResultAndKeepsTheErrors) {
  Variant add[] = {Variant::i2(1), Variant::i2(2)};
  invoke_without_result(obj(), 1, kMethod, add);
  Variant value[] = {Variant::string(u"7")};
  invoke_without_result(obj(), 6, kPropertyPut, value);
  EXPECT_EQ(get_property(obj(), u"Value").as_i4(), 7);
  try {
    invoke_without_result(obj(), 5, kMethod, {});
    FAIL() << "no error raised";
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.number(), hresult(0x80040001));
    EXPECT_EQ(e.description(), u"boom");
  }
  EXPECT_THROW(invoke_without_result(nullptr, 1, kMethod, {}), AutomationError);
}

TEST_F(CalcTest, MemberFailuresOnTheDualPathLeaveErrorInformation) {
  EXPECT_EQ(calc->Fail(), hresult(0x80040001));
  std::optional<ErrorInfo> info = take_error_info();
  ASSERT_TRUE(info);
  EXPECT_EQ(info->source, u"Fail");
  EXPECT_EQ(info->description, u"boom");
  EXPECT_FALSE(take_error_info()) << "taking the information clears it";
}

TEST(LateBound, CallsOnNoObjectFailWithObjectNotSet) {
  try {
    call_method(nullptr, u"Write", {Variant::string(u"x")});
    FAIL();
  } catch (const AutomationError& e) {
    EXPECT_EQ(e.number(), CTL_E_OBJECTNOTSET);
    EXPECT_EQ(e.description(), u"Object variable or With block variable not set");
  }
  EXPECT_THROW(object_of(Variant::i2(1)), AutomationError);
}

}  // namespace
}  // namespace tavrelle
