// The rules of single statements that pages trip over: parentheses on calls, what Next accepts,
// Stop, the Err object as procedures and On Error statements leave it, where On Error Resume Next
// goes on after a failing condition, and arrays declared with and without bounds.
#include <gtest/gtest.h>

#include "host/vbscript/errors.h"
#include "script_host.h"

namespace tavrelle::vbscript {
namespace {

using testing::expect_compile_errors;
using testing::expect_output;
using testing::expect_run_errors;

constexpr char kTwo[] = "Sub Two(a, b)\nResponse.Write a & b\nEnd Sub\n";
constexpr char kInc[] = "Sub Inc(n)\nn = n + 1\nEnd Sub\nx = 1\n";

std::string with(const char* prefix, const char* rest) { return std::string(prefix) + rest; }

TEST(VbscriptStatementRules, ParenthesesOnCalls) {
  expect_compile_errors({
      {"a parenthesised list on a Sub", with(kTwo, "Two(1, 2)").c_str(), kCannotUseParensCallingSub, 4},
      {"with a blank before the list", with(kTwo, "Two (1, 2)").c_str(), kCannotUseParensCallingSub, 4},
      {"on a method", "Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add(\"a\", 1)", kCannotUseParensCallingSub, 2},
      {"in a one-line If", with(kTwo, "If True Then Two(1, 2)").c_str(), kCannotUseParensCallingSub, 4},
  });
  expect_output({
      {"Call takes the list", with(kTwo, "Call Two(1, 2)").c_str(), "12"},
      {"each argument in its own parentheses", with(kTwo, "Two (1), (2)").c_str(), "12"},
      {"a first argument in parentheses", with(kTwo, "Two (1) + 1, 3").c_str(), "23"},
      {"no arguments", "Sub S()\nResponse.Write \"s\"\nEnd Sub\nS()\nS\nCall S\nCall S()", "ssss"},
      {"one argument in parentheses passes a copy", with(kInc, "Inc(x) : Response.Write x").c_str(), "1"},
      {"with a blank too", with(kInc, "Inc (x) : Response.Write x").c_str(), "1"},
      {"Call passes by reference", with(kInc, "Call Inc(x) : Response.Write x").c_str(), "2"},
      {"Call with extra parentheses passes a copy", with(kInc, "Call Inc((x)) : Response.Write x").c_str(), "1"},
      {"a function's value may be dropped", "Function F(a, b)\nResponse.Write a + b\nEnd Function\nF 1, 2\nCall F(3, 4)", "37"},
  });
}

TEST(VbscriptStatementRules, NextTakesNoCounterAndStopDoesNothing) {
  expect_compile_errors({
      {"Next with its counter", "For i = 1 To 2\nx = i\nNext i", kExpectedEndOfStatement, 3},
      {"Next closing two loops", "For i = 1 To 2\nFor j = 1 To 2\nNext j, i", kExpectedEndOfStatement, 3},
      {"For Each with its variable", "For Each v In Array(1)\nNext v", kExpectedEndOfStatement, 2},
      {"Next without For", "x = 1\nNext", kUnexpectedNext, 2},
  });
  expect_output({
      {"Stop", "Response.Write 1\nStop\nResponse.Write 2", "12"},
      {"Stop in a one-line If", "If True Then Stop : Response.Write 3", "3"},
      {"nested loops each with its Next", "For i = 1 To 2\nFor j = 1 To 2\nResponse.Write i & j & \" \"\nNext\nNext", "11 12 21 22 "},
  });
}

TEST(VbscriptStatementRules, ErrAsProceduresAndOnErrorLeaveIt) {
  const char* fails = "Function Fails()\nOn Error Resume Next\nx = 1 / 0\nFails = Err.Number\nEnd Function\n";
  const char* exits = "Sub Exits()\nOn Error Resume Next\nx = 1 / 0\nIf Err.Number <> 0 Then Exit Sub\nEnd Sub\n";
  expect_output({
      {"Err keeps an error past End Function", with(fails, "n = Fails()\nResponse.Write n & \" \" & Err.Number").c_str(), "11 11"},
      {"Exit Sub clears Err", with(exits, "Exits\nResponse.Write \"[\" & Err.Number & \"]\"").c_str(), "[0]"},
      {"Exit Function clears Err",
       "Function F()\nOn Error Resume Next\nErr.Raise 5\nF = Err.Number\nExit Function\nEnd Function\nn = F()\nResponse.Write n & Err.Number", "50"},
      {"Exit Property clears Err",
       "Class C\nProperty Get P\nOn Error Resume Next\nErr.Raise 6\nP = Err.Number\nExit Property\nEnd Property\nEnd Class\n"
       "Set o = New C\nn = o.P\nResponse.Write n & Err.Number", "60"},
      {"On Error Resume Next clears Err", "On Error Resume Next\nErr.Raise 7\nOn Error Resume Next\nResponse.Write Err.Number", "0"},
      {"On Error GoTo 0 clears Err", "On Error Resume Next\nErr.Raise 7\nOn Error GoTo 0\nResponse.Write Err.Number", "0"},
      {"Err.Clear", "On Error Resume Next\nErr.Raise 7\nErr.Clear\nResponse.Write Err.Number & Err.Description", "0"},
      {"a success does not clear Err", "On Error Resume Next\nErr.Raise 7\nx = 1\nResponse.Write Err.Number", "7"},
      {"the same Err.Number read again sees each change",
       "On Error Resume Next\nFor i = 1 To 4\nErr.Clear\nIf i Mod 2 = 0 Then x = 1 / 0\nResponse.Write Err.Number & \" \"\nNext\n"
       "For i = 1 To 2\nErr.Number = i * 7\nResponse.Write Err.Number & Err & \" \"\nNext",
       "0 11 0 11 77 1414 "},
      {"the mode belongs to its procedure: a callee without it stops at its error",
       "Sub Inner()\nResponse.Write \"a\"\nErr.Raise 5\nResponse.Write \"never\"\nEnd Sub\n"
       "Sub Outer()\nOn Error Resume Next\nInner\nResponse.Write \"b\" & Err.Number\nEnd Sub\nOuter\nResponse.Write \"c\"", "ab5c"},
      {"a callee's mode ends with it",
       "Sub Quiet()\nOn Error Resume Next\nx = 1 / 0\nEnd Sub\nQuiet\nResponse.Write Err.Number", "11"},
      {"Err.Raise fills every field",
       "On Error Resume Next\nErr.Raise 1001, \"Src\", \"Desc\"\nResponse.Write Err.Number & Err.Source & Err.Description", "1001SrcDesc"},
      {"Err is the number by default", "On Error Resume Next\nErr.Raise 9\nResponse.Write Err & \" \" & (Err = 9)", "9 True"},
      {"an error's source names the runtime",
       "On Error Resume Next\nx = 1 / 0\nResponse.Write Err.Source", "VBScript runtime error"},
       {"Raise without a description takes the one set before it",
       "On Error Resume Next\nErr.Description = \"mine\"\nErr.Raise 1000\nResponse.Write Err.Number & \" \" & Err.Description", "1000 mine"},
      {"Raise without a source takes the one set before it",
       "On Error Resume Next\nErr.Source = \"Shop\"\nErr.Raise 5\nResponse.Write Err.Source & \": \" & Err.Description",
       "Shop: Invalid procedure call or argument"},
      {"after Clear Raise gives the runtime's texts",
       "On Error Resume Next\nErr.Description = \"mine\"\nErr.Clear\nErr.Raise 6\nResponse.Write Err.Source & \": \" & Err.Description",
       "VBScript runtime error: Overflow"},
      {"Raise of a number the runtime does not know", "On Error Resume Next\nErr.Raise 1000\nResponse.Write Err.Description",
       "Unknown runtime error"},
      {"Raise 0 is an invalid call", "On Error Resume Next\nErr.Raise 0\nResponse.Write Err.Number", "5"},
  });
  expect_run_errors({
      {"the caller without the mode stops", "Sub Inner()\nx = 1 / 0\nEnd Sub\nInner\nResponse.Write 1", kDivisionByZero,
       "Division by zero", 2},
      {"after On Error GoTo 0 errors stop the page", "On Error Resume Next\nOn Error GoTo 0\nx = 1 / 0", kDivisionByZero, nullptr, 3},
  });
}

TEST(VbscriptStatementRules, ResumeNextAfterAFailingCondition) {
  expect_output({
      {"into the If block", "On Error Resume Next\nIf 1 / 0 Then\nResponse.Write \"in\"\nElse\nResponse.Write \"else\"\nEnd If\nResponse.Write \".\"",
       "in."},
      {"into a one-line If", "On Error Resume Next\nIf 1 / 0 Then Response.Write \"in\"\nResponse.Write \".\"", "in."},
      {"into an ElseIf block", "On Error Resume Next\nIf False Then\nElseIf 1 / 0 Then\nResponse.Write \"e\"\nEnd If", "e"},
      {"into a For body once", "On Error Resume Next\nFor i = 1 To 1 / 0\nResponse.Write TypeName(i)\nNext\nResponse.Write \".\"", "Empty."},
      {"into a Do While body", "On Error Resume Next\nn = 0\nDo While 1 / 0\nn = n + 1\nIf n = 3 Then Exit Do\nLoop\nResponse.Write n", "3"},
      {"out of a loop whose Loop While fails", "On Error Resume Next\nDo\nn = n + 1\nLoop While 1 / 0\nResponse.Write n & Err.Number", "111"},
      {"after a failing For header, Next finds no loop", "On Error Resume Next\nx = 6\nFor x = 1 / 0 To 9\nResponse.Write Err.Number & \" \"\nNext\n"
       "Response.Write x & \" \" & Err.Number", "11 6 92"},
      {"into a For Each body once, then Next finds no collection",
       "On Error Resume Next\nFor Each v In 1 / 0\nResponse.Write Err.Number & \" \"\nNext\nResponse.Write Err.Number & \" \"\n"
       "For Each v In Empty\nResponse.Write \"once \"\nNext\nResponse.Write Err.Number", "11 451 once 451"},
      {"past the whole Select when its value fails", "On Error Resume Next\nSelect Case 1 / 0\nCase Else\nResponse.Write \"else\"\nEnd Select\n"
       "Response.Write Err.Number", "11"},
      {"into the Case whose value fails", "On Error Resume Next\nSelect Case 2\nCase 1\nResponse.Write \"1\"\nCase 1 / 0\n"
       "Response.Write \"taken\"\nCase Else\nResponse.Write \"else\"\nEnd Select", "taken"},
      {"into a With body, whose members then fail", "On Error Resume Next\nWith 1 / 0\nResponse.Write Err.Number & \" \"\n.x = 1\n"
       "Response.Write Err.Number & \" \"\nEnd With\nWith Empty\nResponse.Write .y\nResponse.Write Err.Number\nEnd With", "11 424 424"},
      {"a member with no With around it", "Sub S\nOn Error Resume Next\n.x = 1\nResponse.Write Err.Number & \" \" & Err.Description\nEnd Sub\nS",
       "505 Invalid or unqualified reference"},
  });
}

// A statement whose own object call fails goes on as any failing statement does: the variable keeps
// its value, Err holds what a failing call inside an expression gives, and the next statement runs.
TEST(VbscriptStatementRules, ResumeNextAfterAFailingObjectCall) {
  constexpr char kDict[] =
      "On Error Resume Next\nSet d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"a\", 1\nv = \"kept\"\n"
      "Function Seen()\nSeen = Err.Number & \" \" & Err.Source & \" \" & Err.Description & \"|\"\nErr.Clear\nEnd Function\n";
  expect_output({
      {"an assignment keeps the variable, and Err is as for a call in an expression",
       with(kDict, "v = d.Count(1)\nResponse.Write v & \" \" & Seen()\nx = 1 + d.Count(1)\nResponse.Write Seen()").c_str(),
       "kept 450 VBScript runtime error Wrong number of arguments or invalid property assignment|"
       "450 VBScript runtime error Wrong number of arguments or invalid property assignment|"},
      {"a call statement, with and without parentheses on the arguments",
       with(kDict, "d.Add \"a\", 2\nr1 = Seen()\nCall d.Add(\"a\", 3)\nr2 = Seen()\nIf d.Add(\"a\", 4) Then x = 1\n"
                   "Response.Write r1 & (r1 = r2) & (r2 = Seen()) & d.Count & d(\"a\")").c_str(),
       "457 VBScript runtime error This key is already associated with an element of this collection|TrueTrue11"},
      {"a member read, and a Set of what is no object",
       with(kDict, "v = d.Nothing\nr = Seen()\nSet o = d.Count\nResponse.Write r & Seen() & TypeName(o) & v").c_str(),
       "438 VBScript runtime error Object doesn't support this property or method|424 VBScript runtime error Object required|Emptykept"},
      {"an argument that fails, and a method of a class that raises",
       with(kDict, "v = d.Item(1 / 0)\nr = Seen()\nClass Box\nFunction F()\nErr.Raise 9\nEnd Function\nEnd Class\nSet b = New Box\n"
                   "v = b.F()\nResponse.Write r & Seen() & v").c_str(),
       "11 VBScript runtime error Division by zero|9 VBScript runtime error Subscript out of range|kept"},
  });
}

// Err.Description is the error's text; the page's report of an error nobody caught names what failed.
TEST(VbscriptStatementRules, ErrDescriptionIsTheErrorsText) {
  expect_output({
      {"run-time errors that name a variable or member",
       "On Error Resume Next\nExecuteGlobal \"Option Explicit\" & vbCrLf & \"q = undefinedReadVar\"\n"
       "Response.Write Err.Number & \" \" & Err.Description & \"|\"\nErr.Clear\nx = 5 : x.Foo\nResponse.Write Err.Description & \"|\"\n"
       "Err.Clear\nNope 1\nResponse.Write Err.Description & \"|\"\nErr.Clear\nConst K = 1\nK = 2\nResponse.Write Err.Description",
       "500 Variable is undefined|Object required|Type mismatch|Illegal assignment"},
      {"a description Err.Raise gives stays", "On Error Resume Next\nErr.Raise 13, , \"Type mismatch: mine\"\nResponse.Write Err.Description",
       "Type mismatch: mine"},
  });
  expect_run_errors({
      {"uncaught, the report names it", "Option Explicit\nx = 1", kVariableUndefined, "Variable is undefined: 'x'", 2},
  });
}

TEST(VbscriptStatementRules, ArraysWithAndWithoutBounds) {
  expect_output({
      {"an array without bounds yet", "Dim a()\nResponse.Write IsArray(a) & TypeName(a)", "TrueVariant()"},
      {"ReDim gives it bounds", "Dim a()\nReDim a(2)\nResponse.Write UBound(a)", "2"},
      {"Erase keeps a fixed array's bounds", "Dim a(2)\na(1) = 5\nErase a\nResponse.Write UBound(a) & \"[\" & a(1) & \"]\"", "2[]"},
      {"Erase empties a fixed array of two dimensions", "Dim m(1, 2)\nm(1, 2) = 3\nErase m\nResponse.Write UBound(m, 2) & \"[\" & m(1, 2) & \"]\"", "2[]"},
      {"ReDim after Erase", "ReDim a(3)\nErase a\nReDim a(1)\nResponse.Write UBound(a)", "1"},
      {"ReDim Preserve grows the last dimension",
       "ReDim m(1, 1)\nm(1, 1) = \"k\"\nReDim Preserve m(1, 4)\nResponse.Write UBound(m, 1) & UBound(m, 2) & m(1, 1)", "14k"},
      {"ReDim Preserve shrinks it", "ReDim a(4)\na(1) = 1 : a(4) = 4\nReDim Preserve a(1)\nResponse.Write UBound(a) & a(1)", "11"},
      {"ReDim declares under Option Explicit", "Option Explicit\nReDim a(2)\na(2) = \"z\"\nResponse.Write a(2)", "z"},
      {"ReDim declares a local", "Option Explicit\nSub S()\nReDim b(1)\nb(1) = 4\nResponse.Write b(1)\nEnd Sub\nS", "4"},
      {"Array() has upper bound -1", "Response.Write UBound(Array())", "-1"},
      {"a copy of a fixed array may be resized", "Dim a(1)\nb = a\nReDim b(3)\nResponse.Write UBound(b) & UBound(a)", "31"},
  });
  expect_run_errors({
      {"UBound of an array without bounds", "Dim a()\nx = UBound(a)", kSubscriptOutOfRange, "Subscript out of range: 'UBound'", 2},
      {"LBound too", "Dim a()\nx = LBound(a)", kSubscriptOutOfRange, nullptr, 2},
      {"UBound after Erase of a dynamic array", "ReDim a(3)\nErase a\nx = UBound(a)", kSubscriptOutOfRange, nullptr, 3},
      {"an element of an array without bounds", "Dim a()\nx = a(0)", kSubscriptOutOfRange, nullptr, 2},
      {"ReDim of a fixed array", "Dim a(3)\nReDim a(5)", kArrayFixedOrLocked, "This array is fixed or temporarily locked", 2},
      {"ReDim Preserve of a fixed array in a procedure", "Sub S()\nDim a(1)\nReDim Preserve a(2)\nEnd Sub\nS", kArrayFixedOrLocked, nullptr, 3},
      {"ReDim Preserve changing a first dimension", "ReDim m(1, 1)\nReDim Preserve m(2, 1)", kSubscriptOutOfRange, nullptr, 2},
      {"UBound past the dimensions", "Dim m(1, 1)\nx = UBound(m, 3)", kSubscriptOutOfRange, nullptr, 2},
  });
}

TEST(VbscriptStatementRules, BooleanText) {
  expect_output({
      {"CBool of True and False in any case", "Response.Write CBool(\"true\") & CBool(\" FALSE \")", "TrueFalse"},
      {"CBool of the file forms", "Response.Write CBool(\"#TRUE#\") & CBool(\"#FALSE#\") & CBool(\"#true#\")", "TrueFalseTrue"},
      {"numbers as text", "Response.Write CBool(\"0\") & CBool(\"-1\") & CBool(\"2.5\")", "FalseTrueTrue"},
      {"a condition reads the same texts", "If \"#TRUE#\" Then Response.Write \"y\"\nIf \"#FALSE#\" Then Response.Write \"?\" Else Response.Write \"n\"", "yn"},
  });
  expect_run_errors({
      {"other text", "x = CBool(\"yes\")", kTypeMismatch, nullptr, 1},
      {"Null", "x = CBool(Null)", kInvalidUseOfNull, nullptr, 1},
  });
}

}  // namespace
}  // namespace tavrelle::vbscript

namespace tavrelle::vbscript {
namespace {

// Forms the language accepts beyond the usual layout, as scripts written for it use them.
TEST(VbscriptStatementRules, LessUsualFormsOfStatements) {
  expect_output({
      {"a procedure on one line", "Sub Say() Response.Write \"one\" End Sub\nFunction Two() Two = 2 End Function\nSay : Response.Write Two",
       "one2"},
      {"a one-line If inside a one-line procedure", "Sub S(x) If x Then Response.Write \"t\" Else Response.Write \"f\" End Sub\nS True : S False",
       "tf"},
      {"a statement after End Sub on its line", "Sub S\nEnd Sub : x = 5\nResponse.Write x", "5"},
      {"End after a statement without ':'", "Sub S\nResponse.Write 1 End Sub\nFunction F(x)\nF = x * 2 End Function\n"
       "Class A\nPublic x End Class\nClass B\nPublic y\nPublic Default Property Get V\nV = y End Property End Class\n"
       "S : Response.Write F(2)\nSet b1 = New B : b1.y = 5 : Response.Write b1", "145"},
      {"an array element with a blank before its parentheses", "Dim arr(1)\narr (0) = 2 Xor -2\nResponse.Write arr(0)", "-4"},
      {"a call whose first argument is a comparison", "Sub Two(x, y) : Response.Write x & y : End Sub\nTwo 1 = 1, 2", "True2"},
      {"a function's name inside it: its value, or with parentheses a call",
       "Function R(x)\nIf x Then Exit Function\nR = 2\nDim y : y = R\nR = y - 1\nCall R(True)\nEnd Function\nResponse.Write R(False)", "1"},
      {"Property Let and Set with several arguments", "Class T\nPublic Got\nProperty Let Key(a, b) : Got = a & b : End Property\n"
       "Property Set Obj(k, o) : Got = k & TypeName(o) : End Property\nEnd Class\n"
       "Set t1 = New T : t1.Key(\"old\") = \"new\" : Response.Write t1.Got : Set t1.Obj(1) = Nothing : Response.Write t1.Got", "oldnew1Nothing"},
      {"a Case body on the Case's line without ':'",
       "Function T(x)\nSelect Case x\nCase 0: T = 100\nCase 1  T = 200\nCase 2\nCase Else T = 500\nEnd Select\nEnd Function\n"
       "Response.Write T(0) & T(1) & \"[\" & T(2) & \"]\" & T(9)", "100200[]500"},
      {"a procedure declared again replaces the first, also for calls above both",
       "Response.Write Twice(1)\nFunction Twice(n) : Twice = 0 : End Function\nSub Twice(n) : End Sub\n"
       "Function Twice(n) : Twice = n * 2 : End Function\nResponse.Write Twice(2)", "24"},
      {"Call on a parenthesised object", "Class C\nPublic V\nSub Hi : Response.Write \"hi\" : End Sub\nEnd Class\n"
       "Call (New C).Hi() : Call (New C).Hi : Response.Write \"[\" & (New C).V & \"]\"", "hihi[]"},
      {"Dim of an array holds from the start of its scope: in a loop it keeps the values",
       "For i = 1 To 2\nDim kept(3)\nkept(1) = kept(1) & \"a\"\nNext\nearly(0) = \"e\"\nDim early(1)\nResponse.Write kept(1) & early(0)", "aae"},
      {"Dim of an array whose bound is a variable sizes it when it runs",
       "n = 4\nDim sized(n)\nResponse.Write UBound(sized)", "4"},
      {"Property is a name outside a class", "Sub T\nDim Property\nProperty = 1\nFor Property = 1 To 2 : Next\nResponse.Write Property\nEnd Sub\nT", "3"},
      {"Select Case on a written number beside a text Case", "Select Case 3\nCase \"test\" : Response.Write \"no\"\n"
       "Case 0, False, 2 + 1 : Response.Write \"yes\"\nEnd Select", "yes"},
  });
  expect_compile_errors({
      {"a variable declared again", "Dim a\nDim a", kNameRedefined, 2},
      {"a procedure and a variable of one name", "Sub S : End Sub\nDim S", kNameRedefined, 2},
      {"a variable, then a procedure", "Dim S\nFunction S : End Function", kNameRedefined, 2},
  });
}

}  // namespace
}  // namespace tavrelle::vbscript
