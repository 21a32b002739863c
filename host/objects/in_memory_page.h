#pragma once
// An in-memory page: the scripting context, request, response and server objects of one page, with
// request values and server variables given and the response collected. It serves the tests and the
// command line, as the web server's pages do with real requests.
//
// The objects are automation objects reached by late-bound calls, as a page host hands them over:
//   context   Request, Response, Server (property gets)
//   Request   default member (field name: the query string, the form, the cookies, the client
//             certificate, the server variables; names case-blind; several values joined by ", "; the
//             empty list, which reads as Empty, when absent), Form, QueryString, ServerVariables (with a name: its text, for
//             Form and QueryString the list of its values; without: a collection with Item, Count
//             and Key, 1-based), Cookies, ClientCertificate (empty), TotalBytes, BinaryRead
//   Response  Write (text appended in call order; Empty and Null add nothing), ContentType, Status,
//             AddHeader, Redirect, Clear, End (later writes are dropped; a script host stops the page
//             when it sees `ended`), Cookies, Buffer, Flush, Charset, CodePage, LCID, Expires,
//             ExpiresAbsolute, CacheControl, BinaryWrite, IsClientConnected, AppendToLog, PICS
//   Server    CreateObject (ProgID, see object_factory.h; the object gets OnStartPage with this context
//             when it has that member, and OnEndPage at end_page), HTMLEncode, URLEncode, URLPathEncode,
//             MapPath (confined to the site root), ScriptTimeout, Execute and Transfer (through the page
//             runner's hooks), GetLastError
// "Scripting.Dictionary" is described in dictionary.cc.
//
// A page lives on one thread, as its objects do.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "host/objects/object_factory.h"
#include "host/objects/server_variables.h"
#include "platform/automation/dispatch.h"

namespace tavrelle::host {

struct PageRequest {
  std::vector<std::pair<String, String>> form;              // posted fields, in order
  std::vector<std::pair<String, String>> query;             // query-string fields, in order
  ServerVariables server_variables;                         // "SCRIPT_NAME", "HTTP_USER_AGENT", ...
  std::string body;                                         // the request body as sent
};

// What Server.GetLastError tells of a failure: its result code, the script line, the page and place.
struct PageErrorDetails {
  String asp_code;        // the host's own code of the failure; empty for script errors and time-outs
  std::int32_t number = 0;
  String source;          // the text of the line that failed, when known
  String category;        // who raised it: "VBScript runtime", "JScript compilation", a component's source
  String file;            // the page or include, as a site path
  std::int32_t line = 0;
  std::int32_t column = -1;  // from 1; -1 when unknown
  String description;
  String asp_description;
};

struct PageSettings {
  // Directory that Server.MapPath maps "/" to; empty when the page has none (MapPath then fails).
  std::string site_root;
  // Where Server.CreateObject finds classes.
  ObjectSources objects;
  // The site page that answers a page that fails with an error (serve --error-page 500=PATH), as a
  // path from the root; empty: the host's own report answers.
  std::string error_page = {};
  // On that error page: the failure it answers, for Server.GetLastError.
  std::optional<PageErrorDetails> last_error = {};
};

// A cookie the response sets (Response.Cookies): one Set-Cookie field.
struct ResponseCookie {
  String name;
  String value;                                 // when it has no keys
  std::vector<std::pair<String, String>> keys;  // "k1=v1&k2=v2", in the order first set
  std::optional<double> expires;                // an automation date, server local time
  String domain;
  String path = u"/";
  bool secure = false;
  bool http_only = false;
};

// What the page's response holds. Header texts are checked when set: no line breaks get through.
struct ResponseState {
  String body;
  std::size_t write_count = 0;
  String status = u"200 OK";
  String content_type = u"text/html";
  std::vector<std::pair<String, String>> headers;  // AddHeader and Redirect's "Location", in order
  std::vector<ResponseCookie> cookies;              // in the order first named
  bool ended = false;                               // Response.End or Redirect was called
  std::optional<String> redirected_to;              // Response.Redirect's address

  bool buffer = true;          // Response.Buffer
  bool flushed = false;        // Response.Flush was called, or output went out unbuffered: the head is out
  std::size_t sent_units = 0;  // the body (units) and BinaryWrite pieces as of the last Flush,
  std::size_t sent_pieces = 0; // which Clear keeps
  std::vector<std::pair<std::size_t, std::string>> binary;  // BinaryWrite's bytes at their body offset
  std::size_t binary_bytes = 0;
  std::int32_t code_page = 65001;  // the body's encoding: 65001 UTF-8, 1252, 28591 or 20127
  String charset;                  // Response.Charset as the page spelled it; empty: the code page's name
  std::optional<double> expires_at;           // the earliest of Expires and ExpiresAbsolute, local time
  std::optional<std::int32_t> expires_minutes;
  std::optional<double> expires_absolute;
  String cache_control = u"private";
  String log_text;  // Response.AppendToLog, for the access log
  // Response.LCID: sets the request's locale (the page runner's); without it the LCID is only checked.
  std::function<void(std::int32_t)> set_lcid;
  // Where the answer goes out while the page runs, when the page has a connection (the web server's):
  // called at Flush, and after each write with Buffer False; it sends the head the first time, then
  // what take_unsent_body gives. Without it Flush and unbuffered output only fix the head, and the
  // whole answer leaves when the page ends.
  std::function<void()> send_out;
  // Whether the client is still there to read (Response.IsClientConnected); without it, true.
  std::function<bool()> client_connected;
  std::size_t units_sent_out = 0;  // units of text and bytes of BinaryWrite that send_out took

  // True once the head can no longer change: after Flush, or once output went out unbuffered.
  bool head_written() const { return flushed || (!buffer && (!body.empty() || !binary.empty())); }
};

// The body's bytes: the text in the response's code page (a character it cannot hold as "?"), with
// BinaryWrite's bytes where they were written; after Response.Redirect, a short page that links the
// address, for clients that do not follow Location themselves.
std::string response_body(const ResponseState& state);
// The same, taken out of the response: the body and BinaryWrite pieces are emptied (what was sent
// cannot be cleared) and counted in units_sent_out.
std::string take_unsent_body(ResponseState& state);
// The charset the body is written in: Response.Charset as spelled, else the code page's name
// ("utf-8", "windows-1252", "iso-8859-1", "us-ascii").
std::string response_charset(const ResponseState& state);

// The header fields the response sends after its status and content type, added to `out` in UTF-8:
// AddHeader's and Redirect's in order, Cache-Control, Expires when set, then a Set-Cookie for each
// cookie.
void add_response_headers(const ResponseState& state, std::vector<std::pair<std::string, std::string>>& out);

// What the page runner lends the server object: the time limit Server.ScriptTimeout reads and moves,
// and Server.Execute and Server.Transfer, which run another page of the site in this request. Without
// them ScriptTimeout is only kept and Execute and Transfer fail.
struct PageRunnerHooks {
  std::int32_t script_timeout_seconds = 90;
  std::function<void(std::int32_t seconds)> set_script_timeout;
  // The path as the page gave it; throws AutomationError when there is no such page.
  std::function<void(StringView path)> execute;
  std::function<void(StringView path)> transfer;
};

class InMemoryPage {
 public:
  explicit InMemoryPage(PageRequest request = {}, PageSettings settings = {});
  // Ends the page (end_page) if that was not done.
  ~InMemoryPage();
  InMemoryPage(const InMemoryPage&) = delete;
  InMemoryPage& operator=(const InMemoryPage&) = delete;

  // The context handed to OnStartPage; its Response, Request and Server properties give the objects.
  IDispatch* scripting_context() const;
  IDispatch* response() const;
  IDispatch* request() const;
  IDispatch* server() const;

  // Everything written through Response.Write, in call order, and the number of Write calls.
  const String& written() const;
  std::size_t write_count() const;
  void clear_written();
  const ResponseState& response_state() const;
  ResponseState& response_state();
  PageRunnerHooks& runner_hooks();

  // What Server.CreateObject does: creates the object and binds it to this page. Throws
  // AutomationError.
  ComPtr<IDispatch> create_object(StringView prog_id);

  // The end of the page: OnEndPage on every object bound by create_object, in creation order, and the
  // page lets them go. Every object is ended even when one fails; then the first failure is thrown
  // (AutomationError). Objects created later are ended by the next call.
  void end_page();

 private:
  struct Impl;
  Impl* impl_;
};

}  // namespace tavrelle::host
