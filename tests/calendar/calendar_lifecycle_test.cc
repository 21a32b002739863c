// The calendar's settings, collections and captions, and its life from creation through the page
// hooks to release.
#include "calendar/captions.h"
#include "calendar/host_links.h"
#include "platform/automation/safe_array.h"
#include "tests/calendar/test_calendar.h"

namespace tavrelle::calendar_test {
namespace {

using calendar::KeyedCollection;

constexpr HResult kDuplicateKey = hresult(0x800A01C9);

constexpr const char16_t* kCollectionProperties[] = {u"SpecialDays", u"Colors",  u"DayOff",  u"WeekDayOff",
                                                     u"MonthOff",    u"DateOff", u"DateMemo"};

std::int32_t count_of(IDispatch* collection) { return get_property(collection, u"Count").as_i4(); }

// Keys or items of a collection, in the order they were added.
std::vector<Variant> list_of(IDispatch* collection, StringView which) {
  const Variant list = call_method(collection, which);
  const std::span<const Variant> values = list.as_array().elements();
  return {values.begin(), values.end()};
}

std::uint32_t references(IUnknown* object) {
  object->AddRef();
  return object->Release();
}

using CalendarLifecycleTest = CalendarTest;

TEST_F(CalendarLifecycleTest, PageStartFillsTheCollectionsWithTheirDefaults) {
  TestCalendar calendar;

  ComPtr<IDispatch> colors = calendar.collection(u"Colors");
  const std::vector<std::pair<String, String>> expected_colours = {
      {u"BG", u"white"},          {u"SYSTEMDAY_BG", u"#128DB9"},   {u"SYSTEMDAY_FONT", u"#FFFFFF"},
      {u"SELECTDAY_FONT", u"#128DB9"}, {u"STANDARDDAY_BG", u"#FFFFFF"}, {u"SPECIALDAY_BG", u"#DDDDDD"},
      {u"HEADER_BG", u"#128DB9"}, {u"HEADER_FONT", u"#FFFFFF"},    {u"WEEKDAY_BG", u"#FFCC66"},
      {u"WEEKDAY_FONT", u"#000000"}, {u"FOOTER_BG", u"#128DB9"},   {u"DEFAULTDAY_FONT", u"#128DB9"},
      {u"BORDER", u"#128DB9"}};
  const auto colour_keys = list_of(colors.get(), u"Keys");
  const auto colour_items = list_of(colors.get(), u"Items");
  ASSERT_EQ(colour_keys.size(), expected_colours.size());
  for (std::size_t i = 0; i < expected_colours.size(); ++i) {
    EXPECT_TRUE(colour_keys[i].same_as(Variant::string(expected_colours[i].first))) << i;
    EXPECT_TRUE(colour_items[i].same_as(Variant::string(expected_colours[i].second))) << i;
  }

  ComPtr<IDispatch> special_days = calendar.collection(u"SpecialDays");
  const auto column_keys = list_of(special_days.get(), u"Keys");
  const auto column_items = list_of(special_days.get(), u"Items");
  ASSERT_EQ(column_keys.size(), 7u);
  for (std::int16_t k = 1; k <= 7; ++k) {
    EXPECT_TRUE(column_keys[k - 1].same_as(Variant::i2(k))) << k;
    EXPECT_TRUE(column_items[k - 1].same_as(Variant::boolean(false))) << k;
  }

  for (const char16_t* name : {u"DayOff", u"WeekDayOff", u"MonthOff", u"DateOff", u"DateMemo"})
    EXPECT_EQ(count_of(calendar.collection(name).get()), 0) << utf8(name);
}

TEST_F(CalendarLifecycleTest, CollectionPropertiesReturnTheObjectsOwnCollection) {
  TestCalendar calendar;
  for (const char16_t* name : kCollectionProperties) {
    ComPtr<IDispatch> first = calendar.collection(name);
    ComPtr<IDispatch> second = calendar.collection(name);
    EXPECT_EQ(first.get(), second.get()) << utf8(name);
  }
  // A change made through one reference is what the page reads through the other.
  calendar.assign(u"SpecialDays", Variant::i2(6), Variant::boolean(true));
  EXPECT_TRUE(get_property(calendar.collection(u"SpecialDays").get(), u"Item", {Variant::i2(6)})
                  .same_as(Variant::boolean(true)));
}

TEST_F(CalendarLifecycleTest, AddingADefaultKeyAgainFailsWithTheCollectionsError) {
  TestCalendar calendar;
  EXPECT_EQ(error_of([&] { calendar.add(u"SpecialDays", Variant::i2(1), Variant::boolean(true)); }).number(),
            kDuplicateKey);
  EXPECT_EQ(error_of([&] { calendar.add(u"Colors", u"BG"_v, u"black"_v); }).number(), kDuplicateKey);
}

TEST_F(CalendarLifecycleTest, BeforePageStartCollectionsAreNothingAndCaptionsCannotLoad) {
  TestCalendar calendar{TestCalendar::Unbound{}};
  for (const char16_t* name : kCollectionProperties) {
    Variant v = get_property(calendar.object(), name);
    EXPECT_TRUE(v.is_object()) << utf8(name);
    EXPECT_EQ(v.as_object(), nullptr) << utf8(name);
  }
  for (const char16_t* language : {u"EN", u"FR"})
    EXPECT_EQ(error_of([&] { calendar.set(u"Language", Variant::string(language)); }).number(), CTL_E_OBJECTNOTSET);
  // Any other language is only stored, and every other setting can be assigned.
  calendar.set(u"Language", u"DE"_v);
  calendar.set(u"DateIn", date(2002, 3, 15));
  calendar.set(u"JSEventHandler", u"pick"_v);
  calendar.set(u"Size", Variant::i2(200));
  calendar.set(u"CloseButton", Variant::boolean(true));
  calendar.set(u"HeaderStyle", u"{color:red;}"_v);
  calendar.set(u"FirstDayOfWeek", Variant::i2(9));
}

TEST_F(CalendarLifecycleTest, SecondPageStartRenewsCollectionsAndStylesOnly) {
  TestCalendar calendar;
  ComPtr<IDispatch> old_colours = calendar.collection(u"Colors");
  calendar.assign(u"Colors", u"BG"_v, u"black"_v);
  calendar.set(u"HeaderStyle", u"{color:red;}"_v);
  calendar.set(u"Style", u"BODY{margin:0}"_v);
  calendar.set(u"Size", Variant::i2(200));
  calendar.set(u"DateIn", date(2002, 3, 15));
  calendar.set(u"Language", u"FR"_v);

  calendar.start_page();

  ComPtr<IDispatch> colours = calendar.collection(u"Colors");
  EXPECT_NE(colours.get(), old_colours.get());
  EXPECT_TRUE(get_property(colours.get(), u"Item", {u"BG"_v}).same_as(u"white"_v));
  const std::string page = calendar.show();
  EXPECT_NE(page.find(".StyleHeader {font-size:12pt;font-weight:bold;"), std::string::npos);
  EXPECT_EQ(page.find("margin:0"), std::string::npos);
  EXPECT_NE(page.find("<TABLE width='200' "), std::string::npos);
  // The captions follow the language set when the page started again.
  EXPECT_NE(page.find(">Mars 2002</FONT>"), std::string::npos);
}

TEST_F(CalendarLifecycleTest, PageEndDropsTheHostObjectsAndKeepsTheCollections) {
  TestCalendar calendar{TestCalendar::Unbound{}};
  IDispatch* response = calendar.page().response();
  const std::uint32_t unbound = references(response);
  calendar.start_page();
  EXPECT_GT(references(response), unbound);

  EXPECT_TRUE(call_method(calendar.object(), u"OnEndPage").is_empty());
  EXPECT_EQ(references(response), unbound);
  EXPECT_EQ(count_of(calendar.collection(u"SpecialDays").get()), 7);
  EXPECT_EQ(error_of([&] { calendar.show(); }).number(), CTL_E_OBJECTNOTSET);
}

TEST_F(CalendarLifecycleTest, PageEndOnAnUnboundObjectSucceeds) {
  TestCalendar calendar{TestCalendar::Unbound{}};
  EXPECT_TRUE(call_method(calendar.object(), u"OnEndPage").is_empty());
}

TEST_F(CalendarLifecycleTest, ReleaseLetsTheCollectionsGo) {
  auto calendar = std::make_unique<TestCalendar>();
  std::vector<ComPtr<IDispatch>> collections;
  for (const char16_t* name : kCollectionProperties) collections.push_back(calendar->collection(name));
  std::vector<std::uint32_t> held;
  for (auto& c : collections) held.push_back(references(c.get()));
  calendar.reset();
  for (std::size_t i = 0; i < collections.size(); ++i)
    EXPECT_EQ(references(collections[i].get()), held[i] - 1) << utf8(kCollectionProperties[i]);
}

TEST_F(CalendarLifecycleTest, DateInKeepsOnlyDates) {
  struct Case {
    const char* what;
    Variant value;
    const char* selected;  // the H2 value the page then writes
  };
  const Case cases[] = {
      {"a date value", date(2002, 3, 15), "3/15/2002"},
      {"date text, time kept", u"3/15/2002 10:30"_v, "3/15/2002 10:30:00 AM"},
      {"the 31st of February", u"2/31/2002"_v, "3/15/2002"},
      {"a number", Variant::r8(37330), "3/15/2002"},
      {"no date at all", u"soon"_v, "3/15/2002"},
      {"null", Variant::null(), "3/15/2002"},
  };
  for (const Case& c : cases) {
    TestCalendar calendar;
    calendar.set(u"DateIn", date(2002, 3, 15));
    calendar.set(u"DateIn", c.value);
    const auto selected = hidden_values(calendar.show(), "date_sel");
    ASSERT_EQ(selected.size(), 4u) << c.what;
    EXPECT_EQ(selected[0], c.selected) << c.what;
  }
}

TEST_F(CalendarLifecycleTest, LanguageSwitchesTheCaptionsAtOnce) {
  struct Case {
    std::vector<const char16_t*> languages;
    const char* first_weekday;
    const char* heading;
  };
  const Case cases[] = {
      {{u"FR"}, "Lun", "Mars 2002"},
      {{u"FR", u"EN"}, "Mon", "March 2002"},
      {{u"fr"}, "Mon", "March 2002"},
      {{u"FR", u"en"}, "Lun", "Mars 2002"},
      {{u"FR", u"DE"}, "Lun", "Mars 2002"},
      {{u"EN", u"FR", u"FR"}, "Lun", "Mars 2002"},
      {{u"FR", u"EN", u"EN"}, "Mon", "March 2002"},
      {{u"FR", u"DE", u"EN"}, "Mon", "March 2002"},
  };
  for (const Case& c : cases) {
    TestCalendar calendar;
    calendar.set(u"DateIn", date(2002, 3, 15));
    for (const char16_t* language : c.languages) calendar.set(u"Language", Variant::string(language));
    const std::string page = calendar.show();
    EXPECT_NE(page.find(std::string(">") + c.first_weekday + "</FONT></TD>"), std::string::npos) << c.heading;
    EXPECT_NE(page.find(std::string(">") + c.heading + "</FONT></TD>"), std::string::npos) << c.heading;
  }
}

// A page start makes a new caption table and loads the language set then; with no language it
// knows, the new table stays empty and every caption is empty until a language is assigned.
TEST_F(CalendarLifecycleTest, APageStartWithAnUnknownLanguageLeavesTheCaptionsEmptyUntilOneIsSet) {
  TestCalendar calendar;
  calendar.set(u"DateIn", date(2002, 3, 15));
  calendar.set(u"Language", u"FR"_v);
  calendar.set(u"Language", u"DE"_v);
  calendar.start_page();
  std::string page = calendar.show();
  EXPECT_NE(page.find("FACE=arial> 2002</FONT></TD>"), std::string::npos);
  EXPECT_EQ(page.find("Mars"), std::string::npos);
  EXPECT_NE(page.find("FACE=arial></FONT></TD>"), std::string::npos) << "weekday names are empty";

  calendar.set(u"Language", u"FR"_v);
  calendar.page().clear_written();
  page = calendar.show();
  EXPECT_NE(page.find(">Mars 2002</FONT></TD>"), std::string::npos);
  EXPECT_NE(page.find(">Lun</FONT></TD>"), std::string::npos);
}

TEST_F(CalendarLifecycleTest, CaptionsLoadThroughTheItemPropertyInBothLanguages) {
  TestCalendar calendar;
  KeyedCollection table(calendar.page().create_object(u"Scripting.Dictionary"));
  table.assign(u"B1"_v, u"Shut"_v);
  table.assign(u"EXTRA"_v, u"kept"_v);

  calendar::load_captions(table, u"FR");
  EXPECT_EQ(table.text(u"M2"_v), u"F\u00e9vrier");
  EXPECT_EQ(table.text(u"C1"_v), u"Confimez-vous votre s\u00e9lection ?");
  EXPECT_EQ(table.text(u"BCKYEAR"_v), u"Ann\u00e9e pr\u00e9c\u00e9dente");
  calendar::load_captions(table, u"EN");
  for (const auto& caption : calendar::kCaptions) EXPECT_EQ(table.text(Variant::string(caption.key)), caption.en);
  EXPECT_EQ(table.text(u"EXTRA"_v), u"kept");
  EXPECT_EQ(count_of(table.object()), 26);

  calendar::load_captions(table, u"Fr");
  EXPECT_EQ(table.text(u"B1"_v), u"Close");
}

}  // namespace
}  // namespace tavrelle::calendar_test
