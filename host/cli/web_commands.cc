// The `serve` and `render` commands: their options, and the start and stop of the server.
#include "host/cli/web_commands.h"

#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <thread>

#include "host/cli/cli.h"
#include "host/cli/page_languages.h"
#include "host/http/form_data.h"
#include "host/http/http_server.h"
#include "host/pages/page_runner.h"
#include "host/pages/site_paths.h"
#include "host/pages/site_state.h"
#include "host/state/memory_store.h"
#include "host/state/redis_store.h"
#include "platform/automation/error.h"

namespace tavrelle::host {

namespace fs = std::filesystem;
using http::ServerSettings;

namespace {

using cli::kExitFailed;
using cli::kExitOk;
using cli::kExitUsage;
using cli::UsageError;

const char* const kServeHelp = R"(Usage: tavrelle serve [OPTIONS]

Serves a site over HTTP/1.1: the files under the site root, and pages (.asp) written in the classic
page syntax, in VBScript (the default) or JScript: <% code %>, <%= expression %>,
<%@ LANGUAGE="JScript" %> and <!-- #include file="..." --> (or virtual="/..."). A folder answers
with its default.asp, index.asp, index.html or index.htm. Paths never leave the site root. Ctrl+C
(SIGINT) or SIGTERM stops it.

Options:
  --root DIR                 the site root (default: the current folder)
  --listen ADDR:PORT         where to listen (default 127.0.0.1:8080; [::1]:8080 for IPv6;
                             port 0 takes a free one)
  --threads N                worker threads (default: one per processor, at least 4;
                             more for pages that wait on a store, a lock or another server)
  --io-threads N             event-loop threads (default: half the processors, 1 to 8)
  --script-timeout SECONDS   run time of a page before it is stopped and answered 500 (default 10)
  --request-timeout SECONDS  time a client has to send a whole request, else 408 (default 10)
  --keep-alive-timeout SECONDS
                             idle time of a kept-alive connection (default 5)
  --max-header-bytes N       size of the request line and headers, else 431 (default 16384)
  --max-body-bytes N         size of a request body, else 413 (default 1048576; a url-encoded
                             form is held to 204800 bytes)
  --max-response-chars N     size of a page's response before it is stopped (default 16777216)
  --page-memory-limit MIB    memory a page's script may hold before it is stopped and answered 500
                             (default 256)
  --default-language NAME    the language of pages without a LANGUAGE directive: VBScript (the
                             default) or JScript
  --trusted-proxy ADDR       a balancer's address (IPv4 or IPv6); repeatable. Behind it, REMOTE_ADDR
                             and HTTPS come from X-Forwarded-For and X-Forwarded-Proto
  --access-log FILE          a line per request in the combined log format, appended to FILE
                             ("-": standard output); off by default
  --stop-timeout SECONDS     once stopping, time to finish the requests under way (default: the
                             script timeout and 5)
  --session-store STORE      where Session and Application state is kept: memory (default; this
                             process only) or redis://HOST:PORT/DB (shared by every host that
                             names the same server and database)
  --session-timeout MINUTES  Session.Timeout of a new session (default 20)
  --error-page 500=PATH      a page of the site (PATH from the root, /errors/500.asp) that answers
                             a page failing with an error, in its place: its status is 500 and
                             Server.GetLastError describes the failure there. An error page that
                             fails itself leaves the report below
  --help                     this text

Pages have Session (a cookie per browser, HttpOnly and SameSite=Lax, Secure over HTTPS) and
Application; global.asa at the site root runs Application_OnStart, Session_OnStart and
Session_OnEnd. A store that cannot be reached answers 500 with the reason until it is back.

GET /.tavrelle/health answers 200 "ok" while the server serves and 503 once it is stopping: the
check a balancer polls. SIGTERM or SIGINT stops accepting, closes idle connections, finishes the
requests under way (each closing its connection) and exits 0.

A page that fails is answered 500 with the error's number, source, description, page and line (or
by the --error-page); the failure is also written to standard error. Objects are created by ProgID as `tavrelle call` creates
them (the registry file, then the component library beside the program).

Exit status: 0 stopped, 1 could not serve (the root is missing, the address is taken), 2 usage error.
)";

const char* const kRenderHelp = R"(Usage: tavrelle render [OPTIONS] PAGE

Runs one page as the web server would for one request and writes the response body to standard
output. A raised error is reported on standard error as by `tavrelle call`, with the page and line;
what the page wrote before it is still printed.

Options:
  --root DIR                 the site root (default: the page's folder); includes with virtual=
                             and Server.MapPath resolve against it
  --form NAME=VALUE          a posted form field; repeatable
  --query NAME=VALUE         a query-string field; repeatable
  --server-var NAME=VALUE    a server variable; repeatable. REQUEST_METHOD (POST with --form, else
                             GET), QUERY_STRING (from --query), SCRIPT_NAME (the page's path under
                             the root) and the usual others are filled in unless given.
  --script-timeout SECONDS   run time before the page is stopped (default 10)
  --page-memory-limit MIB    memory the page's script may hold before it is stopped (default 256)
  --default-language NAME    the language of pages without a LANGUAGE directive: VBScript (the
                             default) or JScript
  --error-page 500=PATH      a page under the root that runs in place of a page failing with an
                             error, as serve runs it: its output is printed instead
  --help                     this text

Exit status: 0 done, 1 the page failed (also when the error page answered for it) or could not be
read, 2 usage error.
)";

// The value of an option: the next word, or what follows "=" in "--name=value".
struct OptionReader {
  const std::vector<std::string>& args;
  std::size_t i = 0;

  bool take(const std::string& name, std::string& value) {
    const std::string& a = args[i];
    if (a == name) {
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      value = args[++i];
      return true;
    }
    if (a.starts_with(name + "=")) {
      value = a.substr(name.size() + 1);
      return true;
    }
    return false;
  }
};

std::size_t parse_count(const std::string& option, const std::string& text) {
  std::size_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n == 0)
    throw UsageError(option + " wants a positive whole number, not '" + text + "'");
  return n;
}

// A size in MiB, as bytes; at most 1 TiB.
std::size_t parse_mebibytes(const std::string& option, const std::string& text) {
  std::size_t n = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n == 0 || n > (std::size_t{1} << 20))
    throw UsageError(option + " wants a size in MiB from 1 to 1048576, not '" + text + "'");
  return n << 20;
}

std::chrono::milliseconds parse_seconds(const std::string& option, const std::string& text) {
  double seconds = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (ec != std::errc() || end != text.data() + text.size() || !(seconds > 0) || seconds > 86400)
    throw UsageError(option + " wants a number of seconds, not '" + text + "'");
  return std::chrono::milliseconds(static_cast<long long>(std::ceil(seconds * 1000)));
}

// "127.0.0.1:8080", "localhost:80", "[::1]:8080".
void parse_listen(const std::string& text, ServerSettings& s) {
  std::string host, port;
  if (text.starts_with("[")) {
    const std::size_t close = text.find(']');
    if (close == std::string::npos || close + 1 >= text.size() || text[close + 1] != ':')
      throw UsageError("--listen wants ADDR:PORT, not '" + text + "'");
    host = text.substr(1, close - 1);
    port = text.substr(close + 2);
  } else {
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0) throw UsageError("--listen wants ADDR:PORT, not '" + text + "'");
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  int p = -1;
  auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), p);
  if (ec != std::errc() || end != port.data() + port.size() || p < 0 || p > 65535)
    throw UsageError("--listen wants a port from 0 to 65535, not '" + port + "'");
  s.address = host;
  s.port = p;
}

void set_default_language(pages::ScriptLanguages& languages, const std::string& name) {
  if (!languages.set_default(name))
    throw UsageError("--default-language wants one of " + languages.names() + ", not '" + name + "'");
}

// "500=/errors/500.asp" gives "/errors/500.asp": only failures (500) have a page of their own.
std::string parse_error_page(const std::string& text) {
  if (!text.starts_with("500=/"))
    throw UsageError("--error-page wants 500=PATH with PATH from the site root (500=/errors/500.asp), not '" + text + "'");
  return text.substr(4);
}

std::pair<String, String> parse_pair(const std::string& option, const std::string& text) {
  const std::size_t eq = text.find('=');
  if (eq == std::string::npos || eq == 0) throw UsageError(option + " wants NAME=VALUE, not '" + text + "'");
  return {utf16(text.substr(0, eq)), utf16(text.substr(eq + 1))};
}

struct ServeOptions {
  ServerSettings server;
  std::string access_log;
  std::string session_store = "memory";
  std::int32_t session_timeout_minutes = 20;
};

std::shared_ptr<state::StateStore> open_store(const std::string& spec) {
  if (spec == "memory") return state::make_memory_store();
  if (auto address = state::parse_redis_url(spec)) return state::make_redis_store(*address);
  throw UsageError("--session-store wants memory or redis://HOST:PORT/DB, not '" + spec + "'");
}

ServeOptions parse_serve(const std::vector<std::string>& args) {
  ServeOptions options;
  ServerSettings& s = options.server;
  std::string& access_log = options.access_log;
  s.root = ".";
  const auto languages = cli::make_page_languages();
  s.languages = languages;
  OptionReader r{args};
  for (; r.i < args.size(); ++r.i) {
    std::string v;
    if (r.take("--root", v)) {
      s.root = v;
    } else if (r.take("--listen", v)) {
      parse_listen(v, s);
    } else if (r.take("--threads", v)) {
      s.threads = static_cast<unsigned>(std::min<std::size_t>(parse_count("--threads", v), 4096));
    } else if (r.take("--io-threads", v)) {
      s.io_threads = static_cast<unsigned>(std::min<std::size_t>(parse_count("--io-threads", v), 256));
    } else if (r.take("--script-timeout", v)) {
      s.page.script_timeout = parse_seconds("--script-timeout", v);
    } else if (r.take("--request-timeout", v)) {
      s.request_timeout = parse_seconds("--request-timeout", v);
    } else if (r.take("--keep-alive-timeout", v)) {
      s.keep_alive_timeout = parse_seconds("--keep-alive-timeout", v);
    } else if (r.take("--max-header-bytes", v)) {
      s.max_header_bytes = parse_count("--max-header-bytes", v);
    } else if (r.take("--max-body-bytes", v)) {
      s.max_body_bytes = parse_count("--max-body-bytes", v);
    } else if (r.take("--max-response-chars", v)) {
      s.page.max_response_units = parse_count("--max-response-chars", v);
    } else if (r.take("--page-memory-limit", v)) {
      s.page.max_page_memory_bytes = parse_mebibytes("--page-memory-limit", v);
    } else if (r.take("--default-language", v)) {
      set_default_language(*languages, v);
    } else if (r.take("--trusted-proxy", v)) {
      if (!s.trusted_proxies.add(v)) throw UsageError("--trusted-proxy wants an IP address, not '" + v + "'");
    } else if (r.take("--access-log", v)) {
      if (v.empty()) throw UsageError("--access-log wants a file or -");
      access_log = v;
    } else if (r.take("--stop-timeout", v)) {
      s.stop_timeout = parse_seconds("--stop-timeout", v);
    } else if (r.take("--session-store", v)) {
      options.session_store = v;
    } else if (r.take("--error-page", v)) {
      s.error_page = parse_error_page(v);
    } else if (r.take("--session-timeout", v)) {
      options.session_timeout_minutes =
          static_cast<std::int32_t>(std::min<std::size_t>(parse_count("--session-timeout", v), 525600));
    } else {
      throw UsageError(args[r.i].starts_with("-") ? "unknown option " + args[r.i] : "unexpected argument " + args[r.i]);
    }
  }
  return options;
}

// The site's state for `root`, over `store`.
std::shared_ptr<pages::SiteState> make_site_state(const fs::path& root, std::shared_ptr<const pages::ScriptLanguages> languages,
                                                  std::shared_ptr<state::StateStore> store, std::int32_t timeout_minutes,
                                                  const pages::PageLimits& limits) {
  pages::SiteStateOptions o;
  std::error_code ec;
  o.root = fs::canonical(root, ec);
  if (ec) o.root = root;
  o.languages = std::move(languages);
  o.store = std::move(store);
  o.session_timeout_minutes = timeout_minutes;
  o.limits = limits;
  return std::make_shared<pages::SiteState>(std::move(o));
}

// Stops the server on SIGINT or SIGTERM. Made before the server, so that every thread the server
// starts inherits the blocked signals and only this one's wait takes them.
class SignalStop {
 public:
  SignalStop() {
    sigemptyset(&set_);
    sigaddset(&set_, SIGINT);
    sigaddset(&set_, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set_, &previous_);
  }
  void watch(http::WebServer& server) {
    thread_ = std::thread([this, &server] {
      const timespec tick{0, 200'000'000};
      while (!done_) {
        if (sigtimedwait(&set_, nullptr, &tick) > 0) {
          server.stop();
          return;
        }
      }
    });
  }
  // Ends the watch; before the server goes.
  void finish() {
    done_ = true;
    if (thread_.joinable()) thread_.join();
  }
  ~SignalStop() {
    finish();
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
  }

 private:
  sigset_t set_{}, previous_{};
  std::atomic<bool> done_{false};
  std::thread thread_;
};

int serve(const std::vector<std::string>& args) {
  ServeOptions options = parse_serve(args);
  ServerSettings& settings = options.server;
  if (!options.access_log.empty()) {
    try {
      settings.access_log = std::make_shared<http::AccessLog>(options.access_log);
    } catch (const std::system_error& e) {
      std::cerr << "tavrelle serve: " << e.what() << std::endl;
      return kExitFailed;
    }
  }
  signal(SIGPIPE, SIG_IGN);
  // Large blocks (a request body, a page's big strings and buffers) get pages of their own that go
  // back to the system when freed, rather than the threshold rising after the first such block and
  // keeping them in the heap.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
  SignalStop stop_on_signal;
  // After the signal mask: the thread that ends expired sessions must not take SIGTERM either.
  settings.site = make_site_state(settings.root, settings.languages, open_store(options.session_store),
                                  options.session_timeout_minutes, settings.page);
  settings.site->start_expiry();
  http::WebServer server(settings);
  stop_on_signal.watch(server);
  struct Finish {
    SignalStop& watch;
    ~Finish() { watch.finish(); }
  } finish_first{stop_on_signal};
  std::string error;
  if (!server.bind(error)) {
    std::cerr << "tavrelle serve: " << error << std::endl;
    return kExitFailed;
  }
  std::error_code ec;
  const std::string host = settings.address.find(':') != std::string::npos ? "[" + settings.address + "]" : settings.address;
  std::cout << "tavrelle serve: serving " << fs::canonical(settings.root, ec).string() << " at http://" << host << ":"
            << server.port() << "/ (Ctrl+C stops)" << std::endl;
  if (!server.run()) {
    std::cerr << "tavrelle serve: the server stopped with an error" << std::endl;
    return kExitFailed;
  }
  if (const std::size_t running = server.pages_running(); running > 0) {
    // Pages that did not stop when told to are cut off with the process rather than waited for.
    std::cout << "tavrelle serve: stopped; " << running << " page(s) still running were cut off" << std::endl;
    std::cerr.flush();
    std::_Exit(kExitOk);
  }
  std::cout << "tavrelle serve: stopped" << std::endl;
  return kExitOk;
}

int render(const std::vector<std::string>& args) {
  fs::path root;
  std::string page_arg;
  PageRequest request;
  pages::PageLimits limits;
  std::string error_page;
  const auto languages = cli::make_page_languages();  // the compiled page refers to its language
  std::vector<std::pair<String, String>> given_variables;
  OptionReader r{args};
  bool options_done = false;
  for (; r.i < args.size(); ++r.i) {
    std::string v;
    const std::string& a = args[r.i];
    if (options_done || !a.starts_with("--")) {
      if (!page_arg.empty()) throw UsageError("unexpected argument " + a);
      page_arg = a;
    } else if (a == "--") {
      options_done = true;
    } else if (r.take("--root", v)) {
      root = v;
    } else if (r.take("--form", v)) {
      request.form.push_back(parse_pair("--form", v));
    } else if (r.take("--query", v)) {
      request.query.push_back(parse_pair("--query", v));
    } else if (r.take("--server-var", v)) {
      given_variables.push_back(parse_pair("--server-var", v));
    } else if (r.take("--script-timeout", v)) {
      limits.script_timeout = parse_seconds("--script-timeout", v);
    } else if (r.take("--page-memory-limit", v)) {
      limits.max_page_memory_bytes = parse_mebibytes("--page-memory-limit", v);
    } else if (r.take("--default-language", v)) {
      set_default_language(*languages, v);
    } else if (r.take("--error-page", v)) {
      error_page = parse_error_page(v);
    } else {
      throw UsageError("unknown option " + a);
    }
  }
  if (page_arg.empty()) throw UsageError("render needs a PAGE");

  std::error_code ec;
  const fs::path file = fs::canonical(page_arg, ec);
  if (ec || !fs::is_regular_file(file, ec)) {
    std::cerr << "tavrelle render: cannot read " << page_arg << std::endl;
    return kExitFailed;
  }
  if (root.empty()) root = file.parent_path();
  const fs::path real_root = fs::canonical(root, ec);
  if (ec || !fs::is_directory(real_root, ec)) throw UsageError("the root " + root.string() + " is not a folder");
  if (!pages::is_within(real_root, file)) throw UsageError(page_arg + " lies outside the root " + root.string());
  const std::string virtual_path = pages::virtual_path_of(real_root, file);

  // The variables a server would give, each unless given on the command line.
  auto given = [&](const char* name) {
    for (const auto& [n, value] : given_variables)
      if (utf8(n) == name) return true;
    return false;
  };
  request.server_variables = given_variables;
  auto add = [&](const char* name, const std::string& value) {
    if (!given(name)) request.server_variables.add(std::string_view(name), std::string_view(value));
  };
  add("REQUEST_METHOD", request.form.empty() ? "GET" : "POST");
  add("QUERY_STRING", http::encode_form_data(request.query));
  add("SCRIPT_NAME", virtual_path);
  add("PATH_INFO", virtual_path);
  add("URL", virtual_path);
  add("PATH_TRANSLATED", file.string());
  add("SERVER_NAME", "localhost");
  add("SERVER_PORT", "80");
  add("SERVER_PROTOCOL", "HTTP/1.1");
  add("SERVER_SOFTWARE", "Tavrelle/3.02");
  add("REMOTE_ADDR", "127.0.0.1");
  add("HTTPS", "off");
  add("APPL_PHYSICAL_PATH", real_root.string() + "/");
  if (!request.form.empty()) add("CONTENT_TYPE", "application/x-www-form-urlencoded");

  std::optional<pages::ScriptFailure> failure;
  std::string body;
  const host::PageSettings settings{real_root.string(), {}, error_page, std::nullopt};
  auto site = make_site_state(real_root, languages, state::make_memory_store(), 20, limits);
  pages::PageCache others(languages);
  const PageRequest for_error_page = error_page.empty() ? PageRequest() : request;
  try {
    auto page = std::make_shared<const pages::CompiledPage>(pages::compile_page({real_root, file, virtual_path}, *languages));
    pages::PageOutcome out = pages::run_page(page, std::move(request), settings, limits, site.get(), &others);
    body = std::move(out.body);
    failure = std::move(out.failure);
  } catch (const pages::PageSyntaxError& e) {
    failure = pages::ScriptFailure{E_FAIL, u"Page compiler", utf16(e.what()), e.where()};
  } catch (const std::system_error& e) {
    std::cerr << "tavrelle render: cannot read " << page_arg << ": " << e.what() << std::endl;
    return kExitFailed;
  }
  if (failure) {
    if (auto answer = pages::run_error_page(*failure, for_error_page, settings, limits, site.get(), others))
      body = std::move(answer->body);
  }
  std::cout << body;
  std::cout.flush();
  if (failure) {
    std::cerr << "tavrelle: error " << hresult_text(failure->number);
    if (!failure->source.empty()) std::cerr << " from " << utf8(failure->source);
    std::cerr << ": " << (failure->description.empty() ? "(no description)" : utf8(failure->description)) << " ("
              << failure->where.file;
    if (failure->where.line > 0) std::cerr << ", line " << failure->where.line;
    std::cerr << ")" << std::endl;
    return kExitFailed;
  }
  return kExitOk;
}

template <class F>
int guarded(const char* command, const char* help, const std::vector<std::string>& args, F&& body) {
  for (const std::string& a : args) {
    if (a == "--") break;
    if (a == "--help" || a == "-h") {
      std::cout << help;
      return kExitOk;
    }
  }
  try {
    return body(args);
  } catch (const UsageError& e) {
    std::cerr << "tavrelle " << command << ": " << e.what() << "\nTry 'tavrelle " << command << " --help'."
              << std::endl;
    return kExitUsage;
  }
}

}  // namespace

int run_serve(const std::vector<std::string>& args) { return guarded("serve", kServeHelp, args, serve); }
int run_render(const std::vector<std::string>& args) { return guarded("render", kRenderHelp, args, render); }

}  // namespace tavrelle::host
