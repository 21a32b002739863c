// The tavrelle program run as a user runs it: exit status, standard output and standard error.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/automation/registry.h"

extern char** environ;

namespace tavrelle::host::cli {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::ordered_json;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
  Json json() const { return Json::parse(out); }
};

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A temporary folder holding the registry file (TAVRELLE_REGISTRY) and the captured output.
class ProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tavrelle-cli-XXXXXX";
    dir_ = mkdtemp(pattern);
    registry_ = dir_ / "registry.reg";
    setenv("TAVRELLE_REGISTRY", registry_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("TAVRELLE_REGISTRY");
    fs::remove_all(dir_);
  }

  Outcome tavrelle(const std::vector<std::string>& args) {
    std::vector<std::string> argv_text{TAVRELLE_PROGRAM};
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : argv_text) argv.push_back(a.data());
    argv.push_back(nullptr);
    const fs::path out = dir_ / "out", err = dir_ / "err";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    Outcome r;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
      int wstatus = 0;
      waitpid(pid, &wstatus, 0);
      r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    r.out = read_file(out);
    r.err = read_file(err);
    return r;
  }

  void register_echo() {
    Outcome r = tavrelle({"register", ECHO_COMPONENT_PATH});
    ASSERT_EQ(r.status, 0) << r.err;
  }

  fs::path dir_;
  fs::path registry_;
};

TEST_F(ProgramTest, VersionOfAFreshBuildNeedsNoRegistration) {
  Outcome json = tavrelle({"call", "--json", "Tavrelle.NelvoDate", "Version"});
  EXPECT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.out, "{\"result\":{\"type\":\"str\",\"value\":\"TAVRELLE V3.0\"},\"byref\":[],\"written\":\"\"}\n");
  Outcome plain = tavrelle({"call", "Tavrelle.NelvoDate", "Version"});
  EXPECT_EQ(plain.status, 0);
  EXPECT_EQ(plain.out, "TAVRELLE V3.0\n");
  EXPECT_EQ(plain.err, "");
}

TEST_F(ProgramTest, RegisterAndUnregisterLeaveTheRegistryAsBefore) {
  Registry(registry_.string()).update([](RegistryData& d) { d.set("HKEY_CLASSES_ROOT\\Other.Thing\\CLSID", "@", "{x}"); });
  const std::string before = read_file(registry_);

  Outcome reg = tavrelle({"register", TAVRELLE_COMPONENT_PATH});
  ASSERT_EQ(reg.status, 0) << reg.err;
  EXPECT_NE(reg.out.find("Registered " + fs::canonical(TAVRELLE_COMPONENT_PATH).string()), std::string::npos) << reg.out;
  const RegistryData data = Registry(registry_.string()).read();
  const std::optional<std::string> clsid = data.get("HKEY_CLASSES_ROOT\\Tavrelle.NelvoCalendar\\CLSID");
  ASSERT_TRUE(clsid);
  EXPECT_EQ(data.get("HKEY_CLASSES_ROOT\\CLSID\\" + *clsid + "\\InprocServer32"),
            fs::canonical(TAVRELLE_COMPONENT_PATH).string());
  EXPECT_EQ(data.get("HKEY_CLASSES_ROOT\\CLSID\\" + *clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
  Outcome call = tavrelle({"call", "--json", "Tavrelle.NelvoDate", "Version"});
  EXPECT_EQ(call.json()["result"]["value"], "TAVRELLE V3.0");

  Outcome unreg = tavrelle({"unregister", TAVRELLE_COMPONENT_PATH});
  ASSERT_EQ(unreg.status, 0) << unreg.err;
  EXPECT_EQ(unreg.out.rfind("Unregistered ", 0), 0u);
  EXPECT_EQ(read_file(registry_), before);
}

TEST_F(ProgramTest, ArgumentsArePassedByReferenceAndShownAfterTheCall) {
  register_echo();
  Json doubled = tavrelle({"call", "--json", "CliProbe.Echo", "Double", "i2:21"}).json();
  EXPECT_EQ(doubled, Json::parse(R"({"result":{"type":"empty","value":null},
                                     "byref":[{"type":"i2","value":42}],"written":"[end]"})"));
  // A text that reads as a number is coerced to the declared integer16 and written back as one.
  EXPECT_EQ(tavrelle({"call", "--json", "CliProbe.Echo", "Double", "str:5"}).json()["byref"][0],
            Json::parse(R"({"type":"i2","value":10})"));

  const std::pair<const char*, const char*> forms[] = {
      {"date:2002-03-05T10:20:30", R"({"type":"date","value":"2002-03-05T10:20:30"})"},
      {"date:2002-03-05", R"({"type":"date","value":"2002-03-05T00:00:00"})"},
      {"bool:false", R"({"type":"bool","value":false})"},
      {"r8:0.5", R"({"type":"r8","value":0.5})"},
      {"i4:-9", R"({"type":"i4","value":-9})"},
      {"null", R"({"type":"null","value":null})"},
      {"empty", R"({"type":"empty","value":null})"},
      {"3/1/2002", R"({"type":"str","value":"3/1/2002"})"},
  };
  for (const auto& [arg, want] : forms) {
    SCOPED_TRACE(arg);
    Outcome r = tavrelle({"call", "--json", "CliProbe.Echo", "Echo", arg});
    ASSERT_EQ(r.status, 0) << r.err;
    Json j = r.json();
    EXPECT_EQ(j["result"], Json::parse(want));
    EXPECT_EQ(j["byref"], Json::array({Json::parse(want)}));
  }
}

TEST_F(ProgramTest, JsonKeepsNonAsciiAsUtf8AndEscapesControlCharacters) {
  register_echo();
  Outcome r = tavrelle({"call", "--json", "CliProbe.Echo", "Echo", "str:caf\xC3\xA9 \"q\"\x01\t"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("\"value\":\"caf\xC3\xA9 \\\"q\\\"\\u0001\\t\""), std::string::npos) << r.out;
  EXPECT_EQ(r.json()["result"]["value"], "caf\xC3\xA9 \"q\"\x01\t");
}

TEST_F(ProgramTest, PropertiesAndRequestValuesReachTheObject) {
  register_echo();
  // Options may follow PROGID and MEMBER.
  Outcome label = tavrelle({"call", "CliProbe.Echo", "Label", "--set", "Label=str:hello", "--json"});
  EXPECT_EQ(label.json()["result"]["value"], "hello");

  const std::vector<std::string> request{"--form",       "Date_jour=3/1/2002", "--query",       "date_jour=1/1/1999",
                                         "--query",      "lang=FR",            "--server-var",  "HTTP_USER_AGENT=MSIE 3",
                                         "--form=note=a=b"};
  auto read = [&](const char* member, const char* name) {
    std::vector<std::string> args{"call", "--json"};
    args.insert(args.end(), request.begin(), request.end());
    args.insert(args.end(), {"CliProbe.Echo", member, name});
    Outcome r = tavrelle(args);
    EXPECT_EQ(r.status, 0) << r.err;
    return r.json()["result"]["value"].get<std::string>();
  };
  EXPECT_EQ(read("Field", "date_jour"), "1/1/1999");  // the query string before the form
  EXPECT_EQ(read("Field", "LANG"), "FR");
  EXPECT_EQ(read("Field", "note"), "a=b");
  {  // a field the request does not hold is Empty
    std::vector<std::string> args{"call", "--json"};
    args.insert(args.end(), request.begin(), request.end());
    args.insert(args.end(), {"CliProbe.Echo", "Field", "absent"});
    EXPECT_TRUE(tavrelle(args).json()["result"]["value"].is_null());
  }
  EXPECT_EQ(read("ServerVariable", "HTTP_USER_AGENT"), "MSIE 3");
  EXPECT_EQ(read("ServerVariable", "REQUEST_METHOD"), "POST");
  EXPECT_EQ(read("ServerVariable", "QUERY_STRING"), "date_jour=1%2F1%2F1999&lang=FR");
}

TEST_F(ProgramTest, ARaisedErrorIsReportedWithWhatWasWrittenAndExitsOne) {
  register_echo();
  Outcome json = tavrelle({"call", "--json", "CliProbe.Echo", "Fail", "str:abc"});
  EXPECT_EQ(json.status, 1);
  EXPECT_EQ(json.json(), Json::parse(R"({"error":{"number":"0x80040001","source":"Fail",
                                         "description":"abc is not a valid date"},
                                         "byref":[{"type":"str","value":"abc"}],"written":"partial[end]"})"));
  Outcome plain = tavrelle({"call", "CliProbe.Echo", "Fail", "abc"});
  EXPECT_EQ(plain.status, 1);
  EXPECT_EQ(plain.out, "partial[end]");
  EXPECT_EQ(plain.err, "tavrelle: error 0x80040001 from Fail: abc is not a valid date\n");

  Outcome unknown = tavrelle({"call", "--json", "Nowhere.Thing", "Version"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.json()["error"]["number"], "0x80040154");
  Outcome member = tavrelle({"call", "--json", "CliProbe.Echo", "Nothing"});
  EXPECT_EQ(member.status, 1);
  EXPECT_EQ(member.json()["error"]["number"], "0x80020006");
  EXPECT_EQ(member.json()["written"], "[end]");
}

TEST_F(ProgramTest, UsageErrorsExitTwoWithAShortMessage) {
  const std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"call"},
      {"call", "Tavrelle.NelvoDate"},
      {"call", "--bogus", "Tavrelle.NelvoDate", "Version"},
      {"call", "--form", "novalue", "Tavrelle.NelvoDate", "Version"},
      {"call", "--set", "=str:x", "Tavrelle.NelvoDate", "Version"},
      {"call", "Tavrelle.NelvoDate", "Version", "--query"},
      {"call", "Tavrelle.NelvoDate", "GetDayNameFromNumber", "i2:99999"},
      {"call", "Tavrelle.NelvoDate", "FormatDateTime", "date:2002-02-30", "dddd"},
      {"register"},
      {"register", "a.so", "b.so"},
      {"typelib"},
  };
  for (const auto& args : cases) {
    std::string line;
    for (const auto& a : args) line += a + " ";
    SCOPED_TRACE(line);
    Outcome r = tavrelle(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // The hint names the command's own help.
    const bool known = !args.empty() && args[0] != "frobnicate";
    const std::string hint = known ? "Try 'tavrelle " + args[0] + " --help'" : "Try 'tavrelle --help'";
    EXPECT_NE(r.err.find(hint), std::string::npos) << r.err;
  }
}

TEST_F(ProgramTest, CallErrorsNameTheMemberAndTheArgumentsItTakes) {
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"call", "Tavrelle.NelvoDate", "Versoin"}, "Object doesn't support this property or method: 'Versoin'"},
      {{"call", "--set", "Langauge=FR", "Tavrelle.NelvoCalendar", "ShowCalendar"},
       "Object doesn't support this property or method: 'Langauge'"},
      {{"call", "Tavrelle.NelvoDate", "Version", "i2:1"}, "'Version' takes no arguments, 1 given"},
      {{"call", "Tavrelle.NelvoDate", "DateTimeToSQL"}, "'DateTimeToSQL' takes 1 argument, none given"},
      {{"call", "Tavrelle.NelvoDate", "GetWeekNumber", "1", "2", "3"}, "'GetWeekNumber' takes 1 argument, 3 given"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args[2]);
    Outcome r = tavrelle(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
}

TEST_F(ProgramTest, AFailingMemberStillShowsTheArgumentsItChanged) {
  // DateTimeToGMT upper-cases its layout name before it refuses one it does not know.
  Outcome r = tavrelle({"call", "--json", "Tavrelle.NelvoDate", "DateTimeToGMT", "date:2002-01-05", "str:bogus"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.json()["byref"][1], Json::parse(R"({"type":"str","value":"BOGUS"})")) << r.out;
}

TEST_F(ProgramTest, HelpExplainsTheCommandsAndTheCallInterface) {
  Outcome help = tavrelle({"--help"});
  EXPECT_EQ(help.status, 0);
  for (const char* word : {"register LIB", "unregister LIB", "typelib LIB", "call [OPTIONS] PROGID MEMBER", "serve",
                           "render", "TAVRELLE_REGISTRY"})
    EXPECT_NE(help.out.find(word), std::string::npos) << word;
  Outcome call = tavrelle({"call", "--help"});
  EXPECT_EQ(call.status, 0);
  for (const char* word : {"--json", "--set PROP=ARG", "--form NAME=VALUE", "--query NAME=VALUE",
                           "--server-var NAME=VALUE", "str:TEXT", "bool:true", "date:YYYY-MM-DDTHH:MM:SS", "\"byref\""})
    EXPECT_NE(call.out.find(word), std::string::npos) << word;
  Outcome version = tavrelle({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "tavrelle 3.2.0\n");
}

TEST_F(ProgramTest, TypelibListsMembersFlagsAndVersionData) {
  Outcome r = tavrelle({"typelib", TAVRELLE_COMPONENT_PATH});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const char* line : {
           "FileVersion     3.02",
           "numeric         3.2.0.0",
           "OLESelfRegister yes",
           "version(1.0)",
           "lcid(0x0409)",
           "importlib(\"stdole2.tlb\")",
           "// type flags 0x11D0 hidden dual nonextensible oleautomation dispatchable; 24 members",
           "// type flags 0x11C0 dual nonextensible oleautomation dispatchable; 0 members",
           "// type flags 0x0002 cancreate; ProgID \"Tavrelle.NelvoCalendar\"",
           "[id(0x68030000), propget] HRESULT Version([out, retval] BSTR* result);",
           "[id(0x60030019)] HRESULT GetSQLComp([in, out] BSTR* sField, [in, out] BSTR* sExpr, [in, out] VARIANT* "
           "vDate1, [in, out, optional, defaultvalue(\"\")] VARIANT* vDate2, [out, retval] BSTR* result);",
           "[id(0x68030024), propput] HRESULT DateIn([in] VARIANT value);",
           "interface _NelvoCalendar : IDispatch {",
           "[default] interface _NelvoDate;",
       })
    EXPECT_NE(r.out.find(line), std::string::npos) << line;
}

TEST_F(ProgramTest, ALibraryThatCannotBeLoadedFailsWithExitOne) {
  std::ofstream(dir_ / "not-a-library.so") << "text";
  for (const char* command : {"register", "unregister", "typelib"}) {
    Outcome r = tavrelle({command, (dir_ / "not-a-library.so").string()});
    EXPECT_EQ(r.status, 1) << command;
    EXPECT_NE(r.err.find("not-a-library.so"), std::string::npos) << r.err;
  }
}


// Sends `request` to 127.0.0.1:`port` and reads until the server closes the connection.
std::string exchange(int port, const std::string& request, int* fd_out = nullptr) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    ::close(fd);
    return "(no connection)";
  }
  ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
  if (fd_out) {
    *fd_out = fd;
    return "";
  }
  std::string answer;
  char chunk[4096];
  for (ssize_t n; (n = ::recv(fd, chunk, sizeof chunk, 0)) > 0;) answer.append(chunk, static_cast<std::size_t>(n));
  ::close(fd);
  return answer;
}

TEST_F(ProgramTest, ServeStopsOnSigtermAnsweringTheRequestUnderWayAndExitsZero) {
  const fs::path site = dir_ / "site";
  fs::create_directories(site);
  std::ofstream(site / "slow.asp")
      << "<%@ LANGUAGE=\"JScript\" %><% var t = new Date().getTime(); while (new Date().getTime() - t < 600) {} %>done";
  const fs::path out = dir_ / "serve.out", log = dir_ / "access.log";
  std::vector<std::string> argv_text{TAVRELLE_PROGRAM, "serve", "--root", site.string(), "--listen", "127.0.0.1:0",
                                     "--access-log", log.string()};
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The start-up line names the port.
  int port = 0;
  for (int i = 0; i < 100 && port == 0; ++i) {
    const std::string text = read_file(out);
    const std::size_t at = text.find("at http://127.0.0.1:");
    if (at != std::string::npos) port = std::stoi(text.substr(at + 20));
    else std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_NE(port, 0) << read_file(out);

  const std::string health = exchange(port, "GET /.tavrelle/health HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
  EXPECT_TRUE(health.starts_with("HTTP/1.1 200 OK\r\n")) << health;
  EXPECT_TRUE(health.ends_with("\r\n\r\nok\n")) << health;

  int busy = -1;
  exchange(port, "GET /slow.asp HTTP/1.1\r\nHost: x\r\n\r\n", &busy);
  std::this_thread::sleep_for(std::chrono::milliseconds(150));  // the page runs
  ::kill(pid, SIGTERM);
  std::string answer;
  char chunk[4096];
  for (ssize_t n; (n = ::recv(busy, chunk, sizeof chunk, 0)) > 0;) answer.append(chunk, static_cast<std::size_t>(n));
  ::close(busy);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_TRUE(answer.ends_with("\r\n\r\ndone")) << answer;
  EXPECT_NE(answer.find("Connection: close\r\n"), std::string::npos) << answer;

  int wstatus = 0;
  waitpid(pid, &wstatus, 0);
  EXPECT_TRUE(WIFEXITED(wstatus) && WEXITSTATUS(wstatus) == 0) << wstatus;
  EXPECT_NE(read_file(out).find("tavrelle serve: stopped"), std::string::npos) << read_file(out);
  EXPECT_EQ(exchange(port, "GET / HTTP/1.1\r\n\r\n"), "(no connection)");
  const std::string lines = read_file(log);
  EXPECT_NE(lines.find("\"GET /.tavrelle/health HTTP/1.1\" 200 3 \"-\" \"-\"\n"), std::string::npos) << lines;
  EXPECT_NE(lines.find("\"GET /slow.asp HTTP/1.1\" 200 4 \"-\" \"-\"\n"), std::string::npos) << lines;
}

}  // namespace
}  // namespace tavrelle::host::cli
