#include <gtest/gtest.h>
#include <pthread.h>

#include "host/vbscript/errors.h"
#include "script_host.h"

namespace tavrelle::vbscript {
namespace {

using testing::expect_output;
using testing::run_script;

TEST(VbscriptLanguage, Statements) {
  expect_output({
      {"write", "Response.Write \"hi\"", "hi"},
      {"variables", "x = 1 : y = x + 2 : Response.Write y", "3"},
      {"if block", "x = 5\nIf x > 3 Then\n Response.Write \"big\"\nElseIf x > 1 Then\n Response.Write \"mid\"\nElse\n Response.Write \"small\"\nEnd If", "big"},
      {"one-line if", "x = 2 : If x = 1 Then Response.Write \"a\" Else Response.Write \"b\" : Response.Write \"c\"", "bc"},
      {"one-line if closing a procedure",
       "Function Pick(x)\nIf x > 1 Then Pick = \"big\" Else Pick = \"small\"\nEnd Function\n"
       "Sub Say(t)\nIf Len(t) > 0 Then Response.Write t\nEnd Sub\n"
       "If True Then\nIf False Then Say \"no\"\nEnd If\nSay Pick(2) & Pick(0)", "bigsmall"},
      {"one-line if with its own End If", "If 1 = 1 Then Response.Write \"y\" : End If", "y"},
      {"for", "For i = 1 To 5 : Response.Write i : Next", "12345"},
      {"for step down", "For i = 10 To 1 Step -3\nResponse.Write i & \",\"\nNext", "10,7,4,1,"},
      {"do while", "i = 0\nDo While i < 3\ni = i + 1\nResponse.Write i\nLoop", "123"},
      {"do until after", "i = 0\nDo\ni = i + 1\nLoop Until i >= 4\nResponse.Write i", "4"},
      {"while wend", "i = 3\nWhile i > 0\nResponse.Write i\ni = i - 1\nWend", "321"},
      {"exit for", "For i = 1 To 10\nIf i = 3 Then Exit For\nResponse.Write i\nNext", "12"},
      {"exit do", "Do\nn = n + 1\nIf n = 4 Then Exit Do\nLoop\nResponse.Write n", "4"},
      {"select", "Sub T(v)\nSelect Case v\nCase 1, 2\nResponse.Write \"a\"\nCase 3 To 5\nResponse.Write \"b\"\nCase Is > 10\nResponse.Write \"c\"\nCase Else\nResponse.Write \"d\"\nEnd Select\nEnd Sub\nT 2 : T 4 : T 11 : T 7", "abcd"},
      {"select text", "Select Case \"x\"\nCase \"y\": Response.Write 1\nCase \"x\": Response.Write 2\nEnd Select", "2"},
      {"continuation and comments", "x = 1 + _\n  2 ' a comment\nRem another\nResponse.Write x", "3"},
      {"hex and octal", "Response.Write &HFF & \" \" & &O17 & \" \" & &HFFFF", "255 15 -1"},
      {"strings with quotes", "Response.Write \"say \"\"hi\"\"\"", "say \"hi\""},
      {"procedures called from above", "Response.Write Twice(4)\nFunction Twice(n)\nTwice = n * 2\nEnd Function", "8"},
      {"exit function", "Function F(n)\nF = 1\nIf n > 0 Then Exit Function\nF = 2\nEnd Function\nResponse.Write F(1) & F(0)", "12"},
      {"recursion", "Function Fact(n)\nIf n <= 1 Then\nFact = 1\nElse\nFact = n * Fact(n - 1)\nEnd If\nEnd Function\nResponse.Write Fact(10)", "3628800"},
      {"const", "Const A = 5, B = \"x\"\nResponse.Write A & B", "5x"},
      {"parenthesised first argument", "Response.Write (\"a\") & \"b\" : Call Response.Write(\"c\")", "abc"},
      {"nested calls", "Response.Write Left(Trim(\"  hello \"), 4) & UCase(Mid(\"abc\", 2))", "hellBC"},
      {"dim and assign on one line", "Dim x : x = 5 : Response.Write x", "5"},
      {"nested with", "Class Inner\nPublic V\nEnd Class\nClass Outer\nPublic I\nSub Class_Initialize\nSet I = New Inner\nEnd Sub\nEnd Class\n"
       "Set o = New Outer\nWith o\nWith .I\n.V = 3\nEnd With\nResponse.Write .I.V\nEnd With", "3"},
      {"with", "Set d = CreateObject(\"Scripting.Dictionary\")\nWith d\n.Add \"a\", 1\n.Add \"b\", 2\nResponse.Write .Count\nEnd With", "2"},
  });
}

}  // namespace
}  // namespace tavrelle::vbscript

namespace tavrelle::vbscript {
namespace {

TEST(VbscriptLanguage, OperatorsAndVariantRules) {
  expect_output({
      {"precedence", "Response.Write 2 + 3 * 4 ^ 2 / 8 & \"|\" & -2 ^ 2 & \"|\" & 2 ^ -1", "8|-4|0.5"},
      {"integer division and mod", "Response.Write 7 \\ 2 & \" \" & -7 Mod 3 & \" \" & 7.5 \\ 2", "3 -1 4"},
      {"overflow promotes", "x = 32767 : x = x + 1 : Response.Write TypeName(x) & x", "Long32768"},
      {"long to double", "x = 2147483647 : x = x + 1 : Response.Write TypeName(x)", "Double"},
      {"plus on strings", "Response.Write \"1\" + \"2\" & \"|\" & \"1\" + 2", "12|3"},
      {"concat null", "Response.Write \"a\" & Null & \"b\"", "ab"},
      {"null propagates", "x = Null + 1 : Response.Write IsNull(x) & IsNull(Null And True) & (Null Or True)", "TrueTrueTrue"},
      {"comparisons", "Response.Write (1 < 2) & (\"a\" < \"b\") & (\"a\" = \"A\") & (2 >= 2) & (3 <> 3)", "TrueTrueFalseTrueFalse"},
      {"number beside a written constant", "s = \"10\" : Response.Write (s = 10) & (s > 9)", "TrueTrue"},
      {"logical", "Response.Write (True And False) & (True Or False) & (True Xor True) & (Not True) & (12 And 10) & (False Imp True) & (True Eqv False)", "FalseTrueFalseFalse8TrueFalse"},
      {"not before comparison", "Response.Write Not 1 = 2", "True"},
      {"empty as zero and empty text", "Response.Write (x = 0) & (x = \"\") & (x + 1)", "TrueTrue1"},
      {"date literal", "d = #1/5/2002# : Response.Write TypeName(d) & \" \" & d", "Date 1/5/2002"},
      {"date arithmetic", "Response.Write #1/5/2002# + 1", "1/6/2002"},
      {"booleans as text", "Response.Write True & \" \" & False", "True False"},
      {"double as text", "Response.Write 1 / 4 & \" \" & 0.1 + 0.2", "0.25 0.3"},
      {"is nothing", "Set o = Nothing : Response.Write (o Is Nothing)", "True"},
      {"is same object", "Set a = CreateObject(\"Scripting.Dictionary\") : Set b = a : Response.Write (a Is b)", "True"},
  });
}

TEST(VbscriptLanguage, ByRefAndByVal) {
  expect_output({
      {"by reference is the default", "Sub Inc(n)\nn = n + 1\nEnd Sub\nx = 1 : Inc x : Response.Write x", "2"},
      {"ByVal copies", "Sub Inc(ByVal n)\nn = n + 1\nEnd Sub\nx = 1 : Inc x : Response.Write x", "1"},
      {"parentheses pass by value", "Sub Inc(n)\nn = n + 1\nEnd Sub\nx = 1 : Inc (x) : Response.Write x", "1"},
      {"Call passes by reference", "Sub Inc(n)\nn = n + 1\nEnd Sub\nx = 1 : Call Inc(x) : Response.Write x", "2"},
      {"function arguments by reference", "Function F(a)\na = 9 : F = 1\nEnd Function\nx = 1 : y = F(x) : Response.Write x", "9"},
      {"an expression is a value", "Sub Inc(n)\nn = n + 1\nEnd Sub\nx = 1 : Inc x + 0 : Response.Write x", "1"},
      {"array element by reference", "Sub Inc(n)\nn = n + 1\nEnd Sub\nDim a(2) : a(1) = 5 : Inc a(1) : Response.Write a(1)", "6"},
      {"through two levels", "Sub A(n)\nB n\nEnd Sub\nSub B(m)\nm = \"set\"\nEnd Sub\nA v : Response.Write v", "set"},
      {"locals are fresh per call", "Function C()\nDim k : k = k + 1 : C = k\nEnd Function\nResponse.Write C() & C()", "11"},
      {"implicit names are local to their procedure", "Sub S()\nzz = 5\nEnd Sub\nSub T()\nResponse.Write \"[\" & zz & \"]\"\nEnd Sub\nS : T", "[]"},
      {"globals seen in procedures", "g = 1\nSub S()\ng = g + 1\nEnd Sub\nS : S : Response.Write g", "3"},
  });
}

TEST(VbscriptLanguage, Classes) {
  expect_output({
      {"fields and methods",
       "Class Counter\nPublic Count\nSub Add(n)\nCount = Count + n\nEnd Sub\nEnd Class\n"
       "Set c = New Counter : c.Add 2 : c.Add 3 : Response.Write c.Count",
       "5"},
      {"properties",
       "Class Doubler\nPrivate v\nPublic Property Get Value\nValue = v * 2\nEnd Property\n"
       "Public Property Let Value(x)\nv = x\nEnd Property\nEnd Class\n"
       "Set p = New Doubler : p.Value = 4 : Response.Write p.Value",
       "8"},
      {"property set",
       "Class Holder\nPrivate o\nProperty Set Obj(x)\nSet o = x\nEnd Property\nProperty Get Obj\nSet Obj = o\nEnd Property\nEnd Class\n"
       "Set h = New Holder : Set h.Obj = CreateObject(\"Scripting.Dictionary\") : h.Obj.Add 1, 2 : Response.Write h.Obj.Count",
       "1"},
      {"initialize and terminate",
       "Class T\nSub Class_Initialize\nResponse.Write \"i\"\nEnd Sub\nSub Class_Terminate\nResponse.Write \"t\"\nEnd Sub\nEnd Class\n"
       "Set x = New T : Response.Write \"-\" : Set x = Nothing : Response.Write \".\"",
       "i-t."},
      {"default member",
       "Class Tens\nPublic Default Function Item(i)\nItem = i * 10\nEnd Function\nEnd Class\n"
       "Set d = New Tens : Response.Write d(3)",
       "30"},
      {"me and private members",
       "Class Runner\nPrivate n\nPrivate Function Twice()\nTwice = n * 2\nEnd Function\n"
       "Public Function Run(x)\nn = x : Run = Me.Name & Twice()\nEnd Function\nPublic Property Get Name\nName = \"m\"\nEnd Property\nEnd Class\n"
       "Set m = New Runner : Response.Write m.Run(4)",
       "m8"},
      {"type name", "Class Widget\nEnd Class\nSet w = New Widget : Response.Write TypeName(w) & IsObject(w)", "WidgetTrue"},
      {"instances are references", "Class Box\nPublic V\nEnd Class\nSet a = New Box : Set b = a : b.V = 7 : Response.Write a.V", "7"},
      {"class array field", "Class Shelf\nPublic Items(2)\nEnd Class\nSet a = New Shelf : a.Items(1) = \"x\" : Response.Write a.Items(1) & UBound(a.Items)", "x2"},
      {"New RegExp is the language's own even beside a class of that name",
       "Class RegExp\nPublic Property Get Global() : Global = \"page's\" : End Property\nEnd Class\nSet r = New RegExp : Response.Write r.Global", "False"},
      {"class declared below its use", "Set c = New Later : Response.Write c.Hello\nClass Later\nFunction Hello\nHello = \"hi\"\nEnd Function\nEnd Class", "hi"},
  });
}

// Where a value is wanted an object stands for its default member's value: the tests of a value and
// VarType look through it, IsObject and TypeName are about the object itself.
TEST(VbscriptLanguage, AnObjectWithADefaultMemberStandsForItsValue) {
  const std::string held =
      "Class Held\nPublic V\nPublic Default Property Get Value\nValue = V\nEnd Property\nEnd Class\n"
      "Class Plain\nPublic V\nEnd Class\nSet h = New Held : Set p = New Plain\n";
  const std::vector<std::pair<std::string, std::string>> rows = {
      {"h.V = 5 : Response.Write VarType(h) & TypeName(h) & IsObject(h)", "2HeldTrue"},
      {"Response.Write IsEmpty(h) & VarType(h)", "True0"},
      {"h.V = Null : Response.Write IsNull(h) & VarType(h)", "True1"},
      {"h.V = \"12\" : Response.Write IsNumeric(h) & IsDate(h) & VarType(h)", "TrueFalse8"},
      {"h.V = \"1/5/2002\" : Response.Write IsDate(h) & IsNumeric(h)", "TrueFalse"},
      {"h.V = 5 : Response.Write (h = 5) & (h + 1) & (h & \"x\") & (h > 4)", "True65xTrue"},
      {"Response.Write VarType(p) & IsEmpty(p) & IsNull(p) & IsNumeric(p) & IsDate(p) & TypeName(p)", "9FalseFalseFalseFalsePlain"},
      {"Set n = Nothing : Response.Write VarType(n) & IsEmpty(n) & IsNull(n) & IsObject(n) & TypeName(n)", "9FalseFalseTrueNothing"},
      {"Set d = CreateObject(\"Scripting.Dictionary\") : Response.Write VarType(d) & IsEmpty(d)", "9False"},
      {"Set h.V = New Held : h.V.V = 3 : Response.Write VarType(h) & (h + 0)", "23"},
  };
  std::vector<std::string> sources;
  for (const auto& [code, want] : rows) sources.push_back(held + code);
  std::vector<testing::OutputCase> cases;
  for (std::size_t i = 0; i < rows.size(); ++i) cases.push_back({rows[i].first.c_str(), sources[i].c_str(), rows[i].second.c_str()});
  expect_output(cases);
}

TEST(VbscriptLanguage, ArraysAndForEach) {
  expect_output({
      {"fixed array", "Dim a(2)\na(0) = \"x\" : a(2) = \"z\"\nResponse.Write UBound(a) & a(0) & a(1) & a(2)", "2xz"},
      {"two dimensions", "Dim m(1, 2)\nm(1, 2) = 5\nResponse.Write m(1, 2) & UBound(m, 2)", "52"},
      {"redim preserve", "Dim a()\nReDim a(1) : a(1) = \"k\"\nReDim Preserve a(3)\nResponse.Write UBound(a) & a(1)", "3k"},
      {"redim drops values", "ReDim a(1) : a(0) = 1 : ReDim a(2) : Response.Write \"[\" & a(0) & \"]\"", "[]"},
      {"assignment copies", "Dim a(1) : a(0) = 1 : b = a : b(0) = 2 : Response.Write a(0) & b(0)", "12"},
      {"array function", "a = Array(1, \"b\", 3) : Response.Write UBound(a) & a(1)", "2b"},
      {"array function copies its variables", "a = \"x\" : b = Array(a, a & \"\", Array(a)) : a = \"y\" : Response.Write b(0) & b(1) & b(2)(0) & a", "xxxy"},
      {"a literal argument stays as written", "Function F(p)\np = p & \"!\" : F = p\nEnd Function\nFor i = 1 To 2 : s = s & F(\"a\") & Array(\"b\")(0) : Next : Response.Write s", "a!ba!b"},
      {"for each over an array", "For Each v In Array(1, 2, 3) : s = s + v : Next : Response.Write s", "6"},
      {"for each over a dictionary's keys", "Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"a\", 1 : d.Add \"b\", 2\nFor Each k In d : s = s & k & d(k) : Next : Response.Write s", "a1b2"},
      {"keys and items are arrays", "Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"a\", 1\nk = d.Keys : Response.Write IsArray(k) & UBound(d.Items) & k(0)", "True0a"},
      {"exit for inside for each", "For Each v In Array(1, 2, 3)\nIf v = 2 Then Exit For\nResponse.Write v\nNext", "1"},
      {"an object that is no collection", "On Error Resume Next\nFor Each v In Err\nNext\nResponse.Write Err.Number", "451"},
      {"erase", "Dim a() : ReDim a(3) : Erase a : Response.Write IsArray(a) & TypeName(a)", "TrueVariant()"},
      {"is array", "Dim a(1) : Response.Write IsArray(a) & IsArray(1)", "TrueFalse"},
  });
}

TEST(VbscriptLanguage, OnErrorAndErr) {
  expect_output({
      {"resume next goes on with the next statement",
       "On Error Resume Next\nx = 1 / 0\nResponse.Write Err.Number & \" \" & Err.Description & \"|\"\nResponse.Write \"on\"",
       "11 Division by zero|on"},
      {"goto 0 clears", "On Error Resume Next\nx = 1 / 0\nOn Error GoTo 0\nResponse.Write Err.Number", "0"},
      {"raise with texts", "On Error Resume Next\nErr.Raise 1000, \"mine\", \"custom\"\nResponse.Write Err.Number & Err.Source & Err.Description", "1000minecustom"},
      {"raise a known number", "On Error Resume Next\nErr.Raise 13\nResponse.Write Err.Description", "Type mismatch"},
      {"object error numbers", "On Error Resume Next\nErr.Raise vbObjectError + 1, \"S\", \"D\"\nResponse.Write Err.Number", "-2147221503"},
      {"clear", "On Error Resume Next\nErr.Raise 5\nErr.Clear\nResponse.Write Err.Number & \"[\" & Err.Description & \"]\"", "0[]"},
      {"error in a callee resumes in the caller",
       "Sub Bad()\nx = 1 / 0\nResponse.Write \"not here\"\nEnd Sub\nOn Error Resume Next\nBad\nResponse.Write \"back \" & Err.Number",
       "back 11"},
      {"handler inside a procedure only", "Sub S()\nOn Error Resume Next\nx = 1 / 0\nEnd Sub\nS\nResponse.Write \"ok\"", "ok"},
      {"host object errors reach Err",
       "On Error Resume Next\nSet d = CreateObject(\"Scripting.Dictionary\")\nd.Add 1, 1\nd.Add 1, 1\nResponse.Write Err.Number",
       "457"},
      {"unknown member", "On Error Resume Next\nSet d = CreateObject(\"Scripting.Dictionary\")\nd.Nope\nResponse.Write Err.Number", "438"},
  });
}

TEST(VbscriptLanguage, EvalExecuteAndGetRef) {
  expect_output({
      {"eval", "x = 4 : Response.Write Eval(\"x * 2 + 1\")", "9"},
      {"execute sees locals", "Sub S()\nDim n : n = 1\nExecute \"n = n + 41\"\nResponse.Write n\nEnd Sub\nS", "42"},
      {"execute global defines procedures", "ExecuteGlobal \"Function Dyn(a)\" & vbCrLf & \"Dyn = a & a\" & vbCrLf & \"End Function\"\nResponse.Write Eval(\"Dyn(\"\"ab\"\")\")", "abab"},
      {"getref", "Function Hello(n)\nHello = \"h\" & n\nEnd Function\nSet f = GetRef(\"Hello\") : Response.Write f(3)", "h3"},
  });
}

// What the run keeps between statements (the page's variables in slots, the member id a call site saw
// last) must not outlive what it stands for.
TEST(VbscriptLanguage, WhatARunKeepsFollowsThePage) {
  expect_output({
      {"a ByRef page variable stays itself while ExecuteGlobal adds hundreds more",
       "Sub Grow(x)\nDim k, code\nFor k = 1 To 300 : code = code & \"Dim g\" & k & \" : g\" & k & \" = \" & k & vbCrLf : Next\n"
       "ExecuteGlobal code\nx = x + 300\nEnd Sub\nDim v : v = 1\nGrow v\nResponse.Write v & \" \" & g150 & \" \" & g300",
       "301 150 300"},
      {"a For counter over a page variable while ExecuteGlobal adds more",
       "For i = 1 To 3 : ExecuteGlobal \"Dim a\" & i & \"x, b\" & i & \"x, c\" & i & \"x\" : s = s & i : Next\nResponse.Write s & i",
       "1234"},
      {"one call site sees objects of different types",
       "Class K\nPublic Count\nEnd Class\nFunction C(o)\nC = o.Count\nEnd Function\n"
       "Set d = CreateObject(\"Scripting.Dictionary\") : d.Add \"a\", 1 : d.Add \"b\", 2\n"
       "Set m = New RegExp : m.Pattern = \"a\" : m.Global = True : Set ms = m.Execute(\"aaa\")\n"
       "Set kk = New K : kk.Count = 7\nResponse.Write C(d) & C(ms) & C(kk) & C(d) & C(ms)",
       "23723"},
      {"a member missing on the second type at the same call site",
       "Function F(o)\nOn Error Resume Next\nF = o.Count\nIf Err.Number <> 0 Then F = \"none\"\nEnd Function\n"
       "Set d = CreateObject(\"Scripting.Dictionary\")\nSet m = New RegExp\nResponse.Write F(d) & F(m) & F(d)",
       "0none0"},
  });
}

}  // namespace
}  // namespace tavrelle::vbscript

namespace tavrelle::vbscript {
namespace {

TEST(VbscriptLanguage, CompileErrorsCarryTheirLineBeforeAnythingRuns) {
  const struct {
    const char* source;
    int code;
    int line;
  } cases[] = {
      {"Response.Write 1\nIf x Then\nResponse.Write 2\n", kExpectedEnd, 4},
      {"If x Then\nResponse.Write 2\nEnd Sub\n", kExpectedIf, 3},
      {"Response.Write 1\nx = (1 + 2\n", kExpectedCloseParen, 2},
      {"Response.Write 1\ns = \"open\n", kUnterminatedString, 2},
      {"For i = 1 To 2\nResponse.Write i\n", kExpectedNext, 3},
      {"x = 1\nLoop\n", kLoopWithoutDo, 2},
      {"Dim a\nDim a\n", kNameRedefined, 2},
      {"x = 1\nExit Sub\n", kInvalidExit, 2},
      {"x = 1 +\n", kExpectedExpression, 1},
      {"x = 1 $ 2", kInvalidCharacter, 1},
      {"Response.Write Me", kInvalidUseOfMe, 1},
      {"Class C\nSub Class_Initialize(a)\nEnd Sub\nEnd Class", kInitializeTerminateArguments, 2},
      {"Sub S\nx = 1\nEnd Function", kExpectedSub, 3},
      {"x = 1\n\x01" "123456789012\n", kInvalidCharacter, 2},  // a page-text marker no page can have
  };
  for (const auto& c : cases) {
    const testing::ScriptResult r = run_script(std::string(c.source));
    ASSERT_TRUE(r.syntax.has_value()) << c.source;
    EXPECT_EQ(r.syntax->code, c.code) << c.source;
    EXPECT_EQ(r.syntax->line, c.line) << c.source;
    EXPECT_TRUE(r.output.empty()) << c.source;
  }
}

TEST(VbscriptLanguage, RunTimeErrorsEndTheRunWithTheirLine) {
  const struct {
    const char* source;
    HResult number;
    const char* description;
    int line;
  } cases[] = {
      {"Response.Write \"a\"\nx = 1 / 0\nResponse.Write \"b\"", vbs_error(11), "Division by zero", 2},
      {"Option Explicit\nDim a\na = 1\nb = 2", vbs_error(500), "Variable is undefined: 'b'", 4},
      {"Dim a(2)\nx = a(3)", vbs_error(9), "Subscript out of range", 2},
      {"x = \"abc\" * 2", vbs_error(13), "Type mismatch", 1},
      {"Set d = CreateObject(\"Scripting.Dictionary\")\nd.Frobnicate", vbs_error(438),
       "Object doesn't support this property or method: 'Frobnicate'", 2},
      {"x = 5\nx.Name = 1", vbs_error(424), "Object required: 'x'", 2},
      {"Sub S(a)\nEnd Sub\nS 1, 2", vbs_error(450), "Wrong number of arguments or invalid property assignment", 3},
      {"Function F()\nF = 1 / 0\nEnd Function\nx = 1\ny = F()", vbs_error(11), "Division by zero", 2},
      {"Err.Raise vbObjectError + 1, \"Comp\", \"went wrong\"", hresult(0x80040001), "went wrong", 1},
      {"Set x = New Missing", vbs_error(506), "Class not defined: 'Missing'", 1},
      {"x = 1\nCall Nowhere()", vbs_error(13), "Type mismatch: 'Nowhere'", 2},
      {"Call Nowhere", vbs_error(13), "Type mismatch: 'Nowhere'", 1},
      {"Nowhere 1, 2", vbs_error(13), "Type mismatch: 'Nowhere'", 1},
      {"x = Nowhere(1)", vbs_error(13), "Type mismatch: 'Nowhere'", 1},
      {"n = 5\nx = n(0)", vbs_error(13), "Type mismatch: 'n'", 2},
  };
  for (const auto& c : cases) {
    const testing::ScriptResult r = run_script(std::string(c.source));
    ASSERT_FALSE(r.syntax.has_value()) << c.source << ": compile error " << r.syntax->code;
    ASSERT_TRUE(r.failure.has_value()) << c.source;
    EXPECT_EQ(r.failure->number, c.number) << c.source;
    EXPECT_EQ(utf8(r.failure->description), c.description) << c.source;
    EXPECT_EQ(r.failure->line, c.line) << c.source;
  }
  EXPECT_EQ(utf8(run_script(std::string("Response.Write \"a\"\nx = 1 / 0\nResponse.Write \"b\"")).output), "a");
}

// The report of a library function's error names the function as the page wrote it; Err.Description
// holds the error's text alone, and an error with a text of its own keeps it.
TEST(VbscriptLanguage, ALibraryFunctionsErrorIsReportedWithItsName) {
  const struct {
    const char* source;
    int code;
    const char* description;
  } cases[] = {
      {"x = CInt(\"abc\")", 13, "Type mismatch: 'CInt'"},
      {"x = cint(\"abc\")", 13, "Type mismatch: 'cint'"},
      {"x = CLng(\"1e20\")", 6, "Overflow: 'CLng'"},
      {"x = Mid(\"abc\", 0)", 5, "Invalid procedure call or argument: 'Mid'"},
      {"x = Replace(Null, \"a\", \"b\")", 94, "Invalid use of Null: 'Replace'"},
      {"x = Left(\"abc\")", 450, "Wrong number of arguments or invalid property assignment: 'Left'"},
      {"x = UBound(y)", 13, "Type mismatch: 'UBound'"},
      {"Randomize \"x\"", 13, "Type mismatch: 'Randomize'"},
      {"x = CreateObject(\"No.Such\")", 429, "ActiveX component can't create object: 'No.Such'"},
      {"x = Len(1 / 0)", 11, "Division by zero"},
  };
  for (const auto& c : cases) {
    const testing::ScriptResult r = run_script(std::string(c.source));
    ASSERT_TRUE(r.failure.has_value()) << c.source;
    EXPECT_EQ(r.failure->number, vbs_error(c.code)) << c.source;
    EXPECT_EQ(utf8(r.failure->description), c.description) << c.source;
  }
  EXPECT_EQ(utf8(run_script(std::string("On Error Resume Next\nx = CInt(\"abc\")\nResponse.Write Err.Description")).output),
            "Type mismatch");
}

TEST(VbscriptLanguage, LimitsStopTheRun) {
  testing::TestLimits tight;
  tight.time = std::chrono::milliseconds(200);
  tight.run.max_call_depth = 200;
  tight.run.max_memory_bytes = 1 << 20;
  const struct {
    const char* what;
    const char* source;
    HResult number;
  } cases[] = {
      {"endless loop", "Do\nx = x + 1\nLoop", hresult(0x80004004)},
      {"endless loop under On Error", "On Error Resume Next\nWhile True\nWend", hresult(0x80004004)},
      {"endless recursion", "Sub R()\nR\nEnd Sub\nR", vbs_error(kOutOfStackSpace)},
      {"growing string", "s = \"x\"\nDo\ns = s & s\nLoop", vbs_error(kOutOfMemory)},
      {"growing array", "n = 0\nReDim a(0)\nDo\nn = n + 1000\nReDim Preserve a(n)\nLoop", vbs_error(kOutOfMemory)},
      {"huge array at once", "Dim a(100000, 100000)", vbs_error(kOutOfMemory)},
      {"many strings", "ReDim a(100000)\nFor i = 0 To 100000\na(i) = String(100, \"x\") & i\nNext", vbs_error(kOutOfMemory)},
      {"filling a dictionary", "Set d = CreateObject(\"Scripting.Dictionary\")\nDo\ni = i + 1\nd(i) = String(100, \"x\")\nLoop",
       vbs_error(kOutOfMemory)},
      {"filling a dictionary's keys under On Error", "On Error Resume Next\nSet d = CreateObject(\"Scripting.Dictionary\")\n"
       "Do\ni = i + 1\nd.Add String(50, \"k\") & i, Empty\nLoop", vbs_error(kOutOfMemory)},
      {"dictionaries inside a dictionary", "Set d = CreateObject(\"Scripting.Dictionary\")\nDo\ni = i + 1\n"
       "Set d(i) = CreateObject(\"Scripting.Dictionary\")\nd(i)(\"v\") = Space(200)\nLoop", vbs_error(kOutOfMemory)},
  };
  for (const auto& c : cases) {
    const testing::ScriptResult r = run_script(std::string(c.source), {}, tight);
    ASSERT_TRUE(r.failure.has_value()) << c.what;
    EXPECT_EQ(r.failure->number, c.number) << c.what << ": " << utf8(r.failure->description);
  }
}

// What a dictionary no longer holds is no longer counted: items replaced, keys removed, collections
// emptied or gone.
TEST(VbscriptLanguage, MemoryAHostCollectionGivesBackIsNotCounted) {
  testing::TestLimits tight;
  tight.run.max_memory_bytes = 1 << 20;
  const struct {
    const char* what;
    const char* source;
  } cases[] = {
      {"an item replaced", "Set d = CreateObject(\"Scripting.Dictionary\")\nFor i = 1 To 5000\nd(\"k\") = String(1000, \"x\")\nNext"},
      {"a key renamed", "Set d = CreateObject(\"Scripting.Dictionary\")\nd.Add \"k0\", 1\n"
       "For i = 1 To 5000\nd.Key(\"k\" & (i - 1)) = \"k\" & i & String(500, \"x\")\nd.Key(\"k\" & i & String(500, \"x\")) = \"k\" & i\nNext"},
      {"keys removed", "Set d = CreateObject(\"Scripting.Dictionary\")\nFor i = 1 To 5000\nd.Add i, String(1000, \"x\")\nd.Remove i\nNext"},
      {"RemoveAll", "Set d = CreateObject(\"Scripting.Dictionary\")\nFor i = 1 To 5000\nd(i) = String(1000, \"x\")\nIf i Mod 100 = 0 Then d.RemoveAll\nNext"},
      {"collections let go", "For i = 1 To 5000\nSet d = CreateObject(\"Scripting.Dictionary\")\nd(1) = String(1000, \"x\")\nNext"},
  };
  for (const auto& c : cases) {
    const testing::ScriptResult r = run_script(std::string(c.source), {}, tight);
    EXPECT_FALSE(r.failure.has_value()) << c.what << ": " << (r.failure ? utf8(r.failure->description) : "");
  }
}

// On a thread with a small stack, deep recursion stops at the stack's end, not at the call count.
// Calls nested past the limit are the run-time error 28, which a caller's On Error Resume Next
// catches: the calls below it are undone by then.
TEST(VbscriptLanguage, DeepRecursionIsARunTimeErrorACallerCatches) {
  testing::TestLimits limits;
  limits.run.max_call_depth = 200;
  const struct {
    const char* what;
    const char* source;
    const char* want;
  } cases[] = {
      {"caught at page level", "Function F(n)\nF = F(n + 1)\nEnd Function\nOn Error Resume Next\nx = F(1)\n"
       "Response.Write Err.Number & \" \" & Err.Description & \" [\" & x & \"]\"", "28 Out of stack space []"},
      {"caught in every frame: the page goes on", "Sub R(n)\nOn Error Resume Next\nR n + 1\nIf n = 1 Then Response.Write Err.Number\nEnd Sub\n"
       "R 1\nResponse.Write \" after\"", "28 after"},
      {"the depth comes back: recursion works again after", "Function F(n)\nF = F(n + 1)\nEnd Function\n"
       "Function Depth(n)\nIf n = 0 Then Depth = 0 Else Depth = 1 + Depth(n - 1)\nEnd Function\n"
       "On Error Resume Next\nx = F(1)\nOn Error GoTo 0\nResponse.Write Depth(150)", "150"},
  };
  for (const auto& c : cases) {
    const testing::ScriptResult r = run_script(std::string(c.source), {}, limits);
    EXPECT_FALSE(r.failure.has_value()) << c.what;
    EXPECT_EQ(utf8(r.output), c.want) << c.what;
  }
  const testing::ScriptResult uncaught = run_script(std::string("Sub R\nR\nEnd Sub\nR"), {}, limits);
  ASSERT_TRUE(uncaught.failure.has_value());
  EXPECT_EQ(uncaught.failure->number, vbs_error(kOutOfStackSpace));
  EXPECT_EQ(utf8(uncaught.failure->description), "Out of stack space");
  EXPECT_EQ(uncaught.failure->line, 2);
}

TEST(VbscriptLanguage, RecursionStopsBeforeTheThreadsStackEnds) {
  struct Job {
    testing::ScriptResult result;
  } job;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{2} << 20);
  pthread_t thread;
  auto body = [](void* p) -> void* {
    testing::TestLimits limits;
    limits.run.max_call_depth = 1000000;
    static_cast<Job*>(p)->result = run_script(std::string("Function R(n)\nR = R(n + 1)\nEnd Function\nx = R(0)"), {}, limits);
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, body, &job), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
  ASSERT_TRUE(job.result.failure.has_value());
  EXPECT_EQ(job.result.failure->number, vbs_error(kOutOfStackSpace));
}

TEST(VbscriptLanguage, ResponseEndStopsWithoutFailure) {
  const testing::ScriptResult r = run_script(std::string("Response.Write \"a\"\nResponse.End\nResponse.Write \"b\""));
  EXPECT_FALSE(r.failure.has_value());
  EXPECT_EQ(utf8(r.output), "a");
}

}  // namespace
}  // namespace tavrelle::vbscript
