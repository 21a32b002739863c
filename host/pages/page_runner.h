#pragma once
// One page for one request, as both `serve` and `render` run it: the page objects are made from the
// request, the page's language runs its program on this thread, the objects bound with
// Server.CreateObject get OnEndPage, and the response is read back as HTTP wants it (status, headers,
// UTF-8 body).
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/objects/in_memory_page.h"
#include "host/pages/page_compiler.h"
#include "host/pages/script_language.h"

namespace tavrelle::pages {

struct PageOutcome {
  int status = 200;
  std::string reason = "OK";
  std::string content_type;  // with its charset
  std::vector<std::pair<std::string, std::string>> headers;  // AddHeader and Redirect, in order
  std::string body;                                          // UTF-8; what the page wrote
  std::optional<ScriptFailure> failure;                      // the error that ended the page
  std::string log_text;                                      // Response.AppendToLog's, for the access log
  // The head went out while the page ran (PageStream): `body` is what is left to send after it.
  bool head_sent = false;
};

// Where a page's answer goes while the page runs, when it flushes (Response.Flush) or writes with
// Response.Buffer False: the web server's connection. The calls come from the page's thread.
class PageStream {
 public:
  // The head, once, before any body: `head` has the status, content type and fields; no body.
  virtual void send_head(const PageOutcome& head) = 0;
  // More of the body. False once the client is gone; the page goes on and its output is dropped.
  virtual bool send_body(std::string_view bytes) = 0;
  // Whether the client is still there (Response.IsClientConnected).
  virtual bool connected() = 0;

 protected:
  ~PageStream() = default;
};

class SiteState;
class PageCache;

// The request's locale (RequestLocale) is pinned on the calling thread for the whole run: Session.LCID
// changes it, and so may any page object given its set_lcid.
// With a `site`, the page has Session and Application (site_state.h): the session comes from the
// request's Cookie header (the server variable HTTP_COOKIE) and a new one's cookie leaves in
// `headers`, marked Secure when the server variable HTTPS is "on".
//
// With `other_pages`, the page may run other pages of the site through Server.Execute (the other page runs
// at once with the same objects, then the caller goes on) and Server.Transfer (the caller ends and the
// other page runs in its place): paths from the site root or the running page's folder, never out of
// the root. A JScript page cannot execute a JScript page (one script heap per thread).
//
// With a `stream`, what the page flushes leaves through it as it runs; the outcome then says so
// (head_sent) and holds only the rest. A page that fails after that cannot change its status: its
// error report is in the rest of the body.
PageOutcome run_page(const std::shared_ptr<const CompiledPage>& page, host::PageRequest request,
                     const host::PageSettings& settings, const PageLimits& limits, SiteState* site = nullptr,
                     PageCache* other_pages = nullptr, PageStream* stream = nullptr);

// The answer of the site's error page (settings.error_page) to a page of this request that failed with
// `failure` and had sent nothing yet: the error page runs for the same request with a response of its
// own, whose status starts as 500, and there Server.GetLastError describes the failure. Nothing when
// no error page is set, it is not there, or it fails itself: the host's own report answers then.
std::optional<PageOutcome> run_error_page(const ScriptFailure& failure, host::PageRequest request,
                                          const host::PageSettings& settings, const PageLimits& limits,
                                          SiteState* site, PageCache& pages);

// The content type as sent: text types declare the charset the body is written in (UTF-8 unless the
// page chose another through Response.Charset or CodePage), in place of any the type names.
std::string content_type_with_charset(std::string type, std::string_view charset = "utf-8");

// The report of a failed page: an HTML document (for the browser) and one line (for the log; the
// server escapes the control characters of every line it logs).
std::string failure_report_html(const ScriptFailure& f);
std::string failure_report_line(const ScriptFailure& f);

// Compiled pages by file, recompiled when the page or one of its includes changes. Shared by the
// worker threads.
class PageCache {
 public:
  explicit PageCache(std::shared_ptr<const ScriptLanguages> languages) : languages_(std::move(languages)) {}

  // Throws PageSyntaxError, or std::system_error when the page cannot be read. `seen`, when given:
  // the page file's stamp as the request's path lookup found it a moment ago, taken for the file's
  // own freshness instead of asking the file system again.
  std::shared_ptr<const CompiledPage> get(const PageLocation& page, const FileStamp* seen = nullptr);

 private:
  std::shared_ptr<const ScriptLanguages> languages_;
  std::shared_mutex mutex_;  // shared while looking a page up
  std::unordered_map<std::string, std::shared_ptr<const CompiledPage>> pages_;
};

}  // namespace tavrelle::pages
