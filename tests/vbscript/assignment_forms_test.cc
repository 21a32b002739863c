// Every way a page assigns through an object: a parameterized property put (`d.Item(k) = v`), the
// default member (`d(k) = v`, `Session("k") = v`), and chains whose last member takes no index and
// passes it on to the default member of what it gives (`Session.Contents("k") = v`,
// `o.Inner("k") = v`), against a Dictionary, a Session, the read-only Request.Form and classes.
#include <gtest/gtest.h>

#include "host/objects/session.h"
#include "host/vbscript/errors.h"
#include "script_host.h"

namespace tavrelle::vbscript {
namespace {

using testing::expect_output;
using testing::expect_run_errors;

// A class whose default property has a Let, and members that give a Dictionary or the instance.
constexpr char kBag[] =
    "Class Bag\n"
    "Private d\n"
    "Sub Class_Initialize : Set d = CreateObject(\"Scripting.Dictionary\") : End Sub\n"
    "Public Default Property Get Item(k) : Item = d(k) : End Property\n"
    "Public Property Let Item(k, v) : d(k) = v : End Property\n"
    "Public Property Get Inner : Set Inner = d : End Property\n"
    "Public Function Self() : Set Self = Me : End Function\n"
    "Public Property Get Keys : Keys = d.Keys : End Property\n"
    "End Class\n"
    "Set b = New Bag\n";

std::string bag(const char* rest) { return std::string(kBag) + rest; }

TEST(VbscriptAssignmentForms, DictionaryTakesEveryForm) {
  expect_output({
      {"named put", "Set d = CreateObject(\"Scripting.Dictionary\")\nd.Item(\"a\") = 1\nResponse.Write d.Item(\"a\")", "1"},
      {"default put", "Set d = CreateObject(\"Scripting.Dictionary\")\nd(\"a\") = 2\nResponse.Write d(\"a\") & d.Count", "21"},
      {"set through the default", "Set d = CreateObject(\"Scripting.Dictionary\")\nSet d(\"o\") = CreateObject(\"Scripting.Dictionary\")\n"
       "d(\"o\")(\"k\") = 3\nResponse.Write d(\"o\")(\"k\") & TypeName(d(\"o\"))", "3Dictionary"},
      {"named member of an item", "Set d = CreateObject(\"Scripting.Dictionary\")\nSet d.Item(\"o\") = CreateObject(\"Scripting.Dictionary\")\n"
       "d.Item(\"o\").Item(\"k\") = 4\nResponse.Write d.Item(\"o\")(\"k\")", "4"},
      {"inside With", "Set d = CreateObject(\"Scripting.Dictionary\")\nWith d\n.Item(\"w\") = 5\n.Key(\"w\") = \"v\"\nEnd With\n"
       "Response.Write d(\"v\") & d.Exists(\"w\")", "5False"},
      {"an array item replaced whole", "Set d = CreateObject(\"Scripting.Dictionary\")\nd(\"a\") = Array(1, 2)\n"
       "x = d(\"a\") : x(0) = 9\nResponse.Write d(\"a\")(0) & x(0)", "19"},
  });
}

TEST(VbscriptAssignmentForms, ClassesPassIndexesOnToWhatTheirMembersGive) {
  expect_output({
      {"default Property Let", bag("b(\"a\") = 1\nb.Item(\"b\") = 2\nResponse.Write b(\"a\") & b.Item(\"b\")").c_str(), "12"},
      {"a Property Get without parameters", bag("b.Inner(\"c\") = 3\nResponse.Write b.Inner(\"c\") & b(\"c\")").c_str(), "33"},
      {"a Function without parameters", bag("b.Self(\"c\") = 4\nResponse.Write b.Self(\"c\") & b(\"c\")").c_str(), "44"},
      {"a chain through a Dictionary", bag("Set o = CreateObject(\"Scripting.Dictionary\")\nSet o(\"k\") = b\n"
                                           "o(\"k\")(\"c\") = 5\no.Item(\"k\").Inner(\"d\") = 6\nResponse.Write b(\"c\") & b(\"d\")").c_str(), "56"},
      {"a getter giving an array is indexed", bag("b(\"x\") = 1\nResponse.Write b.Keys(0)").c_str(), "x"},
      {"inside the class through Me and by name",
       "Class Pad\nPrivate d\nSub Class_Initialize : Set d = CreateObject(\"Scripting.Dictionary\") : End Sub\n"
       "Property Get Inner : Set Inner = d : End Property\n"
       "Sub Fill : Inner(\"a\") = 1 : Me.Inner(\"b\") = 2 : End Sub\nEnd Class\n"
       "Set p = New Pad : p.Fill : Response.Write p.Inner(\"a\") & p.Inner(\"b\")", "12"},
      {"an array field", "Class Shelf\nPublic Slots(2)\nEnd Class\nSet s = New Shelf\ns.Slots(1) = \"x\"\nResponse.Write s.Slots(1)", "x"},
  });
  expect_run_errors({
      {"a Property Get without a Let", bag("b.Keys = 1").c_str(), kIllegalAssignment, nullptr, 11},
      {"a getter giving a plain value", "Class C\nProperty Get N : N = 1 : End Property\nEnd Class\nSet o = New C\no.N(1) = 2",
       kIllegalAssignment, nullptr, 5},
      {"a Sub is no getter", "Class C\nSub S(a) : End Sub\nEnd Class\nSet o = New C\no.S(1) = 2", kIllegalAssignment, nullptr, 5},
  });
}

TEST(VbscriptAssignmentForms, SessionTakesEveryForm) {
  auto state = std::make_shared<host::SessionState>(u"id", 20);
  const testing::NamedObjects objects = {{u"Session", host::new_session_object(state)}};
  expect_output({
      {"default put", "Session(\"a\") = 1\nResponse.Write Session(\"a\")", "1"},
      {"named Value", "Session.Value(\"b\") = 2\nResponse.Write Session(\"b\")", "2"},
      {"through Contents", "Session.Contents(\"c\") = 3\nResponse.Write Session(\"c\") & Session.Contents(\"c\")", "33"},
      {"Contents by its Item", "Session.Contents.Item(\"d\") = 4\nResponse.Write Session.Contents.Item(\"d\")", "4"},
      {"an array kept and read back by index", "Session(\"e\") = Array(5, 6)\nResponse.Write Session(\"e\")(1)", "6"},
      {"in a procedure", "Sub Keep(k, v)\nSession(k) = v\nEnd Sub\nKeep \"f\", 7\nResponse.Write Session(\"F\")", "7"},
  }, objects);
}

TEST(VbscriptAssignmentForms, RequestFormIsReadOnly) {
  expect_run_errors({
      {"default put", "Request.Form(\"x\") = 1", kObjectDoesNotSupportMember, nullptr, 1},
      {"named Item", "Request.Form.Item(\"x\") = 1", kObjectDoesNotSupportMember, nullptr, 1},
  });
}

}  // namespace
}  // namespace tavrelle::vbscript
