// Value tests, type names, the engine, locales and objects through the library's name table.
#include "library_test_support.h"
#include "platform/binding/invoke.h"

namespace tavrelle::vbscript {
namespace {

using namespace testing;

TEST(InfoFunctions, ValueTests) {
  Library lib;
  expect_cases(lib, {
      {u"IsNumeric", {S(u" 6")}, B(true), 0, "text with a blank"},
      {u"IsNumeric", {S(u"&H10")}, B(true), 0, "hexadecimal text"},
      {u"IsNumeric", {S(u"6a")}, B(false), 0, "trailing letter"},
      {u"IsNumeric", {S(u"")}, B(false), 0, "empty text"},
      {u"IsNumeric", {Variant()}, B(true), 0, "Empty"},
      {u"IsNumeric", {B(true)}, B(true), 0, "Boolean"},
      {u"IsNumeric", {Null()}, B(false), 0, "Null"},
      {u"IsNumeric", {date_v(2002, 1, 5)}, B(false), 0, "a date"},
      {u"IsDate", {S(u"1/5/2002")}, B(true), 0, "date text"},
      {u"IsDate", {S(u"37000")}, B(false), 0, "a number as text"},
      {u"IsDate", {I4(37000)}, B(false), 0, "a number"},
      {u"IsDate", {Null()}, B(false), 0, "Null"},
      {u"IsEmpty", {Variant()}, B(true), 0, "Empty"},
      {u"IsEmpty", {S(u"")}, B(false), 0, "empty text"},
      {u"IsNull", {Null()}, B(true), 0, "Null"},
      {u"IsNull", {Variant()}, B(false), 0, "Empty"},
      {u"IsObject", {Variant::object(nullptr)}, B(true), 0, "Nothing"},
      {u"IsObject", {S(u"x")}, B(false), 0, "text"},
  });
}

TEST(InfoFunctions, TypeNamesAndNumbers) {
  Library lib;
  expect_cases(lib, {
      {u"TypeName", {Variant()}, S(u"Empty"), 0, ""},
      {u"TypeName", {Null()}, S(u"Null"), 0, ""},
      {u"TypeName", {I2(1)}, S(u"Integer"), 0, ""},
      {u"TypeName", {I4(1)}, S(u"Long"), 0, ""},
      {u"TypeName", {Variant::r4(1)}, S(u"Single"), 0, ""},
      {u"TypeName", {R8(1)}, S(u"Double"), 0, ""},
      {u"TypeName", {date_v(2002, 1, 5)}, S(u"Date"), 0, ""},
      {u"TypeName", {S(u"")}, S(u"String"), 0, ""},
      {u"TypeName", {B(true)}, S(u"Boolean"), 0, ""},
      {u"TypeName", {Variant::object(nullptr)}, S(u"Nothing"), 0, ""},
      {u"TypeName", {UI1(1)}, S(u"Byte"), 0, ""},
      {u"VarType", {UI1(1)}, I2(17), 0, ""},
      {u"IsNumeric", {UI1(1)}, B(true), 0, "a Byte"},
      {u"VarType", {Variant()}, I2(0), 0, ""},
      {u"VarType", {Null()}, I2(1), 0, ""},
      {u"VarType", {S(u"")}, I2(8), 0, ""},
      {u"VarType", {date_v(2002, 1, 5)}, I2(7), 0, ""},
      {u"VarType", {B(false)}, I2(11), 0, ""},
      {u"ScriptEngine", {}, S(u"VBScript"), 0, ""},
      {u"ScriptEngineMajorVersion", {}, I4(5), 0, ""},
      {u"ScriptEngineMinorVersion", {}, I4(8), 0, ""},
      {u"RGB", {I2(1), I2(2), I2(3)}, I4(0x030201), 0, "red in the low byte"},
      {u"RGB", {I2(300), I2(0), I2(0)}, I4(255), 0, "above 255 counts as 255"},
      {u"RGB", {I4(0xef), I4(0xab), I4(0xcd)}, I4(0xcdabef), 0, "recorded"},
      {u"RGB", {I4(1), I4(0x100), I4(0x111)}, I4(0xffff01), 0, "recorded: each clamped"},
      raises(u"RGB", {I2(-1), I2(0), I2(0)}, 5, "negative"),
  });
}

// An object whose type description is that of a component class's default interface.
class Named final : public DispatchObject<Named, IDispatch> {
 public:
  static const InterfaceDesc& interface_desc() {
    static constexpr InterfaceDesc desc{"_NelvoDate", {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}}, 0, {}};
    return desc;
  }
  static std::span<const Thunk> thunks() { return {}; }
};

TEST(InfoFunctions, ObjectsByTheirClassName) {
  Library lib;
  lib.host.factory = [](StringView) { return ComPtr<IDispatch>::adopt(new Named()); };
  const Variant obj = lib.call(u"CreateObject", {S(u"Tavrelle.NelvoDate")});
  ASSERT_TRUE(obj.is_object());
  EXPECT_EQ(lib.host.created, std::vector<String>{u"Tavrelle.NelvoDate"});
  EXPECT_TRUE(same(S(u"NelvoDate"), lib.call(u"TypeName", {obj})));
  EXPECT_TRUE(same(I2(9), lib.call(u"VarType", {obj})));
  EXPECT_TRUE(same(B(true), lib.call(u"IsObject", {obj})));
  lib.host.factory = nullptr;
  EXPECT_EQ(lib.error(u"CreateObject", {S(u"No.Such")}), 429);
  EXPECT_EQ(lib.error(u"GetObject", {S(u"x")}), 429);
  EXPECT_EQ(lib.error(u"MsgBox", {S(u"hello")}), 70);
}

TEST(InfoFunctions, CreateObjectReportsAnUnknownProgIdAsTheLanguageDoes) {
  Library lib;
  auto failure_of = [&](HResult number, const char16_t* source, const char16_t* text) {
    lib.host.factory = [=](StringView) -> ComPtr<IDispatch> { throw AutomationError(number, source, text); };
    try {
      lib.call(u"CreateObject", {S(u"No.Such")});
    } catch (const AutomationError& e) {
      return e;
    }
    return AutomationError(S_OK, u"", u"nothing raised");
  };
  const AutomationError unknown = failure_of(REGDB_E_CLASSNOTREG, u"Server.CreateObject", u"Invalid class string");
  EXPECT_EQ(unknown.number(), vbs_error(429));
  EXPECT_EQ(unknown.source(), u"VBScript runtime error");
  EXPECT_EQ(unknown.description(), u"ActiveX component can't create object: 'No.Such'");
  const AutomationError own = failure_of(hresult(0x80040001), u"Comp", u"broken");
  EXPECT_EQ(own.number(), hresult(0x80040001)) << "a component's own failure passes as it is";
  EXPECT_EQ(own.description(), u"broken");
}

TEST(InfoFunctions, SetLocaleChangesThePagesLocaleOnly) {
  Library lib;
  EXPECT_TRUE(same(I4(1033), lib.call(u"GetLocale")));
  REQUIRE_INSTALLED(fr());
  EXPECT_TRUE(same(I4(1033), lib.call(u"SetLocale", {I4(1036)})));
  EXPECT_TRUE(same(I4(1036), lib.call(u"GetLocale")));
  EXPECT_EQ(lib.host.locale().decimal_separator, u",");
  EXPECT_TRUE(same(S(u"1,5"), lib.call(u"CStr", {R8(1.5)}))) << "conversions follow the page's locale";
  EXPECT_TRUE(same(date_v(2002, 5, 1), lib.call(u"CDate", {S(u"1/5/2002")})));
  EXPECT_EQ(server_locale().name, process_locale().name) << "the server's locale stays as it is";
  EXPECT_TRUE(same(I4(1036), lib.call(u"SetLocale", {S(u"en-us")})));
  EXPECT_TRUE(same(I4(1033), lib.call(u"GetLocale")));
  EXPECT_TRUE(same(S(u"1/5/2002 2:03:09 PM"), lib.call(u"CStr", {date_v(2002, 1, 5, 14, 3, 9)})))
      << "en-us writes as pages expect it, not as glibc's en_US pads it";
  EXPECT_TRUE(same(S(u"($5.00)"), lib.call(u"FormatCurrency", {I2(-5)})));
  EXPECT_EQ(lib.error(u"SetLocale", {I4(12345)}), 5);
  EXPECT_EQ(lib.error(u"SetLocale", {S(u"xx-yy")}), 5);
}

TEST(InfoFunctions, ConstantsByNameWithTheirTypes) {
  struct Row {
    const char16_t* name;
    Variant want;
  };
  // Recorded: the numeric constants are Integers, the colours, the error base and the larger
  // message-box options Longs.
  const Row rows[] = {
      {u"VBCRLF", S(u"\r\n")},
      {u"vbNullChar", S(String(1, u'\0'))},
      {u"vbNullString", S(u"")},
      {u"vbVerticalTab", S(u"\v")},
      {u"vbTextCompare", I2(1)},
      {u"vbSaturday", I2(7)},
      {u"vbFirstFourDays", I2(2)},
      {u"vbShortTime", I2(4)},
      {u"vbUseDefault", I2(-2)},
      {u"vbArray", I2(8192)},
      {u"vbSystemModal", I2(4096)},
      {u"vbNo", I2(7)},
      {u"vbMsgBoxHelpButton", I4(16384)},
      {u"vbObjectError", I4(-2147221504)},
      {u"vbBlue", I4(0xFF0000)},
      {u"vbBlack", I4(0)},
  };
  for (const Row& r : rows) {
    const Variant* got = find_constant(r.name);
    ASSERT_NE(got, nullptr) << utf8(r.name);
    EXPECT_TRUE(same(r.want, *got)) << utf8(r.name);
  }
  EXPECT_EQ(find_constant(u"Left"), nullptr);
}

}  // namespace
}  // namespace tavrelle::vbscript
