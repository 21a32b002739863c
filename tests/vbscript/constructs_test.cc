// Classes, With, Select Case, the loops and dynamic code as classic pages use them: when
// Class_Initialize and Class_Terminate run, members and their visibility, default members; Select
// Case with lists, ranges and Is; every loop form with Exit; Execute, ExecuteGlobal, Eval and GetRef
// with the scope each runs in.
#include <gtest/gtest.h>

#include "host/vbscript/errors.h"
#include "script_host.h"

namespace tavrelle::vbscript {
namespace {

using testing::expect_compile_errors;
using testing::expect_output;
using testing::expect_run_errors;

TEST(VbscriptConstructs, ClassInstancesBeginAndEnd) {
  expect_output({
      {"init term local", "Class A\nSub Class_Initialize : Response.Write \"i\" : End Sub\nSub Class_Terminate : Response.Write \"t\" : End Sub\nEnd Class\nSub S\nDim x : Set x = New A : Response.Write \"s\"\nEnd Sub\nS : Response.Write \".\"", "ist."},
      {"two refs", "Class A\nSub Class_Initialize : Response.Write \"i\" : End Sub\nSub Class_Terminate : Response.Write \"t\" : End Sub\nEnd Class\nSet a1 = New A : Set b = a1 : Set a1 = Nothing : Response.Write \"-\" : Set b = Nothing : Response.Write \".\"", "i-t."},
      {"at page end", "Class A\nSub Class_Terminate : Response.Write \"t\" : End Sub\nEnd Class\nSet a1 = New A : Response.Write \"e\"", "et"},
      {"replaced", "Class A\nPublic N\nSub Class_Terminate : Response.Write \"t\" & N : End Sub\nEnd Class\nSet x = New A : x.N = 1 : Set x = New A : x.N = 2 : Response.Write \".\"", "t1.t2"},
      {"a temporary's Class_Terminate uses the page objects",
       "Class A\nSub Class_Terminate : Response.Write \"t\" : End Sub\nFunction Five : Five = 5 : End Function\nEnd Class\n"
       "x = (New A).Five : Response.Write x", "t5"},
      {"a cycle ends without Class_Terminate and is freed after the page",
       "Class A\nPublic Other\nSub Class_Terminate : Response.Write \"t\" : End Sub\nEnd Class\n"
       "Set a1 = New A : Set a1.Other = a1 : Set a1 = Nothing : Response.Write \".\"", "."},
      {"terminate order of fields", "Class B\nSub Class_Terminate : Response.Write \"b\" : End Sub\nEnd Class\nClass A\nPublic C\nSub Class_Initialize : Set C = New B : End Sub\nSub Class_Terminate : Response.Write \"a\" : End Sub\nEnd Class\nSet o = New A : Set o = Nothing : Response.Write \".\"", "ab."},
      // An object used in a statement is let go when the statement ends, however the member is reached.
      {"after an indexed property's Let", "Class A\nProperty Let P(i, v) : End Property\nSub Class_Terminate : Response.Write \"t\" : End Sub\nEnd Class\n"
       "Set o = New A : o.P(1) = 2 : Set o = Nothing : Response.Write \".\"", "t."},
      {"after an indexed Let in With", "Class A\nProperty Let P(i, v) : End Property\nSub Class_Terminate : Response.Write \"t\" : End Sub\nEnd Class\n"
       "Set o = New A\nWith o\n.P(1) = 2\nEnd With\nSet o = Nothing : Response.Write \".\"", "t."},
      {"after a call whose argument failed", "Class A\nSub S(x) : End Sub\nSub Class_Terminate : Response.Write \"t\" : End Sub\nEnd Class\n"
       "On Error Resume Next\nSet o = New A : o.S 1 / 0 : x = o.F(1 / 0) : Set o = Nothing : Response.Write \".\"", "t."},
      {"after a Dictionary's indexed put", "Class A\nSub Class_Terminate : Response.Write \"t\" : End Sub\nEnd Class\n"
       "Set d = CreateObject(\"Scripting.Dictionary\") : d.Item(\"k\") = 1 : Set a1 = New A : Set d(\"a\") = a1 : Set a1 = Nothing\n"
       "d.Remove \"a\" : Response.Write \".\"", "t."},
  });
}

TEST(VbscriptConstructs, ClassMembers) {
  expect_output({
      {"me passing", "Class A\nPublic N\nFunction Self : Set Self = Me : End Function\nEnd Class\nSet o = New A : o.N = 4 : Response.Write o.Self.N & (o.Self Is o)", "4True"},
      {"default no set", "Class A\nPublic Default Property Get V : V = 7 : End Property\nEnd Class\nSet o = New A : x = o : Response.Write x & TypeName(x)", "7Integer"},
      {"typename nothing", "Response.Write TypeName(Nothing) & IsObject(Nothing) & VarType(Nothing) & TypeName(Empty) & TypeName(Null)", "NothingTrue9EmptyNull"},
      {"let byval", "Class A\nPrivate v\nProperty Let P(ByVal x) : x = x * 2 : v = x : End Property\nProperty Get P : P = v : End Property\nEnd Class\nSet o = New A : n = 3 : o.P = n : Response.Write o.P & n", "63"},
      {"get with args", "Class A\nProperty Get Sq(n) : Sq = n * n : End Property\nEnd Class\nSet o = New A : Response.Write o.Sq(4)", "16"},
      {"set prop", "Class A\nPrivate m\nProperty Set O(x) : Set m = x : End Property\nProperty Get O : Set O = m : End Property\nEnd Class\nSet a1 = New A : Set a1.O = a1 : Response.Write (a1.O Is a1)", "True"},
      {"fields empty", "Class A\nPublic F\nEnd Class\nSet o = New A : Response.Write TypeName(o.F)", "Empty"},
      {"exit property", "Class A\nProperty Get P : P = 1 : Exit Property : P = 2 : End Property\nEnd Class\nSet o = New A : Response.Write o.P", "1"},
      {"initialize uses me", "Class A\nPublic N\nSub Class_Initialize : Me.N = 9 : End Sub\nEnd Class\nSet o = New A : Response.Write o.N", "9"},
      {"class in class", "Class B\nPublic V\nEnd Class\nClass A\nPublic Child\nSub Class_Initialize : Set Child = New B : Child.V = \"b\" : End Sub\nEnd Class\nSet o = New A : Response.Write o.Child.V", "b"},
      {"method call no parens", "Class A\nSub Hello(n) : Response.Write \"h\" & n : End Sub\nEnd Class\nSet o = New A : o.Hello 1 : Call o.Hello(2)", "h1h2"},
      {"is same", "Class A\nEnd Class\nSet a1 = New A : Set b = New A : Response.Write (a1 Is b) & (a1 Is a1)", "FalseTrue"},
      {"foreach class default", "Class A\nPublic D\nSub Class_Initialize : Set D = CreateObject(\"Scripting.Dictionary\") : D.Add \"x\", 1 : End Sub\nEnd Class\nSet o = New A\nFor Each k In o.D : Response.Write k : Next", "x"},
      {"property let multiple args", "Class A\nPrivate d\nSub Class_Initialize : Set d = CreateObject(\"Scripting.Dictionary\") : End Sub\nProperty Let Cell(r, c, v) : d(r & \",\" & c) = v : End Property\nProperty Get Cell(r, c) : Cell = d(r & \",\" & c) : End Property\nEnd Class\nSet g = New A : g.Cell(1, 2) = \"x\" : Response.Write g.Cell(1, 2)", "x"},
      {"class name typename", "Class MyThing\nEnd Class\nSet o = New MyThing : Response.Write TypeName(o) & VarType(o)", "MyThing9"},
      {"default function call", "Class A\nPublic Default Function Run(x) : Run = x + 1 : End Function\nEnd Class\nSet o = New A : Response.Write o(1) & o.Run(2)", "23"},
  });
  expect_run_errors({
      {"a private field from outside", "Class A\nPrivate p\nEnd Class\nSet o = New A\nx = o.p", kObjectDoesNotSupportMember,
       "Object doesn't support this property or method: 'p'", 5},
      {"a private Sub from outside", "Class A\nPrivate Sub P : End Sub\nEnd Class\nSet o = New A\no.P", kObjectDoesNotSupportMember, nullptr, 5},
      {"a value of a class without a default member", "Class A\nEnd Class\nSet o = New A\nx = o", kObjectDoesNotSupportMember, nullptr, 4},
      {"New without Set", "Class A\nEnd Class\nx = New A", kObjectDoesNotSupportMember, nullptr, 3},
      {"a member of Nothing", "Set o = Nothing\no.Go", kObjectVariableNotSet, "Object variable not set", 2},
  });
}

TEST(VbscriptConstructs, With) {
  expect_output({
      {"with class", "Class A\nPublic N, M\nEnd Class\nSet o = New A\nWith o\n.N = 1 : .M = .N + 1\nResponse.Write .N & .M\nEnd With", "12"},
      {"with nested expr", "Set d = CreateObject(\"Scripting.Dictionary\")\nWith d\n.Add \"a\", 1\nWith CreateObject(\"Scripting.Dictionary\")\n.Add \"z\", 2\nResponse.Write .Count\nEnd With\nResponse.Write .Count & .Item(\"a\")\nEnd With", "111"},
  });
  expect_run_errors({{"a value that is no object, where a member is used", "With 5\n.x = 1\nEnd With", kObjectRequired, nullptr, 2}});
}

TEST(VbscriptConstructs, SelectCase) {
  expect_output({
      {"Select Case True tests conditions in turn",
       "For Each n In Array(3, 15, 50)\nSelect Case True\nCase n < 10 : Response.Write \"s\"\nCase n >= 10 And n < 20 : Response.Write \"m\"\n"
       "Case Else : Response.Write \"b\"\nEnd Select\nNext", "smb"},
      {"Select Case False finds the first that fails", "x = 5\nSelect Case False\nCase x > 1 : Response.Write \"a\"\nCase x > 10 : Response.Write \"b\"\nEnd Select", "b"},
      {"a list of variables", "a = 1 : b = 2 : x = 2\nSelect Case x\nCase a, b : Response.Write \"hit\"\nEnd Select", "hit"},
      {"texts by code", "Select Case \"A\"\nCase \"a\" : Response.Write \"lower\"\nCase \"A\" : Response.Write \"upper\"\nEnd Select", "upper"},
      {"the value is read once", "Dim k\nFunction F : k = k + 1 : F = 2 : End Function\nSelect Case F()\nCase 1 : Response.Write \"a\"\nCase 2 : Response.Write \"b\"\nEnd Select\nResponse.Write k", "b1"},

  });
  expect_run_errors({{"a text that is no number beside a written number", "Select Case \"a\"\nCase 1\nEnd Select", kTypeMismatch, nullptr, 2}});
}

TEST(VbscriptConstructs, LoopsAndExit) {
  expect_output({

  });
  expect_compile_errors({{"Exit Do inside While", "While True\nExit Do\nWend", kInvalidExit, 2}});
  expect_run_errors({{"For Each over a number", "For Each v In 5 : Next", kObjectNotCollection, "Object not a collection", 1}});
}

TEST(VbscriptConstructs, DynamicCodeAndGetRef) {
  expect_output({
      {"select text to number literal", "x = \"5\"\nSelect Case x\nCase 5 : Response.Write \"num\"\nCase Else : Response.Write \"else\"\nEnd Select", "num"},
      {"select var mismatch", "x = \"5\" : y = 5\nSelect Case x\nCase y : Response.Write \"eq\"\nCase Else : Response.Write \"ne\"\nEnd Select", "ne"},
      {"select first match only", "Select Case 2\nCase 1 To 5 : Response.Write \"a\"\nCase 2 : Response.Write \"b\"\nEnd Select", "a"},
      {"select no match", "Select Case 9\nCase 1 : Response.Write \"a\"\nEnd Select\nResponse.Write \".\"", "."},
      {"select case text range", "Select Case \"m\"\nCase \"a\" To \"k\" : Response.Write \"1\"\nCase \"l\" To \"z\" : Response.Write \"2\"\nEnd Select", "2"},
      {"select null", "Select Case Null\nCase 1 : Response.Write \"a\"\nCase Else : Response.Write \"e\"\nEnd Select", "e"},
      {"select is ne", "Select Case 3\nCase Is <> 3 : Response.Write \"a\"\nCase Is < 4 : Response.Write \"b\"\nEnd Select", "b"},
      {"select exit in proc", "Sub S(v)\nSelect Case v\nCase 1\nExit Sub\nEnd Select\nResponse.Write v\nEnd Sub\nS 1 : S 2", "2"},
      {"select empty case body", "Select Case 1\nCase 1\nCase 2 : Response.Write \"b\"\nEnd Select\nResponse.Write \".\"", "."},
      {"select one line colon", "x = 2 : Select Case x : Case 1 : Response.Write \"a\" : Case 2 : Response.Write \"b\" : End Select", "b"},
      {"for fractional", "For x = 0 To 1 Step 0.25 : Response.Write x & \" \" : Next", "0 0.25 0.5 0.75 1 "},
      {"for counter after", "For i = 1 To 3 : Next : Response.Write i", "4"},
      {"for bound fixed", "n = 3 : For i = 1 To n : n = 10 : Next : Response.Write i", "4"},
      {"for none", "For i = 5 To 1 : Response.Write \"x\" : Next : Response.Write i", "5"},
      {"for neg step none", "For i = 1 To 5 Step -1 : Response.Write \"x\" : Next : Response.Write i", "1"},
      {"exit for through do", "For i = 1 To 5\nDo\nExit For\nLoop\nNext\nResponse.Write i", "1"},
      {"exit do inner", "Do\nn = n + 1\nDo\nExit Do\nLoop\nIf n = 3 Then Exit Do\nLoop\nResponse.Write n", "3"},
      {"do until first", "i = 5\nDo Until i > 3\ni = i + 1\nLoop\nResponse.Write i", "5"},
      {"do loop while", "i = 5\nDo\ni = i + 1\nLoop While i < 3\nResponse.Write i", "6"},
      {"for each modify", "a = Array(1, 2, 3)\nFor Each v In a\nv = v * 2\nNext\nResponse.Write a(0)", "1"},
      {"for each nested exit", "For Each a In Array(1, 2)\nFor Each b In Array(1, 2)\nIf b = 2 Then Exit For\nResponse.Write a & b & \" \"\nNext\nNext", "11 21 "},
      {"for each empty", "For Each v In Array() : Response.Write \"x\" : Next : Response.Write \".\"", "."},
      {"for each 2d", "Dim m(1, 1)\nm(0, 0) = 1 : m(1, 0) = 2 : m(0, 1) = 3 : m(1, 1) = 4\nFor Each v In m : Response.Write v : Next", "1234"},
      {"for step string", "For i = \"1\" To \"3\" : Response.Write i : Next", "123"},
      {"for counter type", "For i = 1 To 2 : Next : Response.Write TypeName(i)", "Integer"},
      {"for double", "For i = 1.5 To 3 : Response.Write i & \" \" : Next", "1.5 2.5 "},
      {"while nested wend", "i = 0\nWhile i < 2\nj = 0\nWhile j < 2\nResponse.Write i & j & \" \"\nj = j + 1\nWend\ni = i + 1\nWend", "00 01 10 11 "},
      {"exit function in loop", "Function F\nFor i = 1 To 10\nIf i = 3 Then F = i : Exit Function\nNext\nEnd Function\nResponse.Write F", "3"},
      {"eval comparison", "x = 1 : Response.Write Eval(\"x = 1\") & x", "True1"},
      {"execute assign", "Execute \"x = 5\"\nResponse.Write x", "5"},
      {"execute multi", "Execute \"a = 1 : b = 2\" & vbCrLf & \"c = a + b\"\nResponse.Write c", "3"},
      {"executeglobal from sub", "Sub S\nExecuteGlobal \"g = 7\"\nEnd Sub\nS\nResponse.Write g", "7"},
      {"execute in sub sees local", "Sub S\nDim n : n = 2\nExecute \"n = n * 5\"\nResponse.Write n\nEnd Sub\nS", "10"},
      {"executeglobal var visible in sub", "ExecuteGlobal \"Dim gv : gv = 3\"\nSub S\nResponse.Write Eval(\"gv\")\nEnd Sub\nS", "3"},
      {"eval function", "Function F(n) : F = n * 3 : End Function\nResponse.Write Eval(\"F(2) + 1\")", "7"},
      {"eval undefined", "Response.Write \"[\" & Eval(\"nothere\") & \"]\"", "[]"},
      {"execute explicit", "Option Explicit\nDim r\nExecute \"r = 1\"\nResponse.Write r", "1"},
      {"a variable Execute makes in a procedure is the procedure's",
       "Sub S\nExecute \"made = 5\"\nResponse.Write Eval(\"made\")\nEnd Sub\nS\nResponse.Write \"[\" & Eval(\"made\") & \"]\"", "5[]"},
      {"a page variable declared with Dim stays the page's",
       "Dim g\nSub S\nExecute \"g = 5\"\nEnd Sub\nS\nResponse.Write g", "5"},
      {"Dim inside Execute in a procedure declares a local",
       "Sub S\nExecute \"Dim d : d = 2\"\nResponse.Write Eval(\"d\")\nEnd Sub\nS : S\nResponse.Write IsEmpty(d)", "22True"},
      {"a later Execute in the same call sees it",
       "Sub S\nExecute \"a = 1\"\nExecute \"a = a + 1\"\nResponse.Write Eval(\"a\")\nEnd Sub\nS", "2"},
      {"the procedure's own code sees it", "Sub S\nExecute \"q = 7\"\nResponse.Write q\nEnd Sub\nS", "7"},
      {"each call starts without it", "Sub S\nExecute \"n = n + 1\"\nResponse.Write Eval(\"n\")\nEnd Sub\nS : S", "11"},
      {"recursive calls keep theirs apart",
       "Sub R(k)\nExecute \"v = k\"\nIf k < 3 Then R k + 1\nResponse.Write Eval(\"v\")\nEnd Sub\nR 1", "321"},
      {"a ByRef argument changed through Execute",
       "Sub S(ByRef p)\nExecute \"p = p & \"\"!\"\"\"\nEnd Sub\nx = \"a\" : S x : Response.Write x", "a!"},
      {"in a method: fields are the object's, new names the method's",
       "Class C\nPublic F\nSub M\nExecute \"F = 4 : t = 1\"\nEnd Sub\nEnd Class\nSet o = New C : o.M : Response.Write o.F & \"[\" & Eval(\"t\") & \"]\"", "4[]"},
      {"With inside Execute in a procedure",
       "Sub S\nExecute \"Set d = CreateObject(\"\"Scripting.Dictionary\"\")\" & vbCrLf & \"With d\" & vbCrLf & \".Add 1, 2\" & vbCrLf & "
       "\"Response.Write .Count\" & vbCrLf & \"End With\"\nEnd Sub\nS", "1"},
      {"Eval sees the caller's locals and arguments",
       "Function F(v)\nDim k : k = 3\nF = Eval(\"v * k\")\nEnd Function\nResponse.Write F(2)", "6"},
      {"a procedure defined by Execute in a procedure is the page's",
       "Sub S\nExecute \"Function Twice(n) : Twice = n * 2 : End Function\"\nEnd Sub\nS\nResponse.Write Eval(\"Twice(4)\")", "8"},
      {"getref call", "Function Add(a, b) : Add = a + b : End Function\nSet f = GetRef(\"Add\")\nResponse.Write f(2, 3)", "5"},
      {"getref sub", "Sub Hi(n) : Response.Write \"hi\" & n : End Sub\nSet f = GetRef(\"Hi\")\nf 1\nCall f(2)", "hi1hi2"},
      {"getref typename", "Sub Hi : End Sub\nSet f = GetRef(\"Hi\")\nResponse.Write IsObject(f)", "True"},
      {"getref case", "Function Add(a) : Add = a : End Function\nSet f = GetRef(\"ADD\")\nResponse.Write f(9)", "9"},
  });
  expect_run_errors({{"GetRef of no procedure", "Set f = GetRef(\"Nope\")", kInvalidProcedureCall, nullptr, 1}});
}

// A name a procedure uses without declaring it is looked up when the statement runs: the
// procedure's local once it made one, else the page's globals as they are then.
TEST(VbscriptConstructs, UndeclaredNamesAreLookedUpWhenUsed) {
  expect_output({
      {"a Sub writes a global ExecuteGlobal made after the page compiled",
       "ExecuteGlobal \"Dim gz : gz = 7\"\nSub S\ngz = gz + 1\nEnd Sub\nS : S\nResponse.Write gz", "9"},
      {"Execute at page level makes a global the procedure sees",
       "Execute \"late = 3\"\nFunction F\nF = late * 2\nEnd Function\nResponse.Write F", "6"},
      {"the same procedure, before and after the global exists",
       "Sub S\nResponse.Write \"[\" & g & \"]\"\nEnd Sub\nS\nExecuteGlobal \"g = 1\"\nS", "[][1]"},
      {"assigning with no global makes a local, which goes with the call",
       "Sub S\nloc = loc & \"x\"\nResponse.Write loc\nEnd Sub\nS : S\nExecuteGlobal \"Dim other\"\nResponse.Write \"[\" & Eval(\"loc\") & \"]\"",
       "xx[]"},
      {"a local made first stays the name's for the rest of the call",
       "Sub S\nv = \"local\"\nExecuteGlobal \"v = \"\"global\"\"\"\nResponse.Write v\nEnd Sub\nS\nResponse.Write \" \" & v", "local global"},
      {"a procedure ExecuteGlobal defines, called by a procedure compiled before it",
       "Sub Caller\nResponse.Write Twice(4)\nHello\nEnd Sub\n"
       "ExecuteGlobal \"Function Twice(n) : Twice = n * 2 : End Function\" & vbCrLf & \"Sub Hello : Response.Write \"\"!\"\" : End Sub\"\nCaller",
       "8!"},
      {"passed ByRef, the global changes",
       "Sub Inc(n)\nn = n + 1\nEnd Sub\nSub S\nInc counter\nEnd Sub\nExecuteGlobal \"counter = 10\"\nS\nResponse.Write counter", "11"},
      {"a global array, indexed and assigned by element",
       "Sub S\nlist(1) = list(0) + 1\nEnd Sub\nExecuteGlobal \"Dim list(1) : list(0) = 4\"\nS\nResponse.Write list(1)", "5"},
      {"a method of a class sees the global too",
       "Class C\nSub M\nshared = shared & \"m\"\nEnd Sub\nEnd Class\nExecuteGlobal \"shared = \"\"s\"\"\"\nSet o = New C : o.M : o.M\nResponse.Write shared",
       "smm"},
      {"a procedure from ExecuteGlobal sees a global made after it",
       "ExecuteGlobal \"Sub Put : after = 2 : End Sub\"\nExecuteGlobal \"Dim after\"\nPut\nResponse.Write after", "2"},
      {"Option Explicit: a global from ExecuteGlobal is declared, in procedures and at page level",
       "Option Explicit\nExecuteGlobal \"Dim gx\"\nSub S\ngx = 5\nEnd Sub\nS\ngx = gx + 1\nResponse.Write gx", "6"},
      {"a page variable exists once page-level code assigns it, not before",
       "Sub S\nv = \"sub\"\nEnd Sub\nS\nResponse.Write \"[\" & v & \"]\"\nv = \"page\"\nS\nResponse.Write v", "[]sub"},
      {"Execute and Eval in the procedure look the name up the same way",
       "Sub S\nExecute \"gz = 5\"\nResponse.Write gz & Eval(\"gz + 1\")\nEnd Sub\nExecuteGlobal \"Dim gz\"\nS\nResponse.Write \" \" & gz", "56 5"},
      {"Execute's assignment with no global makes the procedure's local",
       "Sub S\nExecute \"own = 3\"\nResponse.Write own\nEnd Sub\nExecuteGlobal \"Dim other\"\nS\nResponse.Write \"[\" & Eval(\"own\") & \"]\"", "3[]"},
      {"recursive calls keep their locals apart",
       "Function R(k)\nmine = k\nIf k < 3 Then R = R(k + 1) & mine Else R = mine\nEnd Function\nResponse.Write R(1)", "321"},
  });
  expect_run_errors({
      {"Option Explicit: still undefined when no global was made",
       "Option Explicit\nExecuteGlobal \"Dim other\"\nSub S\nnone = 1\nEnd Sub\nS", kVariableUndefined, "Variable is undefined: 'none'", 4},
  });
}

}  // namespace
}  // namespace tavrelle::vbscript
