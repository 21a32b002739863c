// The invoker's member lookup by DISPID: which member a call's flags mean, over a table that has
// every kind, a shared id, sparse and negative ids and members declared twice.
#include "platform/binding/member_table.h"

#include <gtest/gtest.h>

namespace tavrelle {
namespace {

using K = MemberKind;
using T = VarType;
constexpr FuncDesc kMembers[] = {
    {0, "Item", K::PropertyGet, {}, T::Variant},       // 0
    {0, "Item", K::PropertyPut, {}, T::Empty},         // 1
    {7, "Run", K::Method, {}, T::Empty},               // 2
    {0x60030000, "Count", K::PropertyGet, {}, T::I4},  // 3
    {-4, "_NewEnum", K::Method, {}, T::Variant},       // 4
    {9, "Mixed", K::PropertyGet, {}, T::I4},           // 5: a method and a get of one id
    {9, "Mixed", K::Method, {}, T::I4},                // 6
    {7, "RunAgain", K::Method, {}, T::Empty},          // 7: declared twice, the first counts
    {12, "PutOnly", K::PropertyPut, {}, T::Empty},     // 8
};
constexpr InterfaceDesc kDesc{"IMixed", {}, 0, kMembers};

TEST(MemberTable, NamesTheMemberEachUseMeans) {
  const MemberTable table(kDesc);
  struct Case {
    DispId id;
    std::uint16_t flags;
    int member;  // index into kMembers; -1 for none
    const char* rule;
  };
  const Case cases[] = {
      {0, kMethod | kPropertyGet, 0, "a property read with the syntax of a call is its get"},
      {0, kPropertyPut, 1, "a put is the put"},
      {0, kPropertyPutRef, 1, "a put by reference is the put"},
      {0, kMethod, -1, "a property is no method"},
      {7, kPropertyGet, 2, "a method may be read like a property"},
      {7, kMethod, 2, "of two declarations the first counts"},
      {9, kMethod | kPropertyGet, 6, "the method comes before the get"},
      {9, kPropertyGet, 5, "a read of both is the get"},
      {12, kPropertyGet, -1, "a put-only property cannot be read"},
      {-4, kMethod | kPropertyGet, 4, "negative ids are found"},
      {0x60030000, kPropertyGet, 3, "sparse ids are found"},
      {5, kMethod | kPropertyGet, -1, "an unknown id is nothing"},
      {-1, kMethod | kPropertyGet, -1, "the unknown id is nothing"},
      {7, 0, -1, "no flags mean nothing"},
  };
  for (const Case& c : cases) {
    const FuncDesc* want = c.member < 0 ? nullptr : &kMembers[c.member];
    EXPECT_EQ(table.select(c.id, c.flags), want) << c.rule;
  }
}

TEST(MemberTable, AnEmptyDescriptionHasNoMembers) {
  constexpr InterfaceDesc empty{"IEmpty", {}, 0, {}};
  const MemberTable table(empty);
  EXPECT_EQ(table.select(0, kMethod | kPropertyGet), nullptr);
}

}  // namespace
}  // namespace tavrelle
