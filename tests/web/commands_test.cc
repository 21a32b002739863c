// The `render` and `serve` commands as the program runs them: output, errors and exit statuses.
#include "host/cli/web_commands.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "test_site.h"

namespace tavrelle::host {
namespace {

using testing_support::TestSite;

struct Captured {
  int status;
  std::string out;
  std::string err;
};

// Runs a command with standard output and error captured.
template <class Command>
Captured capture(Command command, const std::vector<std::string>& args) {
  std::ostringstream out, err;
  std::streambuf* old_out = std::cout.rdbuf(out.rdbuf());
  std::streambuf* old_err = std::cerr.rdbuf(err.rdbuf());
  const int status = command(args);
  std::cout.rdbuf(old_out);
  std::cerr.rdbuf(old_err);
  return {status, out.str(), err.str()};
}

Captured render(const std::vector<std::string>& args) { return capture(run_render, args); }
Captured serve(const std::vector<std::string>& args) { return capture(run_serve, args); }

TEST(RenderCommand, WritesTheBodyWithTheRequestTheOptionsGive) {
  TestSite site;
  const std::string page =
      site.write("pages/echo.asp",
                 "<%@ LANGUAGE=\"JScript\" %><%= Request.Form('a') %>|<%= Request.QueryString('q') %>|"
                 "<%= Request.ServerVariables('REQUEST_METHOD') %>|<%= Request.ServerVariables('QUERY_STRING') %>|"
                 "<%= Request.ServerVariables('SCRIPT_NAME') %>|<%= Request.ServerVariables('HTTP_USER_AGENT') %>|"
                 "<%= Server.MapPath('/') %>")
          .string();
  Captured r = render({"--form", "a=x y", "--query", "q=é&", "--server-var", "HTTP_USER_AGENT=MSIE 3.02", page});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "x y|é&|POST|q=%C3%A9%26|/echo.asp|MSIE 3.02|" + (site.root() / "pages").string());
  EXPECT_EQ(r.err, "");

  // With a root above the page, its path under the root is its script name; given variables win.
  r = render({"--root", site.root().string(), "--server-var", "REQUEST_METHOD=HEAD", page});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("|HEAD||/pages/echo.asp|"), std::string::npos) << r.out;
}

TEST(RenderCommand, AFailingPageKeepsWhatItWroteAndReportsTheErrorWithItsPlace) {
  TestSite site;
  const std::string page = site.write("f.asp", "<%@ LANGUAGE=\"JScript\" %>before\n<% Server.CreateObject('Tavrelle.NelvoDate').GetDayNameFromNumber(9); %>after").string();
  Captured r = render({page});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "before\n");
  EXPECT_EQ(r.err, "tavrelle: error 0x80040003 from GetDayNameFromNumber: index must be between [1-7] (/f.asp, line 2)\n");

  const std::string broken = site.write("b.asp", "<%@ LANGUAGE=\"JScript\" %><% if ( %>").string();
  r = render({broken});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("error 0x800A03EA from JScript compilation error"), std::string::npos) << r.err;

  const std::string open_block = site.write("o.asp", "\n<% x").string();
  r = render({open_block});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "tavrelle: error 0x80004005 from Page compiler: The block opened with <% has no closing %> (/o.asp, line 2)\n");
}

TEST(RenderCommand, AnErrorPageAnswersForAFailingPageAndTheFailureIsStillReported) {
  TestSite site;
  site.write("errors/500.asp",
             "<%@ LANGUAGE=\"JScript\" %><% var e = Server.GetLastError(); %>"
             "<%= Response.Status %>|<%= e.Number %>|<%= e.Category %>|<%= e.File %>|<%= e.Line %>|<%= e.Description %>|<%= e.Source %>");
  const std::string page = site.write("shop/cart.asp", "<% Response.Write \"lost\"\nErr.Raise 13 %>").string();
  Captured r = render({"--root", site.root().string(), "--error-page", "500=/errors/500.asp", page});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "500 Internal Server Error|-2146828275|VBScript runtime|/shop/cart.asp|2|Type mismatch|Err.Raise 13 %>");
  EXPECT_NE(r.err.find("(/shop/cart.asp, line 2)"), std::string::npos) << r.err;

  // Without the page, or when it fails too, the page's own output and report stay.
  for (const char* text : {"", "<% Err.Raise 5 %>"}) {
    if (*text) site.write("errors/500.asp", text);
    else std::filesystem::remove(site.root() / "errors/500.asp");
    r = render({"--root", site.root().string(), "--error-page=500=/errors/500.asp", page});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "lost") << text;
  }
}

TEST(RenderCommand, UsageErrorsExitTwoAndHelpExitsZero) {
  TestSite site;
  const std::string page = site.write("p.asp", "ok").string();
  struct Case {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{}, "render needs a PAGE"},
      {{"--form", "novalue", page}, "--form wants NAME=VALUE"},
      {{"--colour", page}, "unknown option --colour"},
      {{page, page}, "unexpected argument"},
      {{"--script-timeout", "soon", page}, "--script-timeout wants a number of seconds"},
      {{"--page-memory-limit", "0", page}, "--page-memory-limit wants a size in MiB"},
      {{"--page-memory-limit", "1.5", page}, "--page-memory-limit wants a size in MiB"},
      {{"--error-page", "404=/x.asp", page}, "--error-page wants 500=PATH"},
      {{"--error-page", "500=x.asp", page}, "--error-page wants 500=PATH"},
      {{"--root", (site.root() / "sub").string(), page}, "is not a folder"},
  };
  for (const Case& c : cases) {
    const Captured r = render(c.args);
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Try 'tavrelle render --help'"), std::string::npos) << r.err;
  }
  const Captured missing = render({(site.root() / "absent.asp").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read"), std::string::npos);

  const Captured help = render({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("Usage: tavrelle render [OPTIONS] PAGE")) << help.out;
}

TEST(ServeCommand, UsageErrorsExitTwoAndAMissingRootExitsOne) {
  for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"--listen", "8080"}, "--listen wants ADDR:PORT"},
           {{"--listen", "127.0.0.1:99999"}, "a port from 0 to 65535"},
           {{"--threads", "0"}, "--threads wants a positive whole number"},
           {{"--page-memory-limit", "2000000"}, "--page-memory-limit wants a size in MiB from 1 to 1048576"},
           {{"--max-header-bytes"}, "--max-header-bytes needs a value"},
           {{"extra"}, "unexpected argument extra"},
       }) {
    const Captured r = serve(args);
    EXPECT_EQ(r.status, 2) << message;
    EXPECT_NE(r.err.find(message), std::string::npos) << r.err;
  }
  const Captured missing = serve({"--root", "/nonexistent/tavrelle-site", "--listen", "127.0.0.1:0"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("is not a folder"), std::string::npos) << missing.err;
  const Captured help = serve({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--request-timeout SECONDS"), std::string::npos);
}

}  // namespace
}  // namespace tavrelle::host
