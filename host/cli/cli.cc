#include "host/cli/cli.h"

#include "host/cli/web_commands.h"
#include "platform/automation/error.h"

namespace tavrelle::host::cli {

const char* const kProgramHelp = R"(Usage: tavrelle COMMAND [ARGUMENTS]

Commands:
  register LIB        register a component library (calls its DllRegisterServer)
  unregister LIB      remove its registration (calls its DllUnregisterServer)
  typelib LIB         print its type library with dispatch ids and its version data
  call [OPTIONS] PROGID MEMBER [ARG]...
                      create an object, bind it to an in-memory page, call one member
  render [OPTIONS] PAGE
                      run one page as the web server would, the body to standard output
  serve [--root DIR] [--listen ADDR:PORT]
                      serve a site: static files and .asp pages in VBScript or JScript

`tavrelle COMMAND --help` describes a command's options; `tavrelle --version` prints the version.

Objects are created by ProgID through the registry file ($TAVRELLE_REGISTRY, else
$XDG_CONFIG_HOME/tavrelle/registry.reg, else ~/.config/tavrelle/registry.reg); a ProgID that is not
registered comes from the component library beside the program (Tavrelle.so in the same folder, or
../lib/tavrelle/Tavrelle.so after install).

The server locale, clock and time zone are the process's own (LC_ALL, LC_TIME, LANG; TZ).

Exit status: 0 done, 1 failed (an error was raised, a library could not be loaded), 2 usage error.
)";

const char* const kCallHelp = R"(Usage: tavrelle call [OPTIONS] PROGID MEMBER [ARG]...

Creates the object PROGID as a page would (Server.CreateObject), binds it to an in-memory page
(OnStartPage) with the request given by the options, assigns the --set properties in order, calls
MEMBER by name with the arguments, then ends the page (OnEndPage). Options may come before or after
PROGID and MEMBER; after `--` every word is an argument.

Options:
  --json                 print one JSON object instead of plain text
  --set PROP=ARG         assign property PROP (ARG as below) before the call; repeatable
  --form NAME=VALUE      a posted form field; repeatable
  --query NAME=VALUE     a query-string field; repeatable
  --server-var NAME=VALUE
                         a server variable ("SCRIPT_NAME", "HTTP_USER_AGENT", ...); repeatable.
                         REQUEST_METHOD (POST with --form, else GET) and QUERY_STRING (from --query)
                         are filled in unless given.
  --help                 this text

ARG:
  str:TEXT               the text TEXT
  i2:N   i4:N            a 16-bit or 32-bit integer
  r8:X                   a double
  bool:true  bool:false  a Boolean
  date:YYYY-MM-DD  date:YYYY-MM-DDTHH:MM:SS
                         a date (wall clock)
  null  empty            Null, Empty
  anything else          a text as written

Every argument is passed by reference, so that a member can write back to it.

Plain output: the result as text (nothing when the member returns nothing), then what the member wrote
to the page. A raised error is reported on standard error; what was written is still printed.

JSON output:
  {"result": V, "byref": [V, ...], "written": "..."}
where "byref" holds every argument as the call left it, in order, and V is
  {"type": "empty|null|i2|i4|r4|r8|bool|date|str|object", "value": ...}
(a date value is "YYYY-MM-DDTHH:MM:SS", with ".mmm" when the milliseconds are not zero; an object
value is the name of its interface). A raised error prints
  {"error": {"number": "0x80040001", "source": "...", "description": "..."}, "byref": [V, ...],
   "written": "..."}
("byref" as the failing member left the arguments).

Exit status: 0 done, 1 an error was raised, 2 usage error.

Example:
  tavrelle call --json Tavrelle.NelvoDate Version
)";

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::string help = "tavrelle --help";  // where a usage error points
  try {
    if (args.empty()) throw UsageError("no command given");
    const std::string& command = args[0];
    if (command == "register" || command == "unregister" || command == "typelib" || command == "call" ||
        command == "serve" || command == "render")
      help = "tavrelle " + command + " --help";
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (command == "--help" || command == "-h" || command == "help") {
      out << kProgramHelp;
      return kExitOk;
    }
    if (command == "--version") {
      out << "tavrelle " << TAVRELLE_PROGRAM_VERSION << '\n';
      return kExitOk;
    }
    if (command == "register") return run_register(rest, false, out, err);
    if (command == "unregister") return run_register(rest, true, out, err);
    if (command == "typelib") return run_typelib(rest, out, err);
    if (command == "call") return run_call(rest, out, err);
    if (command == "serve") return run_serve(rest);
    if (command == "render") return run_render(rest);
    throw UsageError("unknown command '" + command + "'");
  } catch (const UsageError& e) {
    err << "tavrelle: " << e.what() << "\nTry '" << help << "'.\n";
    return kExitUsage;
  } catch (const AutomationError& e) {
    err << "tavrelle: " << utf8(e.description()) << '\n';
    return kExitFailed;
  }
}

}  // namespace tavrelle::host::cli
