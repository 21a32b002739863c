// "Scripting.Dictionary" as components and page scripts use it: created through Server.CreateObject
// and reached only by late-bound calls.
#include <gtest/gtest.h>

#include <cmath>

#include "host/objects/in_memory_page.h"
#include "platform/automation/enumeration.h"
#include "platform/automation/safe_array.h"
#include "test_support.h"

namespace tavrelle::host {
namespace {

using testing::error_of;

class DictionaryTest : public ::testing::Test {
 protected:
  ComPtr<IDispatch> new_dictionary() {
    return object_of(call_method(page_.server(), u"CreateObject", {u"Scripting.Dictionary"_v}));
  }
  bool exists(const Variant& key) { return call_method(dict_.get(), u"Exists", {key}).as_bool(); }
  std::int32_t count() { return get_property(dict_.get(), u"Count").as_i4(); }
  void add(const Variant& key, const Variant& item) { call_method(dict_.get(), u"Add", {key, item}); }

  InMemoryPage page_;
  ComPtr<IDispatch> dict_ = new_dictionary();
};

TEST_F(DictionaryTest, EachCreateObjectGivesANewEmptyCollection) {
  ComPtr<IDispatch> other = new_dictionary();
  EXPECT_NE(other.get(), dict_.get());
  add(Variant::i4(1), u"x"_v);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(get_property(other.get(), u"Count").as_i4(), 0);
}

// Pairs of keys and whether the collection takes them for the same key.
struct KeyCase {
  const char* what;
  Variant stored;
  Variant looked_up;
  bool same;
};

TEST_F(DictionaryTest, KeysCompareByValueWithinTheirKind) {
  const double day = 37320.0;  // 5 March 2002
  const KeyCase cases[] = {
      {"i2 and i4", Variant::i2(7), Variant::i4(7), true},
      {"i4 and r8", Variant::i4(7), Variant::r8(7.0), true},
      {"r4 and i2", Variant::r4(7.0f), Variant::i2(7), true},
      {"r8 fraction", Variant::r8(7.5), Variant::i4(7), false},
      {"negative zero", Variant::r8(-0.0), Variant::i2(0), true},
      {"equal dates", Variant::date(day), Variant::date(day), true},
      {"date and its time", Variant::date(day), Variant::date(day + 0.5), false},
      {"date and number", Variant::date(day), Variant::r8(day), false},
      {"texts exactly", u"HEADER_BG"_v, u"HEADER_BG"_v, true},
      {"texts differ in case", u"BG"_v, u"bg"_v, false},
      {"number and its text", Variant::i2(7), u"7"_v, false},
      {"Boolean and number", Variant::boolean(true), Variant::i2(-1), false},
      {"Booleans", Variant::boolean(false), Variant::boolean(false), true},
      {"Empty", Variant(), Variant(), true},
      {"Empty and empty text", Variant(), u""_v, false},
      {"Null", Variant::null(), Variant::null(), true},
      {"Null and Empty", Variant::null(), Variant(), false},
      {"not-a-number", Variant::r8(std::nan("")), Variant::r8(-std::nan("")), true},
      {"not-a-number and zero", Variant::r8(std::nan("")), Variant::i2(0), false},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    call_method(dict_.get(), u"RemoveAll");
    add(c.stored, u"item"_v);
    EXPECT_EQ(exists(c.looked_up), c.same);
    // Add agrees with Exists.
    if (c.same) {
      EXPECT_EQ(error_of([&] { add(c.looked_up, u"again"_v); }).number(), CTL_E_KEYALREADYEXISTS);
    } else {
      add(c.looked_up, u"other"_v);
      EXPECT_EQ(count(), 2);
    }
  }
}

TEST_F(DictionaryTest, AddOfAPresentKeyRaisesTheDuplicateKeyErrorAndKeepsTheItem) {
  add(Variant::i2(1), Variant::boolean(false));
  AutomationError e = error_of([&] { add(Variant::i4(1), Variant::boolean(true)); });
  EXPECT_EQ(e.number(), hresult(0x800A01C9));
  EXPECT_EQ(e.description(), u"This key is already associated with an element of this collection");
  EXPECT_EQ(count(), 1);
  EXPECT_FALSE(get_property(dict_.get(), u"Item", {Variant::i2(1)}).as_bool());
}

TEST_F(DictionaryTest, ItemPutAddsOrReplacesAndKeepsTheFirstKey) {
  put_property(dict_.get(), u"Item", {Variant::i2(6), Variant::boolean(false)});
  put_property(dict_.get(), u"Item", {Variant::i4(6), Variant::boolean(true)});
  EXPECT_EQ(count(), 1);
  EXPECT_TRUE(get_property(dict_.get(), u"Item", {Variant::i2(6)}).as_bool());
  Variant keys = call_method(dict_.get(), u"Keys");
  EXPECT_TRUE(testing::same_value(keys.as_array().elements()[0], Variant::i2(6)));
}

TEST_F(DictionaryTest, DefaultMemberReadsByCallAndWritesByPut) {
  // Page scripts write dict(7) for a read and dict(7) = x for a write: both go to DISPID 0.
  std::vector<Variant> put_args{Variant::i4(7), u"seven"_v};
  invoke(dict_.get(), DISPID_VALUE, kPropertyPut, put_args);
  std::vector<Variant> get_args{Variant::i2(7)};
  EXPECT_EQ(invoke(dict_.get(), DISPID_VALUE, kMethod, get_args).as_string(), u"seven");
  EXPECT_EQ(invoke(dict_.get(), DISPID_VALUE, kMethod | kPropertyGet, get_args).as_string(), u"seven");
  std::vector<Variant> putref_args{Variant::i4(8), u"eight"_v};
  invoke(dict_.get(), DISPID_VALUE, kPropertyPutRef, putref_args);
  EXPECT_EQ(count(), 2);
}

TEST_F(DictionaryTest, ReadingAnAbsentKeyGivesEmptyAndAddsIt) {
  Variant item = get_property(dict_.get(), u"Item", {u"SELECTDAY_BG"_v});
  EXPECT_TRUE(item.is_empty());
  EXPECT_TRUE(exists(u"SELECTDAY_BG"_v));
  EXPECT_EQ(count(), 1);
  // Exists itself adds nothing.
  EXPECT_FALSE(exists(u"other"_v));
  EXPECT_EQ(count(), 1);
}

TEST_F(DictionaryTest, KeysAndItemsListInAdditionOrder) {
  add(u"b"_v, Variant::i2(2));
  add(u"a"_v, Variant::i2(1));
  add(Variant::date(1.0), u"day one"_v);
  call_method(dict_.get(), u"Remove", {u"b"_v});
  add(u"b"_v, Variant::i2(3));

  // Arrays from 0 to Count - 1.
  const Variant keys = call_method(dict_.get(), u"Keys");
  const Variant items = call_method(dict_.get(), u"Items");
  ASSERT_TRUE(keys.is_array());
  ASSERT_TRUE(items.is_array());
  EXPECT_EQ(keys.as_array().lower_bound(1), 0);
  ASSERT_EQ(keys.as_array().upper_bound(1), 2);
  ASSERT_EQ(items.as_array().upper_bound(1), 2);
  const Variant want_keys[] = {u"a"_v, Variant::date(1.0), u"b"_v};
  const Variant want_items[] = {Variant::i2(1), u"day one"_v, Variant::i2(3)};
  for (std::int32_t i = 0; i < 3; ++i) {
    EXPECT_TRUE(testing::same_value(keys.as_array().elements()[i], want_keys[i]));
    EXPECT_TRUE(testing::same_value(items.as_array().elements()[i], want_items[i]));
  }

  // The arrays are copies.
  call_method(dict_.get(), u"RemoveAll");
  EXPECT_EQ(count(), 0);
  EXPECT_EQ(keys.as_array().size(), 3u);
  EXPECT_EQ(call_method(dict_.get(), u"Keys").as_array().upper_bound(1), -1);
}

TEST_F(DictionaryTest, RemoveAndKeyRenameReportAbsentAndDuplicateKeys) {
  add(u"x"_v, Variant::i2(1));
  add(u"y"_v, Variant::i2(2));
  EXPECT_EQ(error_of([&] { call_method(dict_.get(), u"Remove", {u"z"_v}); }).number(), CTL_E_ELEMENTNOTFOUND);
  EXPECT_EQ(error_of([&] { put_property(dict_.get(), u"Key", {u"z"_v, u"w"_v}); }).number(), CTL_E_ELEMENTNOTFOUND);
  EXPECT_EQ(error_of([&] { put_property(dict_.get(), u"Key", {u"x"_v, u"y"_v}); }).number(), CTL_E_KEYALREADYEXISTS);

  put_property(dict_.get(), u"Key", {u"x"_v, u"w"_v});
  EXPECT_FALSE(exists(u"x"_v));
  EXPECT_EQ(get_property(dict_.get(), u"Item", {u"w"_v}).as_i2(), 1);
  const Variant keys = call_method(dict_.get(), u"Keys");
  EXPECT_EQ(keys.as_array().elements()[0].as_string(), u"w");  // keeps its place
}

// A collection of a few hundred keys of every kind finds each, keeps their order through removals
// and renames, and tells absent keys, as a small one does.
TEST_F(DictionaryTest, ALargeCollectionFindsEveryKeyAndKeepsTheirOrder) {
  std::vector<ComPtr<IDispatch>> objects;
  std::vector<Variant> keys;
  for (int i = 0; i < 300; ++i) {
    switch (i % 4) {
      case 0: keys.push_back(Variant::i4(i)); break;
      case 1: keys.push_back(Variant::string(u"key " + utf16(std::to_string(i)))); break;
      case 2: keys.push_back(Variant::date(37000.0 + i)); break;
      default:
        objects.push_back(new_dictionary());
        keys.push_back(Variant::object(objects.back()));
    }
  }
  for (std::size_t i = 0; i < keys.size(); ++i) add(keys[i], Variant::i4(static_cast<std::int32_t>(i)));
  EXPECT_EQ(error_of([&] { add(keys[150], Variant()); }).number(), CTL_E_KEYALREADYEXISTS);
  // Remove every third key, rename the ones after it.
  std::vector<std::pair<Variant, std::int32_t>> left;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i % 3 == 0) {
      call_method(dict_.get(), u"Remove", {keys[i]});
    } else if (i % 3 == 1) {
      const Variant renamed = Variant::r8(1e6 + static_cast<double>(i));
      put_property(dict_.get(), u"Key", {keys[i], renamed});
      left.emplace_back(renamed, static_cast<std::int32_t>(i));
    } else {
      left.emplace_back(keys[i], static_cast<std::int32_t>(i));
    }
  }
  ASSERT_EQ(count(), static_cast<std::int32_t>(left.size()));
  for (std::size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(exists(keys[i]), i % 3 == 2) << i;
  const Variant listed = call_method(dict_.get(), u"Items");
  for (std::size_t i = 0; i < left.size(); ++i) {
    EXPECT_EQ(get_property(dict_.get(), u"Item", {left[i].first}).as_i4(), left[i].second) << i;
    EXPECT_EQ(listed.as_array().elements()[i].as_i4(), left[i].second) << i;
  }
  EXPECT_FALSE(exists(Variant::i4(-1)));
  EXPECT_EQ(count(), static_cast<std::int32_t>(left.size()));
}

TEST_F(DictionaryTest, TextCompareModeIsCaseBlindAndOnlySetOnAnEmptyCollection) {
  EXPECT_EQ(get_property(dict_.get(), u"CompareMode").as_i4(), 0);
  put_property(dict_.get(), u"CompareMode", {Variant::i4(1)});
  add(u"Bg"_v, u"white"_v);
  EXPECT_TRUE(exists(u"BG"_v));
  EXPECT_EQ(error_of([&] { put_property(dict_.get(), u"CompareMode", {Variant::i4(0)}); }).number(),
            CTL_E_ILLEGALFUNCTIONCALL);
}

// Under text compare keys match by their upper-case forms, letters beyond ASCII too, in a small
// collection (searched in turn) and a large one (found by hash) alike; a rename to the same key in
// another case keeps the entry and takes the new spelling.
TEST_F(DictionaryTest, TextCompareMatchesUpperCaseFormsInSmallAndLargeCollections) {
  for (const int size : {3, 40}) {
    SCOPED_TRACE(size);
    dict_ = new_dictionary();
    put_property(dict_.get(), u"CompareMode", {Variant::i4(1)});
    for (int i = 0; i < size; ++i) add(Variant::string(u"déc " + utf16(std::to_string(i))), Variant::i4(i));
    EXPECT_TRUE(exists(u"DÉC 2"_v));
    EXPECT_TRUE(exists(u"Déc 1"_v));
    EXPECT_FALSE(exists(u"DEC 2"_v));
    EXPECT_FALSE(exists(u"déc 2 "_v));
    EXPECT_EQ(get_property(dict_.get(), u"Item", {u"DÉC 2"_v}).as_i4(), 2);
    EXPECT_EQ(error_of([&] { add(u"DÉC 0"_v, Variant()); }).number(), CTL_E_KEYALREADYEXISTS);

    put_property(dict_.get(), u"Key", {u"déc 1"_v, u"DÉC 1"_v});
    EXPECT_EQ(count(), size);
    EXPECT_EQ(call_method(dict_.get(), u"Keys").as_array().elements()[1].as_string(), u"DÉC 1");
    EXPECT_EQ(get_property(dict_.get(), u"Item", {u"déc 1"_v}).as_i4(), 1);
    EXPECT_EQ(error_of([&] { put_property(dict_.get(), u"Key", {u"déc 1"_v, u"Déc 0"_v}); }).number(),
              CTL_E_KEYALREADYEXISTS);
  }
}

TEST_F(DictionaryTest, MemberNamesAreCaseBlindAndUnknownNamesRefused) {
  call_method(dict_.get(), u"ADD", {u"k"_v, u"v"_v});
  EXPECT_TRUE(call_method(dict_.get(), u"exists", {u"k"_v}).as_bool());
  EXPECT_EQ(get_property(dict_.get(), u"count").as_i4(), 1);
  EXPECT_EQ(error_of([&] { call_method(dict_.get(), u"Append", {u"k"_v}); }).number(), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(error_of([&] { call_method(dict_.get(), u"Add", {u"k2"_v}); }).number(), DISP_E_BADPARAMCOUNT);
}

TEST_F(DictionaryTest, ObjectItemsAndKeysKeepTheirObject) {
  ComPtr<IDispatch> inner = new_dictionary();
  add(Variant::object(inner), Variant::object(inner));
  EXPECT_TRUE(exists(Variant::object(inner)));
  EXPECT_FALSE(exists(Variant::object(new_dictionary())));
  EXPECT_EQ(get_property(dict_.get(), u"Item", {Variant::object(inner)}).as_object(), inner.get());
}

TEST_F(DictionaryTest, ForEachWalksTheKeysAsTheyWereWhenItBegan) {
  add(u"b"_v, Variant::i2(2));
  add(Variant::i4(1), u"one"_v);
  ComPtr<IEnumVariant> e = enumerator_of(dict_.get());
  add(u"late"_v, Variant());
  call_method(dict_.get(), u"Remove", {u"b"_v});
  std::vector<Variant> seen;
  for (Variant key; next_item(*e, key);) seen.push_back(key);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(testing::same_value(seen[0], u"b"_v));
  EXPECT_TRUE(testing::same_value(seen[1], Variant::i4(1)));  // with the type it was added with
  // Each For Each starts again from the collection as it is now.
  ComPtr<IEnumVariant> again = enumerator_of(dict_.get());
  Variant first;
  ASSERT_TRUE(next_item(*again, first));
  EXPECT_TRUE(testing::same_value(first, Variant::i4(1)));
}

}  // namespace
}  // namespace tavrelle::host
