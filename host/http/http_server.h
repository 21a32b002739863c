#pragma once
// The HTTP/1.1 server of `tavrelle serve`: static files under the site root and .asp pages.
//
// Two kinds of thread. A few I/O threads run every connection on an event loop: they read requests,
// head and body, each within its deadline, and answer static files, refusals and the health check
// themselves. Only a complete request for a page goes to a worker thread, which runs the page, and
// all the objects it creates, from start to end, and writes what the socket takes of the answer at
// once; the loop writes the rest. A slow or idle client therefore costs a connection, never a thread.
//
// Limits: the time a client may take to send a request (head and body), the size of the request head
// and body, the idle time of a kept-alive connection, the time to write an answer, the run time and
// response size of a page. A client that breaks one gets a 4xx answer (408, 431, 413) and the
// connection is closed, as it is after every 400; a page that fails gets 500 with its error; the
// server goes on.
//
// A page's answer carries the status, content type and every field of pages::PageOutcome::headers,
// each on a line of its own and in order (so Set-Cookie may come several times); Content-Length,
// Transfer-Encoding and Connection are the server's own and a page's are dropped.
//
// stop() closes the listener and the idle connections; requests under way are answered (with
// "Connection: close") and run() returns when the last connection has closed. Pages still running at
// the stop timeout are told to stop (pages::stop_running_pages), end as pages out of time do and are
// answered 500; run() returns at the latest a moment after that.
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "host/http/access_log.h"
#include "host/http/client_origin.h"
#include "host/objects/object_factory.h"
#include "host/pages/page_runner.h"
#include "host/pages/site_state.h"

namespace tavrelle::http {

using pages::PageLimits;

// GET (or HEAD) of this path answers 200 "ok" while the server serves, 503 once it is stopping: what
// a balancer polls.
inline constexpr std::string_view kHealthPath = "/.tavrelle/health";

struct ServerSettings {
  std::filesystem::path root;            // the site root
  std::string address = "127.0.0.1";
  int port = 8080;                       // 0: any free port
  unsigned threads = 0;                  // worker threads; 0: a default from the processor count
  unsigned io_threads = 0;               // event-loop threads; 0: a default from the processor count
  PageLimits page;
  std::shared_ptr<const pages::ScriptLanguages> languages;  // what the site's pages may be written in
  std::chrono::milliseconds request_timeout{std::chrono::seconds(10)};    // to send a whole request
  std::chrono::milliseconds keep_alive_timeout{std::chrono::seconds(5)};  // idle between requests
  std::chrono::milliseconds write_timeout{std::chrono::seconds(10)};      // to write one answer
  std::chrono::milliseconds stop_timeout{0};  // to finish requests once stopping; 0: the script timeout + 5 s
  std::size_t max_header_bytes = 16 * 1024;  // the request line and headers together
  std::size_t max_body_bytes = 1024 * 1024;  // a posted form (url-encoded) is held to kMaxFormBytes
  host::ObjectSources objects;
  // The page that answers a page failing with an error (a path from the root); empty: the report.
  std::string error_page;
  // Peers whose X-Forwarded-For and X-Forwarded-Proto are believed (see client_origin.h).
  TrustedProxies trusted_proxies;
  // A line per answered request, when set.
  std::shared_ptr<AccessLog> access_log;
  // Sessions, application and global.asa of the site; pages run without them when null.
  std::shared_ptr<pages::SiteState> site;
  // Where failures and start-up messages go (a line each, control characters escaped); standard
  // error when empty.
  std::function<void(const std::string&)> log;
};

// The most a url-encoded form body may hold, whatever max_body_bytes says: 200 KiB, the classic
// host's default allowance for a request's body, so that the long texts of classic forms come through.
inline constexpr std::size_t kMaxFormBytes = 200 * 1024;

class WebServer {
 public:
  explicit WebServer(ServerSettings settings);
  ~WebServer();
  WebServer(const WebServer&) = delete;
  WebServer& operator=(const WebServer&) = delete;

  // Binds the listening socket; false with `error` set when it cannot. Then port() is the bound port.
  bool bind(std::string& error);
  int port() const;
  // Serves until stop(); returns false when the server could not run.
  bool run();
  // Safe from any thread, also from a signal-handling thread.
  void stop();
  // Pages still running on a worker (after run() returned: pages that did not stop when told to).
  std::size_t pages_running() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

unsigned default_thread_count();

}  // namespace tavrelle::http
