// The page compiler: the program it makes of a page, the lines it maps back, includes and the faults
// it refuses.
#include "host/pages/page_compiler.h"

#include <gtest/gtest.h>

#include "test_site.h"

namespace tavrelle::pages {
namespace {

namespace fs = std::filesystem;
using testing_support::TestSite;

struct PageCompilerTest : ::testing::Test {
  TestSite site;

  CompiledPage compile(const std::string& relative, std::string_view text) {
    const fs::path file = site.write(relative, text);
    return compile_page({site.root(), file, "/" + relative}, testing_support::page_languages());
  }
};

TEST_F(PageCompilerTest, TextCodeAndExpressionsBecomeOneProgramLineForLine) {
  const CompiledPage page = compile("a.asp",
                                    "<%@ LANGUAGE=\"JScript\" %>\r\n"
                                    "<p><% var x = 1 %><%= x + 1; %></p>\r\n"
                                    "<% if (x) %>yes<% else %>no");
  EXPECT_EQ(page.script,
            "__tavrelle_write(0);\n"
            " var x = 1 \n__tavrelle_echo( x + 1);__tavrelle_write(1);\n"
            " if (x) \n__tavrelle_write(2); else \n__tavrelle_write(3);");
  EXPECT_EQ(page.literals, (std::vector<String>{u"\r\n<p>", u"</p>\r\n", u"yes", u"no"}));
  // Program lines 2 and 3 both come from page line 2, 4 to 6 from page line 3.
  for (int line : {2, 3}) EXPECT_EQ(page.origin(line).line, 2) << line;
  for (int line : {4, 5, 6}) EXPECT_EQ(page.origin(line).line, 3) << line;
  EXPECT_EQ(page.origin(1).file, "/a.asp");
}

TEST_F(PageCompilerTest, TextIsKeptAsUnicodeAndAByteOrderMarkIsDropped) {
  const CompiledPage page = compile("u.asp", "\xEF\xBB\xBF" "Ao\xC3\xBBt \xE2\x82\xAC");
  ASSERT_EQ(page.literals.size(), 1u);
  EXPECT_EQ(page.literals[0], u"Août €");
}

TEST_F(PageCompilerTest, CodeLinesKeepTheirPageLines) {
  const CompiledPage page = compile("l.asp", "one\ntwo\n<%\nvar a = 1;\n\nboom();\n%>\n");
  const std::size_t at = page.script.find("boom");
  ASSERT_NE(at, std::string::npos);
  const int program_line = 1 + static_cast<int>(std::count(page.script.begin(), page.script.begin() + at, '\n'));
  EXPECT_EQ(page.origin(program_line).line, 6);
}

TEST_F(PageCompilerTest, IncludesInEveryFormAreReadRelativeToTheirPlace) {
  site.write("inc/header.inc", "[header <!-- #include file=\"parts/logo.inc\" -->]");
  site.write("inc/parts/logo.inc", "logo");
  site.write("shared/footer.inc", "footer");
  site.write("pages/sibling.inc", "sibling");
  const CompiledPage page = compile("pages/p.asp",
                                    "<!-- #include virtual=\"/inc/header.inc\" -->\n"
                                    "<!--#INCLUDE FILE='../shared/footer.inc'-->\n"
                                    "<!-- #include virtual=\"sibling.inc\" -->\n"
                                    "<!-- an ordinary comment -->");
  String text;
  for (const String& l : page.literals) text += l;
  EXPECT_EQ(text, u"[header logo]\nfooter\nsibling\n<!-- an ordinary comment -->");
  EXPECT_EQ(page.files,
            (std::vector<std::string>{"/pages/p.asp", "/inc/header.inc", "/inc/parts/logo.inc", "/shared/footer.inc",
                                      "/pages/sibling.inc"}));
  EXPECT_EQ(page.sources.size(), 5u);
}

TEST_F(PageCompilerTest, CodeOfAnIncludeMapsToTheIncludeAndTheRestToThePage) {
  site.write("lib.inc", "// helpers\n<% function twice(x) {\n  return bad(x);\n} %>");
  const CompiledPage page = compile("m.asp", "<html>\n<!-- #include file=\"lib.inc\" -->\n<% after(); %>");
  auto line_of = [&](std::string_view needle) {
    const std::size_t at = page.script.find(needle);
    EXPECT_NE(at, std::string::npos) << needle;
    return 1 + static_cast<int>(std::count(page.script.begin(), page.script.begin() + at, '\n'));
  };
  const SourcePosition in_include = page.origin(line_of("bad("));
  EXPECT_EQ(in_include.file, "/lib.inc");
  EXPECT_EQ(in_include.line, 3);
  const SourcePosition after = page.origin(line_of("after("));
  EXPECT_EQ(after.file, "/m.asp");
  EXPECT_EQ(after.line, 3);
}

struct Refusal {
  const char* name;
  const char* page;
  const char* message_part;
  int line;
};

TEST_F(PageCompilerTest, FaultsAreRefusedWithTheirPlace) {
  site.write("../outside.inc", "secret");
  site.write("self.inc", "<!-- #include file=\"self.inc\" -->");
  std::error_code ec;
  fs::create_symlink(site.root().parent_path() / "outside.inc", site.root() / "link.inc", ec);
  ASSERT_FALSE(ec);
  const Refusal cases[] = {
      {"unterminated block", "a\n<% var x = 1;\n", "has no closing %>", 2},
      {"directive after code", "<% x() %>\n<%@ LANGUAGE=\"JScript\" %>", "may only open the page", 2},
      {"other language", "<%@ LANGUAGE=\"PerlScript\" %>", "PerlScript is not supported", 1},
      {"unknown attribute", "<%@ LANGUAGE=JScript COLOUR=red %>", "unknown attribute COLOUR", 1},
      {"session state neither true nor false", "<%@ ENABLESESSIONSTATE=No %>", "must be True or False", 1},
      {"empty expression", "\n\n<%= %>", "holds no expression", 3},
      {"missing include", "<!-- #include file=\"nothing.inc\" -->", "nothing.inc was not found", 1},
      {"include above the root", "\n<!-- #include file=\"../outside.inc\" -->", "outside the site root", 2},
      {"include through a link", "<!-- #include file=\"link.inc\" -->", "outside the site root", 1},
      {"include of itself", "<!-- #include file=\"self.inc\" -->", "includes itself", 1},
      {"malformed include", "<!-- #include page=\"x.inc\" -->", "Malformed include directive", 1},
  };
  for (const Refusal& c : cases) {
    try {
      compile("bad.asp", c.page);
      ADD_FAILURE() << c.name << ": compiled";
    } catch (const PageSyntaxError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos) << c.name << ": " << e.what();
      EXPECT_EQ(e.where().line, c.line) << c.name;
    }
  }
}

// A browser script tag is page text, but a code block inside the tag is still code.
TEST_F(PageCompilerTest, CodeInsideABrowserScriptTagIsCode) {
  const CompiledPage page = compile("s.asp", "<%@ LANGUAGE=\"JScript\" %><script src=\"<%= \"a.js\" %>\"></script>");
  ASSERT_EQ(page.literals.size(), 2u);
  EXPECT_EQ(page.literals[0], u"<script src=\"");
  EXPECT_EQ(page.literals[1], u"\"></script>");
}

// A page may nest sixteen includes, one inside the other; the seventeenth is refused at its place.
TEST_F(PageCompilerTest, IncludesNestSixteenDeep) {
  auto chain = [&](const std::string& prefix, int depth) {
    for (int i = 1; i <= depth; ++i) {
      const std::string inner = i < depth ? "<!-- #include file=\"" + prefix + std::to_string(i + 1) + ".inc\" -->" : "end";
      site.write(prefix + std::to_string(i) + ".inc", "\n" + inner);
    }
    return "<!-- #include file=\"" + prefix + "1.inc\" -->";
  };
  const CompiledPage deep = compile("deep.asp", chain("ok", 16));
  EXPECT_EQ(deep.files.size(), 17u);
  ASSERT_FALSE(deep.literals.empty());
  EXPECT_EQ(deep.literals.back(), u"\nend");
  try {
    compile("deeper.asp", chain("no", 17));
    ADD_FAILURE() << "seventeen nested includes compiled";
  } catch (const PageSyntaxError& e) {
    EXPECT_NE(std::string(e.what()).find("nest deeper than 16"), std::string::npos) << e.what();
    EXPECT_EQ(e.where().file, "/no16.inc");
    EXPECT_EQ(e.where().line, 2);
  }
}

TEST_F(PageCompilerTest, TheDirectiveAcceptsTheJScriptNamesAndTheHarmlessAttributes) {
  for (const char* page : {"<%@ LANGUAGE=\"JScript\" %>", "<%@ language='javascript' CODEPAGE=65001 %>",
                           "<%@LANGUAGE=JScript LCID=1036 ENABLESESSIONSTATE=False%>"})
    EXPECT_NO_THROW(compile("ok.asp", page)) << page;
}

TEST_F(PageCompilerTest, TheDirectiveSaysWhetherThePageHasASession) {
  struct Row {
    const char* page;
    bool session_state;
  };
  const Row rows[] = {
      {"no directive", true},
      {"<%@ LANGUAGE=\"JScript\" %>", true},
      {"<%@ LANGUAGE=\"JScript\" ENABLESESSIONSTATE=False %>", false},
      {"<%@ enablesessionstate=\"false\" language=vbscript %>", false},
      {"<%@ EnableSessionState='FALSE'%>", false},
      {"<%@ ENABLESESSIONSTATE=True LANGUAGE=JScript %>", true},
  };
  for (const Row& row : rows) EXPECT_EQ(compile("p.asp", row.page).session_state, row.session_state) << row.page;
}

}  // namespace
}  // namespace tavrelle::pages
