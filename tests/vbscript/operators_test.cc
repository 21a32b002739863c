// Operators and literals as a page author writes them: the Variant rules of each operator (types of
// results, text beside numbers, Null and Empty), the logical operators on Booleans, numbers and
// Null, literals, the lexical forms (continuation, separators, comments), Randomize, and the errors
// each raises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/vbscript/errors.h"
#include "script_host.h"

namespace tavrelle::vbscript {
namespace {

using testing::expect_compile_errors;
using testing::expect_output;
using testing::expect_run_errors;

TEST(VbscriptOperators, ArithmeticFollowsTheVariantRules) {
  expect_output({
      {"+ with Null is Null", "Response.Write IsNull(Null + \"a\")", "True"},
      {"+ with a text and a number adds", "Response.Write \"3\" + 4", "7"},
      {"+ with two texts joins", "Response.Write \"3\" + \"4\"", "34"},
      {"Empty is zero", "Response.Write 1 + Empty & TypeName(Empty + Empty)", "1Integer"},
      {"result types", "Response.Write TypeName(5 \\ 2) & TypeName(5 / 2) & TypeName(2 ^ 2) & TypeName(5 Mod 2)", "IntegerDoubleDoubleInteger"},
      {"\\ and Mod round their operands, halves to even", "Response.Write 7.5 Mod 2 & \" \" & 5.5 \\ 2 & \" \" & 4.5 \\ 1 & \" \" & -7 \\ 2", "0 3 4 -3"},
      {"Booleans are -1", "Response.Write True + True & TypeName(True + True)", "-2Integer"},
      {"^ binds tighter than unary minus, left to right", "Response.Write -2 ^ 2 & \" \" & 2 ^ 3 ^ 2 & \" \" & 2 ^ 0.5", "-4 64 1.4142135623731"},
      {"Integer widens to Long", "x = CInt(32767) : x = x * 2 : Response.Write TypeName(x)", "Long"},
      {"Long widens to Double", "Response.Write TypeName(2147483647 * 2)", "Double"},
      {"& makes text of numbers", "Response.Write 1 & 2 & TypeName(1 & 2)", "12String"},
      {"Currency beside whole numbers stays Currency",
       "Response.Write TypeName(CCur(1) + 1) & TypeName(CCur(2) * 3) & TypeName(CCur(5) - True) & \" \" & CCur(1.23456) & \" \" & (CCur(0.1) + CCur(0.2))",
       "CurrencyCurrencyCurrency 1.2346 0.3"},
      {"Currency beside a Double is a Double", "Response.Write TypeName(CCur(1) + 0.5) & TypeName(CCur(1) / 4) & (CCur(3) - 1.5)", "DoubleDouble1.5"},
      {"Currency compares by value", "Response.Write (CCur(2) > 1) & (CCur(1.5) = 1.5) & (-CCur(2))", "TrueTrue-2"},
  });
  expect_run_errors({
      {"+ with a text that is no number", "x = \"a\" + 1", kTypeMismatch, "Type mismatch", 1},
      {"+ with the empty text and a number", "x = \"\" + 1", kTypeMismatch, nullptr, 1},
      {"\\ by zero", "x = 5 \\ 0", kDivisionByZero, "Division by zero", 1},
      {"Mod by zero", "x = 5 Mod 0", kDivisionByZero, nullptr, 1},
      {"a conversion out of range", "x = CInt(40000)", kOverflow, "Overflow: 'CInt'", 1},
      {"Currency out of range", "x = CCur(900000000000000) * 100", kOverflow, nullptr, 1},
  });
}

// Integers and Longs are added, subtracted, multiplied and compared without the general operand
// conversion, and a chain of `&` is built in one buffer: the results must stay those of the rules.
TEST(VbscriptOperators, WholeNumbersAndConcatenationChainsKeepTheRules) {
  expect_output({
      {"Integer + Integer past 32767 is a Long", "x = CInt(32767) + CInt(1) : Response.Write TypeName(x) & x", "Long32768"},
      {"Integer - Integer below -32768 is a Long", "x = CInt(-32768) - CInt(1) : Response.Write TypeName(x) & x", "Long-32769"},
      {"Integer * Integer in range stays an Integer", "Response.Write TypeName(CInt(100) * CInt(300)) & TypeName(CInt(200) * CInt(200))", "IntegerLong"},
      {"Integer beside Long is a Long", "Response.Write TypeName(CInt(1) + CLng(1)) & TypeName(CLng(3) - CInt(1))", "LongLong"},
      {"Long past its range is a Double", "x = CLng(2147483647) + CLng(1) : Response.Write TypeName(x) & x", "Double2147483648"},
      {"the largest product of Longs", "x = CLng(-2147483648) * CLng(-2147483648) : Response.Write TypeName(x) & \" \" & x", "Double 4.61168601842739E+18"},
      {"Mod and \\ of whole numbers", "Response.Write (-7 Mod 3) & TypeName(CInt(7) Mod CInt(3)) & TypeName(CLng(7) Mod 3) & (7 \\ -2) & TypeName(CInt(7) \\ CInt(2)) & TypeName(CLng(7) \\ 2)",
       "-1IntegerLong-3IntegerLong"},
      {"\\ of the smallest Long by -1 widens", "x = CLng(-2147483647) - 1 : Response.Write TypeName(x \\ 1) & (x Mod -1)", "Long0"},
      {"a For counter widens as it steps", "For i = 32766 To 32768 : s = s & TypeName(i) : Next : Response.Write s", "IntegerIntegerLong"},
      {"a For counter the body changes", "For i = 1 To 10 : i = i + 2 : s = s & i : Next : Response.Write s & \"|\" & i", "36912|13"},
      {"a For counter with a negative step", "For i = 3 To 1 Step -1 : s = s & i : Next : Response.Write s & TypeName(i) & i", "321Integer0"},
      {"Integers beside Longs compare by value", "Response.Write (CInt(5) < CLng(70000)) & (CLng(-1) = CInt(-1)) & (CInt(2) >= CLng(3))", "TrueTrueFalse"},
      {"a chain of Nulls is Null", "Response.Write IsNull(Null & Null & Null) & TypeName(Null & Null)", "TrueNull"},
      {"Null inside a chain is the empty text", "Response.Write (\"a\" & Null & 1 & Null) & \"|\" & (Null & Null & \"x\")", "a1|x"},
      {"whole numbers in a chain", "Response.Write 0 & \"|\" & -7 & \"|\" & CInt(-32768) & \"|\" & CLng(-2147483647) - 1 & \"|\" & CLng(2147483647) & \"|\" & 1000",
       "0|-7|-32768|-2147483648|2147483647|1000"},
      {"each operand's own text", "Response.Write 1.5 & True & Empty & \"z\" & #1/2/2003#", "1.5Truez1/2/2003"},
      {"operands are evaluated left to right once", "Function F(s) : Response.Write s : F = s : End Function\nResponse.Write F(\"1\") & F(\"2\") & F(\"3\")", "123123"},
      {"texts and text constants joined before the run", "x = 5 : Response.Write (\"a\" & vbTab & \"b\") & \"|\" & x & \"c\" & vbTab & \"d\" & \"|\" & TypeName(Null & \"e\" & \"f\")",
       "a\tb|5c\td|String"},
      {"a joined text beside a written number", "Response.Write (\"1\" & \"0\" = 10) & (x & \"1\" & \"0\" = 10)", "TrueTrue"},
      {"a parenthesised chain inside a chain", "Response.Write \"a\" & (\"b\" & Null) & (Null & Null) & \"c\"", "abc"},
  });
  expect_run_errors({
      {"Mod by zero", "x = CInt(5) Mod CInt(0)", kDivisionByZero, nullptr, 1},
      {"\\ by zero", "x = CLng(5) \\ 0", kDivisionByZero, nullptr, 1},
      {"\\ of the smallest Long by -1", "x = CLng(-2147483647) - 1 : y = x \\ -1", kOverflow, nullptr, 1},
      {"an array inside a chain", "x = \"a\" & Array(1) & \"b\"", kTypeMismatch, "Type mismatch", 1},
      {"an object without a default member inside a chain", "Set d = New C\nx = \"a\" & d & \"b\"\nClass C : End Class", kObjectDoesNotSupportMember, nullptr, 2},
  });
}

// `s = s & ...` appends to s where it is when nothing on the right can change s: the text and the
// errors stay those of building a new text and assigning it.
TEST(VbscriptOperators, AppendingToATextVariable) {
  expect_output({
      {"pieces of every kind", "s = \"a\" : s = s & 1 & Null & \"b\" & (2 * 3) & True : Response.Write s", "a1b6True"},
      {"the variable itself on the right", "s = \"ab\" : s = s & s & s : Response.Write s", "ababab"},
      {"a call on the right sees the text before it", "Function F()\ns = \"changed\" : F = \"f\"\nEnd Function\ns = \"a\" : s = s & F() : Response.Write s", "af"},
      {"through a ByRef parameter", "Sub AddTo(t)\nt = t & \"x\" & 1\nEnd Sub\nv = \"v\" : AddTo v : AddTo v : Response.Write v", "vx1x1"},
      {"a local and a field", "Class C\nPublic f\nSub Grow() : f = f & \"+\" : End Sub\nEnd Class\nSub S()\nDim t : t = \"t\" : t = t & 1 & 2\nResponse.Write t\nEnd Sub\nS\nSet o = New C : o.f = \"f\" : o.Grow : o.Grow : Response.Write o.f", "t12f++"},
      {"a number on the left becomes a text", "n = 5 : n = n & \"a\" : Response.Write TypeName(n) & n", "String5a"},
      {"an error leaves the text as it was", "On Error Resume Next\ns = \"a\" : s = s & \"b\" & Array(1)\nResponse.Write s & Err.Number", "a13"},
  });
}

TEST(VbscriptOperators, ComparisonsAndLogic) {
  expect_output({
      {"a text beside a written number reads as a number", "Response.Write (\"10\" = 10)", "True"},
      {"a text variable beside a number variable is greater", "x = \"10\" : y = 10 : Response.Write (x = y) & (x > y) & (y < x)", "FalseTrueTrue"},
      {"texts compare by code", "Response.Write (\"abc\" < \"abd\") & (\"B\" < \"a\") & (\"\" < \"a\") & (\"a\" = \"A\")", "TrueTrueTrueFalse"},
      {"dates", "Response.Write (#1/1/2002# < #1/2/2002#) & (#1/1/2002# = CDate(\"1/1/2002\"))", "TrueTrue"},
      {"Null compares to Null", "Response.Write IsNull(Null = Null) & IsNull(1 < Null)", "TrueTrue"},
      {"Empty is zero and the empty text", "Response.Write (Empty = 0) & (Empty = \"\") & (Empty < 1)", "TrueTrueTrue"},
      {"Imp", "Response.Write (True Imp False) & \"|\" & (Null Imp True) & \"|\" & (False Imp Null) & \"|\" & IsNull(True Imp Null)", "False|True|True|True"},
      {"Eqv", "Response.Write IsNull(Null Eqv True) & (5 Eqv 3) & (False Eqv False)", "True-7True"},
      {"Xor", "Response.Write (5 Xor 3) & (True Xor False)", "6True"},
      {"And and Or with Null", "Response.Write (False And Null) & \"|\" & (True Or Null) & \"|\" & IsNull(True And Null)", "False|True|True"},
      {"Not as the operand of a tighter operator", "Response.Write (1 + Not 0) & (2 * Not 1)", "0-4"},
      {"Not is bitwise on numbers", "Response.Write (Not 0) & \" \" & (Not 5) & \" \" & IsNull(Not Null)", "-1 -6 True"},
      {"Is", "Set a = CreateObject(\"Scripting.Dictionary\") : Set b = a\nResponse.Write (a Is b) & (a Is Nothing) & (Nothing Is Nothing)", "TrueFalseTrue"},
  });
  expect_run_errors({
      {"Is on values", "x = 1\nResponse.Write (x Is Nothing)", kObjectRequired, "Object required", 2},
      {"a text that is no number beside a written number", "If \"a\" = 1 Then x = 1", kTypeMismatch, nullptr, 1},
  });
}

// Each literal as the script writes it, and a few Byte results, the type each has, and its value.
TEST(VbscriptOperators, TypesOfLiteralsAndBytes) {
  struct Literal {
    const char* text;
    const char* type;  // TypeName and VarType
    const char* value;
  };
  const Literal literals[] = {
      {"255", "Integer 2", "255"},
      {"32767", "Integer 2", "32767"},
      {"32768", "Long 3", "32768"},
      {"2147483647", "Long 3", "2147483647"},
      {"2147483648", "Double 5", "2147483648"},
      {"1.5", "Double 5", "1.5"},
      {"1E3", "Double 5", "1000"},
      {"&HFF", "Integer 2", "255"},
      {"&H7FFF", "Integer 2", "32767"},
      {"&H8000", "Integer 2", "-32768"},
      {"&HFFFF", "Integer 2", "-1"},
      {"&H10000", "Long 3", "65536"},
      {"&HFFFFFFFF", "Integer 2", "-1"},  // a literal is an Integer when its value fits one
      {"&HFF&", "Integer 2", "255"},
      {"&H8000&", "Long 3", "32768"},
      {"&HFFFF&", "Long 3", "65535"},
      {"&HFFFFFFFF&", "Integer 2", "-1"},
      {"&HFFFFFFFE&", "Integer 2", "-2"},
      {"&HFFFF7FFF&", "Long 3", "-32769"},
      {"&O17", "Integer 2", "15"},
      {"&O177777", "Integer 2", "-1"},
      {"&O177777&", "Long 3", "65535"},
      {"&O17&", "Integer 2", "15"},
      {"\"x\"", "String 8", "x"},
      {"#1/5/2002#", "Date 7", "1/5/2002"},
      {"True", "Boolean 11", "True"},
      {"Empty", "Empty 0", ""},
      {"Null", "Null 1", "Null"},
      {"CByte(200)", "Byte 17", "200"},
      {"CByte(200) + CByte(55)", "Byte 17", "255"},
      {"CByte(200) + CByte(56)", "Integer 2", "256"},
      {"Not CByte(1)", "Byte 17", "254"},
      {"-CByte(1)", "Integer 2", "-1"},
  };
  std::vector<std::string> sources;
  std::vector<std::string> wants;
  for (const Literal& l : literals) {
    sources.push_back(std::string("x = ") + l.text + " : Response.Write TypeName(x) & \" \" & VarType(x) & \" \" & x");
    wants.push_back(std::string(l.type) + " " + (std::string(l.value) == "Null" ? "" : l.value));
  }
  std::vector<testing::OutputCase> cases;
  for (std::size_t i = 0; i < sources.size(); ++i) cases.push_back({literals[i].text, sources[i].c_str(), wants[i].c_str()});
  expect_output(cases);
  expect_compile_errors({
      {"hexadecimal past 32 bits", "x = &H100000000", kInvalidNumber, 1},
      {"hexadecimal far past 64 bits", "x = &HFFFFFFFFFFFFFFFFFFFF&", kInvalidNumber, 1},
  });
}

TEST(VbscriptOperators, LiteralsAndLexicalForms) {
  expect_output({
      {"hexadecimal and octal", "Response.Write &H10 & \" \" & &HFFFF & \" \" & &HFFFFFF & \" \" & &H7FFFFFFF & \" \" & &H80000000 & \" \" & &hff & \" \" & &O777",
       "16 -1 16777215 2147483647 -2147483648 255 511"},
      {"dates and times", "d = #1/5/2002 10:30:00 AM# : Response.Write TypeName(d) & \" \" & d & \" \" & #10:30#", "Date 1/5/2002 10:30:00 AM 10:30:00 AM"},
      {"numbers", "Response.Write 1E3 & \" \" & .5 & \" \" & 1.5E+20 & \" \" & TypeName(1E3) & TypeName(100000) & TypeName(1.5)", "1000 0.5 1.5E+20 DoubleLongDouble"},
      {"_ joins lines", "x = \"a\" & _\n  \"b\" & _\n\"c\" : Response.Write x", "abc"},
      {"Rem after a colon ends the line", "x = 1 : Rem comment : x = 2\nResponse.Write x", "1"},
      {"a quote inside a text is no comment", "Response.Write \"it's\" ' trailing", "it's"},
      {"_ inside a text", "Response.Write \"a _\"", "a _"},
      {"empty statements between colons", "x = 1 : : y = 2 : Response.Write x + y", "3"},
      {"date literals in other forms", "Response.Write #2002-01-05# & \"|\" & #January 5, 2002# & \"|\" & #5 Jan 2002# & \"|\" & #22:15:30#",
       "1/5/2002|1/5/2002|1/5/2002|10:15:30 PM"},
      {"exponents", "Response.Write (34e5 = 3400000) & (56.789e-2 = 0.56789) & (1e-300000 = 0) & (.5e1 = 5) & (010 = 10) & (10. = 10)",
       "TrueTrueTrueTrueTrueTrue"},
      {"=>, =< and >< are >=, <= and <>", "Response.Write (2 => 1) & (1 =< 2) & (2 >< 1) & (2 >< 2)", "TrueTrueTrueFalse"},
      {"& before a name that starts with H or O", "hi = \"y\" : oz = \"z\" : Response.Write \"x\" &hi &oz & (&h01or&h02)", "xyz3"},
      {"a comparison of a comparison", "Response.Write (\"\" = True = False) & (1 = 1 < 0) & (0 > True)", "TrueTrueTrue"},
      {"Not and And on Boolean texts", "Response.Write (Not \"#FALSE#\") & (\"True\" And True) & (Not \"5\")", "TrueTrue-6"},
  });
}

TEST(VbscriptOperators, Randomize) {
  expect_output({
      {"Rnd in [0, 1)", "Randomize : x = Rnd : Response.Write (x >= 0 And x < 1)", "True"},
      {"a seed after Rnd(-1) repeats its sequence", "x = Rnd(-1) : Randomize 5 : a = Rnd : x = Rnd(-1) : Randomize 5 : b = Rnd : Response.Write (a = b)", "True"},
      {"Rnd(0) repeats the last number", "a = Rnd : b = Rnd(0) : Response.Write (a = b)", "True"},
  });
}

TEST(VbscriptOperators, ConstantsAndDeclarations) {
  expect_run_errors({
      {"a Const refuses assignment", "Const A = 1\nA = 2", kIllegalAssignment, "Illegal assignment: 'A'", 2},
      {"also from a procedure", "Const A = 1\nSub S\nA = 2\nEnd Sub\nS", kIllegalAssignment, "Illegal assignment: 'A'", 3},
      {"a local Const", "Sub S\nConst B = 1\nB = 2\nEnd Sub\nS", kIllegalAssignment, nullptr, 3},
      {"as a For counter", "Const C = 1\nFor C = 1 To 2\nNext", kIllegalAssignment, nullptr, 2},
      {"Option Explicit: a name read when the statement runs", "Option Explicit\nDim y\nResponse.Write \"a\"\ny = z", kVariableUndefined,
       "Variable is undefined: 'z'", 4},
      {"Option Explicit inside a procedure", "Option Explicit\nSub S\nq = 1\nEnd Sub\nResponse.Write \"b\"\nS", kVariableUndefined,
       "Variable is undefined: 'q'", 3},
  });
  expect_output({
      {"Option Explicit runs what comes before", "Option Explicit\nResponse.Write \"a\"\nOn Error Resume Next\nq = 1\nResponse.Write Err.Number", "a500"},
      {"a Const is read anywhere", "Const A = 5\nSub S\nResponse.Write A\nEnd Sub\nS", "5"},
      {"literals, other constants and operators make a Const",
       "Const A = 1, B = -2, S = \"s\", D = #1/5/2002#, H = &HFF\nConst I = A + 2 * 3, J = (B), K = vbCrLf, L = Not True, M = S & \"t\"\n"
       "Sub P\nConst Twice = I * 2\nResponse.Write Twice\nEnd Sub\n"
       "Response.Write A & B & S & D & H & \" \" & I & J & Len(K) & L & M & \" \" : P",
       "1-2s1/5/2002255 7-22Falsest 14"},
      {"a Const holds from the start of its scope, wherever it stands",
       "Response.Write Limit() & \" \"\nIf False Then Const Hidden = \"h\"\nResponse.Write Hidden & \" \"\n"
       "Function Limit\nLimit = Max * Inner\nConst Inner = 2\nEnd Function\nConst Max = 5",
       "10 h "},
      {"a Const passed to a ByRef parameter is passed by value",
       "Sub Inc(n)\nn = n + 1\nEnd Sub\nConst A = 1\nInc A\nResponse.Write A", "1"},
  });
  expect_compile_errors({
      {"a Const of a variable", "x = 1\nConst A = x", kExpectedLiteralConstant, 2},
      {"a Const of a function", "Const T = Chr(9)", kExpectedLiteralConstant, 1},
      {"a Const with Is", "Const N = Nothing Is Nothing", kExpectedLiteralConstant, 1},
      {"a procedure's Const of its parameter", "Sub S(p)\nConst C = p\nEnd Sub", kExpectedLiteralConstant, 2},
  });
}

}  // namespace
}  // namespace tavrelle::vbscript
