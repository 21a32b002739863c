// DateTimeToSQL and GetSQLComp.
#include "date_tools_fixture.h"

namespace tavrelle::date {
namespace {

using testing_support::component_failure;
using testing_support::Failure;
using testing_support::failure_of;
using testing_support::make;
using testing_support::NelvoDateTest;

// The helpers take values and views and pass the component the addresses of local copies. clause
// is for calls that must succeed, refusal for those that must fail, and both go through compare.
class SqlDatesTest : public NelvoDateTest {
 protected:
  String literal(Variant value) {
    String result;
    EXPECT_EQ(date().DateTimeToSQL(&value, &result), S_OK);
    return result;
  }
  HResult compare(StringView field, StringView keyword, Variant first, Variant second, String& result) {
    String f(field), k(keyword);
    return date().GetSQLComp(&f, &k, &first, &second, &result);
  }
  // The default second date is the empty text, which the component treats as a date not given.
  // One-date operators can therefore be tested without naming it.
  String clause(StringView field, StringView keyword, Variant first, Variant second = u""_v) {
    String result;
    EXPECT_EQ(compare(field, keyword, std::move(first), std::move(second), result), S_OK);
    return result;
  }
  Failure refusal(StringView keyword, Variant first, Variant second = u""_v) {
    // The preset text shows that a refused call leaves its output alone.
    String result = u"untouched";
    Failure f = failure_of(compare(u"d", keyword, std::move(first), std::move(second), result));
    EXPECT_EQ(result, u"untouched");
    return f;
  }

  // Month, day, minute and second all have one digit, which separates the two spellings: the
  // padded literal gives 01/05 and 14:03:09, the comparison clause 1/5 and 14:3:9.
  const Variant jan5 = Variant::date(make(2002, 1, 5, 14, 3, 9));
  const Variant jan1 = Variant::date(make(2002, 1, 1));
  const Variant feb1 = Variant::date(make(2002, 2, 1));
};

TEST_F(SqlDatesTest, LiteralIsPaddedBetweenHashes) {
  EXPECT_EQ(literal(jan5), u"#01/05/2002 14:03:09#");
  EXPECT_EQ(literal(jan1), u"#01/01/2002 00:00:00#");
  // Text dates are converted first, so the literal has the same month-first form whatever the
  // order of the input.
  EXPECT_EQ(literal(u"2002-01-05 14:03:09"_v), u"#01/05/2002 14:03:09#");
}

TEST_F(SqlDatesTest, LiteralTakesTheLocaleSeparators) {
  const Locale german = Locale::from_posix("de_DE.UTF-8");
  ScopedLocale pinned(german);
  EXPECT_EQ(literal(jan5), u"#01.05.2002 14:03:09#");
  // The comparison clause keeps its fixed separators.
  EXPECT_EQ(clause(u"OrderDate", u"=", jan5), u"OrderDate='#1/5/2002 14:3:9#'");
}

TEST_F(SqlDatesTest, LiteralRefusesWhatIsNoDate) {
  Variant value = u"abc"_v;
  String result;
  EXPECT_EQ(failure_of(date().DateTimeToSQL(&value, &result)),
            component_failure(0x80040001, u"DateTimeToSQL", u"abc is not a valid date"));
}

TEST_F(SqlDatesTest, EveryOperatorWritesItsClause) {
  struct Case {
    StringView keyword;
    StringView expected;
  } cases[] = {
      {u"=", u"d='#1/1/2002 0:0:0#'"},
      {u"<", u"d<'#1/1/2002 0:0:0#'"},
      {u"<=", u"d<='#1/1/2002 0:0:0#'"},
      {u">", u"d>'#1/1/2002 0:0:0#'"},
      {u">=", u"d>='#1/1/2002 0:0:0#'"},
      {u"<>", u"d<>'#1/1/2002 0:0:0#'"},
      {u"><", u"d>'#1/1/2002 0:0:0#' AND d<'#2/1/2002 0:0:0#'"},
      {u">=<", u"d>='#1/1/2002 0:0:0#' AND d<'#2/1/2002 0:0:0#'"},
      {u"><=", u"d>'#1/1/2002 0:0:0#' AND d<='#2/1/2002 0:0:0#'"},
      {u">=<=", u"d>='#1/1/2002 0:0:0#' AND d<='#2/1/2002 0:0:0#'"},
  };
  // In a range keyword the first part binds the first date and the rest the second: ">=<" gives
  // d>= the first AND d< the second. The one-date operators receive feb1 as well and leave it out
  // of the clause.
  for (const Case& c : cases) EXPECT_EQ(clause(u"d", c.keyword, jan1, feb1), c.expected);
}

TEST_F(SqlDatesTest, ClauseWritesUnpaddedFieldsOfTheArgumentAsGiven) {
  EXPECT_EQ(clause(u"OrderDate", u"=", jan5), u"OrderDate='#1/5/2002 14:3:9#'");
  // The field is copied into the clause exactly as given, brackets and blanks included. A date
  // without a time still gets its midnight, written 0:0:0.
  EXPECT_EQ(clause(u"[Order Date]", u"<", u"2002-01-05"_v), u"[Order Date]<'#1/5/2002 0:0:0#'");
  EXPECT_EQ(clause(u"t.d", u"=", Variant::date(make(1999, 12, 31, 23, 59, 59))), u"t.d='#12/31/1999 23:59:59#'");
  // A second date is checked but otherwise ignored by a one-date operator.
  EXPECT_EQ(clause(u"d", u"=", jan1, feb1), u"d='#1/1/2002 0:0:0#'");
  // Missing from a script call means the empty text; an Empty variant counts as that too.
  EXPECT_EQ(clause(u"d", u"=", jan1, Variant()), u"d='#1/1/2002 0:0:0#'");
}

TEST_F(SqlDatesTest, RefusalsComeInTheOrderOfTheChecks) {
  // The rows pin the order of the checks: first date, second date, keyword, and last whether a
  // range has its second date. A wrong keyword is therefore reported just when both dates pass.
  // The number 5 is refused as a date, although it could be a serial.
  struct Case {
    StringView keyword;
    Variant first, second;
    StringView description;
  } cases[] = {
      {u"=", u"abc"_v, u"def"_v, u"abc is not a valid date"},
      {u"nonsense", u"abc"_v, jan1, u"abc is not a valid date"},
      {u"=", jan1, u"abc"_v, u"abc is not a valid date"},  // although "=" takes one date
      {u"nonsense", jan1, u"abc"_v, u"abc is not a valid date"},
      {u"=>", jan1, u""_v, u"=> is not a valid keyword"},
      {u" = ", jan1, u""_v, u" =  is not a valid keyword"},
      {u"", jan1, u""_v, u" is not a valid keyword"},
      {u"><=", jan1, u""_v, u"You must specify 2 dates when using ><="},
      {u"><", jan1, Variant(), u"You must specify 2 dates when using ><"},
      {u">=<", Variant::i4(5), feb1, u"5 is not a valid date"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(refusal(c.keyword, c.first, c.second), component_failure(0x80040001, u"GetSQLComp", c.description))
        << "case " << (&c - cases);
}

TEST_F(SqlDatesTest, NullSecondDateCountsAsMissing) {
  // Null passes the is-date check, so it is ignored by one-date operators; a range cannot use it.
  EXPECT_EQ(clause(u"d", u"=", jan1, Variant::null()), u"d='#1/1/2002 0:0:0#'");
  // For a range, Null ends in the same message as the empty text or an Empty variant, not in the
  // one for an invalid date.
  EXPECT_EQ(refusal(u">=<=", jan1, Variant::null()),
            component_failure(0x80040001, u"GetSQLComp", u"You must specify 2 dates when using >=<="));
}

TEST_F(SqlDatesTest, LeavesItsArgumentsAsTheyWere) {
  String field = u"d", keyword = u"><";
  Variant first = u"2002-01-01"_v, second = u"2002-02-01"_v;
  String result;
  ASSERT_EQ(date().GetSQLComp(&field, &keyword, &first, &second, &result), S_OK);
  EXPECT_EQ(field, u"d");
  EXPECT_EQ(keyword, u"><");
  // Dates given as text are still text afterwards: the conversion does not write back into the
  // caller's variants. The keyword is also left as it was, unlike the layout name of
  // DateTimeToGMT.
  EXPECT_EQ(first.as_string(), u"2002-01-01");
  EXPECT_EQ(second.as_string(), u"2002-02-01");
}

}  // namespace
}  // namespace tavrelle::date
