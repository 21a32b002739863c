#include "platform/automation/variant.h"

#include <gtest/gtest.h>

#include "platform/automation/dispatch.h"

namespace tavrelle {
namespace {

// Counts references so that tests can see what a variant holds.
class CountedObject final : public IDispatch {
 public:
  int refs = 1;
  HResult QueryInterface(const Guid&, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  std::uint32_t AddRef() override { return ++refs; }
  std::uint32_t Release() override { return --refs; }
  HResult GetTypeInfoCount(std::uint32_t*) override { return E_NOTIMPL; }
  HResult GetTypeInfo(std::uint32_t, const InterfaceDesc**) override { return E_NOTIMPL; }
  HResult GetIDsOfNames(StringView, DispId*) override { return E_NOTIMPL; }
  HResult Invoke(DispId, std::uint16_t, std::span<Variant>, Variant*, ExceptionInfo*, std::uint32_t*) override {
    return E_NOTIMPL;
  }
};

TEST(Variant, ObjectReferencesFollowCopiesMovesAndAssignments) {
  CountedObject obj;
  {
    Variant a = Variant::object(&obj);
    EXPECT_EQ(obj.refs, 2);
    Variant b = a;
    EXPECT_EQ(obj.refs, 3);
    Variant c = std::move(b);
    EXPECT_EQ(obj.refs, 3);
    EXPECT_TRUE(b.is_empty());
    c = Variant::i2(1);
    EXPECT_EQ(obj.refs, 2);
    a = a;  // self-assignment keeps the reference
    EXPECT_EQ(obj.refs, 2);
  }
  EXPECT_EQ(obj.refs, 1);
}

TEST(Variant, ByReferenceVariantsReadAndWriteTheTarget) {
  Variant target = Variant::string(u"before");
  Variant ref = Variant::ref(target);
  EXPECT_TRUE(ref.is_ref());
  EXPECT_EQ(ref.type(), VarType::String);
  ref.target() = Variant::i4(7);
  EXPECT_EQ(target.type(), VarType::I4);
  EXPECT_EQ(ref.as_i4(), 7);
  // A reference to a reference points at the final target.
  Variant ref2 = Variant::ref(ref);
  ref2.target() = Variant::boolean(true);
  EXPECT_EQ(target.as_i2(), kVariantTrue);
  // value() drops the reference.
  EXPECT_FALSE(ref.value().is_ref());
}

TEST(Variant, SameAsComparesTypeAndValue) {
  EXPECT_TRUE(Variant::i2(7).same_as(Variant::i2(7)));
  EXPECT_FALSE(Variant::i2(7).same_as(Variant::i4(7)));
  EXPECT_FALSE(Variant::date(1).same_as(Variant::r8(1)));
  EXPECT_TRUE(Variant::string(u"a").same_as(Variant::string(u"a")));
  EXPECT_TRUE(Variant::null().same_as(Variant::null()));
  EXPECT_FALSE(Variant().same_as(Variant::null()));
}

}  // namespace
}  // namespace tavrelle
