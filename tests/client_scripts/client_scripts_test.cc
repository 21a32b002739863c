// GenJsCheckDate and GenJsStrToStrDate as the page host sees them: the shape of what they write,
// write by write, and how they fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

#include "date/nelvo_date.h"
#include "host/objects/in_memory_page.h"
#include "platform/automation/late_bound.h"
#include "recording_page.h"

namespace tavrelle::date {
namespace {

using component::_NelvoDate;

using test_support::RecordingPage;
using test_support::RecordingResponse;

using Generator = HResult (_NelvoDate::*)();

// One line of output: the writes that make it, the last one ending in CR LF.
using Line = std::vector<String>;

struct WrittenFunction {
  std::string name;
  std::size_t writes = 0;
  std::size_t characters = 0;
  std::vector<Line> lines;
};

// Splits what was written into its functions, each starting at a line "function <name>(".
std::vector<WrittenFunction> functions_in(const std::vector<String>& writes) {
  std::vector<WrittenFunction> functions;
  bool line_start = true;
  for (const String& w : writes) {
    if (line_start && w.starts_with(u"function ")) {
      WrittenFunction f;
      f.name = utf8(w.substr(9, w.find(u'(') - 9));
      functions.push_back(std::move(f));
    }
    if (functions.empty()) {
      ADD_FAILURE() << "text before the first function: " << utf8(w);
      return functions;
    }
    WrittenFunction& f = functions.back();
    if (line_start) f.lines.emplace_back();
    f.lines.back().push_back(w);
    ++f.writes;
    f.characters += w.size();
    line_start = w.ends_with(u"\r\n");
  }
  EXPECT_TRUE(line_start) << "the text does not end with a complete line";
  return functions;
}

struct FunctionShape {
  std::string name;
  std::size_t writes;
  std::size_t lines;
  std::size_t characters;
  friend bool operator==(const FunctionShape&, const FunctionShape&) = default;
  friend std::ostream& operator<<(std::ostream& os, const FunctionShape& s) {
    return os << s.name << ": " << s.writes << " writes, " << s.lines << " lines, " << s.characters << " characters";
  }
};

std::vector<FunctionShape> shapes_of(const std::vector<String>& writes) {
  std::vector<FunctionShape> shapes;
  for (const WrittenFunction& f : functions_in(writes)) shapes.push_back({f.name, f.writes, f.lines.size(), f.characters});
  return shapes;
}

class ClientScriptsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(date_->OnStartPage(page_.scripting_context()), S_OK); }

  const std::vector<String>& writes() { return page_.response().writes; }

  // Declared before the object, so that the object and its references go first.
  RecordingPage page_;
  ComPtr<_NelvoDate> date_ = ComPtr<_NelvoDate>::adopt(NelvoDate::create());
};

std::string read_golden(const char* file) {
  std::ifstream in(std::string(CLIENT_SCRIPTS_GOLDEN_DIR) + "/" + file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// The text each generator writes, byte for byte; the first line that differs is reported.
TEST_F(ClientScriptsTest, EachGeneratorWritesItsGoldenText) {
  const struct {
    const char* file;
    Generator generate;
  } cases[] = {{"check_date.js", &_NelvoDate::GenJsCheckDate}, {"str_to_str_date.js", &_NelvoDate::GenJsStrToStrDate}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    RecordingPage page;
    ComPtr<_NelvoDate> date = ComPtr<_NelvoDate>::adopt(NelvoDate::create());
    ASSERT_EQ(date->OnStartPage(page.scripting_context()), S_OK);
    ASSERT_EQ((date.get()->*c.generate)(), S_OK);
    const std::string got = utf8(page.response().written());
    const std::string want = read_golden(c.file);
    ASSERT_FALSE(want.empty()) << "missing golden file";
    std::istringstream got_lines(got), want_lines(want);
    std::string g, w;
    for (int line = 1; std::getline(want_lines, w); ++line) {
      ASSERT_TRUE(static_cast<bool>(std::getline(got_lines, g))) << "the text ends before line " << line;
      ASSERT_EQ(g, w) << "line " << line;
    }
    EXPECT_EQ(got, want);
    date->OnEndPage();
  }
}

TEST_F(ClientScriptsTest, CheckDateWritesItsFiveFunctionsPieceByPiece) {
  ASSERT_EQ(date_->GenJsCheckDate(), S_OK);

  EXPECT_EQ(shapes_of(writes()), (std::vector<FunctionShape>{
                                     {"jsStringReplacejsCheckDate", 10, 10, 395},
                                     {"jsTestCeiljsCheckDateFormat", 7, 7, 135},
                                     {"jsStringReplacejsCheckDateFormat", 10, 10, 401},
                                     {"jsCheckDateFormat", 101, 78, 3686},
                                     {"jsCheckDate", 14, 14, 692},
                                 }));
  EXPECT_EQ(writes().size(), 142u);
  EXPECT_EQ(page_.response().written().size(), 5309u);
}

TEST_F(ClientScriptsTest, StrToStrDateWritesItsTwoFunctionsPieceByPiece) {
  ASSERT_EQ(date_->GenJsStrToStrDate(), S_OK);

  EXPECT_EQ(shapes_of(writes()), (std::vector<FunctionShape>{
                                     {"jsStringReplacejsStrToStrDate", 10, 10, 398},
                                     {"jsStrToStrDate", 37, 37, 1474},
                                 }));
  EXPECT_EQ(writes().size(), 47u);
  EXPECT_EQ(page_.response().written().size(), 1872u);
}

TEST_F(ClientScriptsTest, EveryWriteIsPrintableAsciiAndOnlyEndsALineAtItsEnd) {
  ASSERT_EQ(date_->GenJsCheckDate(), S_OK);
  ASSERT_EQ(date_->GenJsStrToStrDate(), S_OK);

  std::size_t lines = 0;
  for (const String& w : writes()) {
    StringView text = w;
    if (text.ends_with(u"\r\n")) {
      text.remove_suffix(2);
      ++lines;
    }
    EXPECT_FALSE(w.empty()) << "an empty write";
    EXPECT_TRUE(std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x20 && c <= 0x7E; }))
        << "not printable ASCII, or a line end inside a piece: " << utf8(w);
  }
  EXPECT_EQ(lines, 119u + 47u);
}

// Lines that are easy to get wrong: pieces that run on into one line keep their own blanks, and
// the first line of a support function is a single write.
TEST_F(ClientScriptsTest, PiecesOfALineAreWrittenApartAndRunTogether) {
  ASSERT_EQ(date_->GenJsCheckDate(), S_OK);
  std::vector<WrittenFunction> functions = functions_in(writes());
  ASSERT_EQ(functions.size(), 5u);
  const WrittenFunction& replace = functions[0];
  const WrittenFunction& ceil = functions[1];
  const WrittenFunction& check_format = functions[3];
  const WrittenFunction& check = functions[4];

  struct Case {
    const WrittenFunction& function;
    std::size_t line;  // 1-based within the function
    Line pieces;
  };
  const Case cases[] = {
      {replace, 1, {u"function jsStringReplacejsCheckDate(strOriginal , strFind, strReplace)  {\r\n"}},
      {ceil, 1, {u"function jsTestCeiljsCheckDateFormat(Nbre)  {\r\n"}},
      {ceil, 3, {u"    return true; \r\n"}},
      {check_format, 9,
       {u"  bTest = false;",
        u"  if ((strFormat=='dd.mm.yyyy') || (strFormat=='dd.mm.yy') || (strFormat=='mm.dd.yyyy') || "
        u"(strFormat=='mm.dd.yy') || (strFormat=='d.m.yyyy') || (strFormat=='d.m.yy') || (strFormat=='m.d.yyyy') || "
        u"(strFormat=='m.d.yy'))\r\n"}},
      {check_format, 10,
       {u"  {", u"    bTest = true;", u"    strDate = jsStringReplacejsCheckDateFormat(strDate, '.', '/');\r\n"}},
      {check_format, 18, {u"  }", u" p1 = strDate.indexOf('/');\r\n"}},
      {check_format, 46, {u"  }\r\n"}},
      {check_format, 65, {u"   if (M==02) {1\r\n"}},
      {check_format, 78, {u"}\r\n"}},
      {check, 13, {u"  };\r\n"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function.name + " line " + std::to_string(c.line));
    ASSERT_LE(c.line, c.function.lines.size());
    EXPECT_EQ(c.function.lines[c.line - 1], c.pieces);
  }
}

TEST_F(ClientScriptsTest, EachCallWritesTheWholeTextAgain) {
  for (Generator generate : {&_NelvoDate::GenJsCheckDate, &_NelvoDate::GenJsStrToStrDate}) {
    page_.response().writes.clear();
    ASSERT_EQ((date_.get()->*generate)(), S_OK);
    String once = page_.response().written();
    std::size_t writes_once = writes().size();
    ASSERT_EQ((date_.get()->*generate)(), S_OK);
    EXPECT_EQ(writes().size(), 2 * writes_once);
    EXPECT_EQ(page_.response().written(), once + once);
  }
}

TEST_F(ClientScriptsTest, BothScriptsInOnePageDefineSevenDistinctFunctions) {
  ASSERT_EQ(date_->GenJsCheckDate(), S_OK);
  ASSERT_EQ(date_->GenJsStrToStrDate(), S_OK);

  std::set<std::string> names;
  for (const WrittenFunction& f : functions_in(writes())) names.insert(f.name);
  EXPECT_EQ(names, (std::set<std::string>{"jsStringReplacejsCheckDate", "jsTestCeiljsCheckDateFormat",
                                          "jsStringReplacejsCheckDateFormat", "jsCheckDateFormat", "jsCheckDate",
                                          "jsStringReplacejsStrToStrDate", "jsStrToStrDate"}));
}

TEST_F(ClientScriptsTest, WriteIsLookedUpOncePerCall) {
  ASSERT_EQ(date_->GenJsCheckDate(), S_OK);
  EXPECT_EQ(page_.response().write_lookups, 1);
  ASSERT_EQ(date_->GenJsStrToStrDate(), S_OK);
  EXPECT_EQ(page_.response().write_lookups, 2);
}

TEST_F(ClientScriptsTest, CalledByNameTheyWriteWhatTheDualInterfaceWrites) {
  for (Generator generate : {&_NelvoDate::GenJsCheckDate, &_NelvoDate::GenJsStrToStrDate}) {
    page_.response().writes.clear();
    ASSERT_EQ((date_.get()->*generate)(), S_OK);
    String direct = page_.response().written();

    page_.response().writes.clear();
    StringView name = generate == &_NelvoDate::GenJsCheckDate ? u"GenJsCheckDate" : u"GenJsStrToStrDate";
    Variant result = call_method(date_.get(), name);
    EXPECT_TRUE(result.is_empty());
    EXPECT_EQ(page_.response().written(), direct);
  }
}

// A write that fails ends the call with the response's own error; the pieces before it stay.
TEST_F(ClientScriptsTest, AFailingWriteStopsTheCallAndKeepsWhatWasWritten) {
  for (Generator generate : {&_NelvoDate::GenJsCheckDate, &_NelvoDate::GenJsStrToStrDate}) {
    for (std::size_t fail_at : {std::size_t{0}, std::size_t{1}, std::size_t{30}}) {
      SCOPED_TRACE(fail_at);
      page_.response().writes.clear();
      page_.response().fail_at = fail_at;
      EXPECT_EQ((date_.get()->*generate)(), RecordingResponse::kWriteFailure);
      EXPECT_EQ(writes().size(), fail_at);
      std::optional<ErrorInfo> info = take_error_info();
      ASSERT_TRUE(info);
      EXPECT_EQ(info->source, u"Response object");
      EXPECT_EQ(info->description, u"The page output is closed");
    }
  }
}

// The page host's own response receives the same writes.
TEST_F(ClientScriptsTest, ThePageHostsResponseReceivesTheSameText) {
  ASSERT_EQ(date_->GenJsCheckDate(), S_OK);
  ASSERT_EQ(date_->GenJsStrToStrDate(), S_OK);

  host::InMemoryPage page;
  ComPtr<_NelvoDate> date = ComPtr<_NelvoDate>::adopt(NelvoDate::create());
  ASSERT_EQ(date->OnStartPage(page.scripting_context()), S_OK);
  ASSERT_EQ(date->GenJsCheckDate(), S_OK);
  ASSERT_EQ(date->GenJsStrToStrDate(), S_OK);
  EXPECT_EQ(page.write_count(), 142u + 47u);
  EXPECT_EQ(page.written().size(), 5309u + 1872u);
  EXPECT_EQ(page.written(), page_.response().written());
  ASSERT_EQ(date->OnEndPage(), S_OK);
}

struct UnboundCase {
  const char* what;
  bool bind_then_end;
};

TEST(ClientScriptsUnbound, FailWithObjectNotSetBeforeWritingAnything) {
  for (UnboundCase c : {UnboundCase{"never bound", false}, UnboundCase{"after OnEndPage", true}}) {
    SCOPED_TRACE(c.what);
    RecordingPage page;
    ComPtr<_NelvoDate> date = ComPtr<_NelvoDate>::adopt(NelvoDate::create());
    if (c.bind_then_end) {
      ASSERT_EQ(date->OnStartPage(page.scripting_context()), S_OK);
      ASSERT_EQ(date->OnEndPage(), S_OK);
    }
    for (const char16_t* name : {u"GenJsCheckDate", u"GenJsStrToStrDate"}) {
      SCOPED_TRACE(utf8(name));
      Generator generate = StringView(name) == u"GenJsCheckDate" ? &_NelvoDate::GenJsCheckDate
                                                                 : &_NelvoDate::GenJsStrToStrDate;
      // The dual interface returns the number itself...
      EXPECT_EQ((date.get()->*generate)(), CTL_E_OBJECTNOTSET);
      std::optional<ErrorInfo> info = take_error_info();
      ASSERT_TRUE(info);
      EXPECT_EQ(info->description, standard_description(CTL_E_OBJECTNOTSET));

      // ...and Invoke reports it as an exception.
      DispId id = dispid_of(date.get(), name);
      Variant result;
      ExceptionInfo excep;
      EXPECT_EQ(date->Invoke(id, kMethod, {}, &result, &excep, nullptr), DISP_E_EXCEPTION);
      EXPECT_EQ(excep.scode, CTL_E_OBJECTNOTSET);
      EXPECT_EQ(excep.description, standard_description(CTL_E_OBJECTNOTSET));
    }
    EXPECT_TRUE(page.response().writes.empty());
    EXPECT_EQ(page.response().write_lookups, 0);
  }
}

}  // namespace
}  // namespace tavrelle::date
