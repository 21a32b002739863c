/*
 * Runs one compiled page for one request and turns what the host objects hold afterwards into a
 * PageOutcome. run_page builds the Response, Request and Server objects, passes them to the page's
 * programs in a PageScope, runs the chain of transfers, finishes the session and then reads the
 * response state back. The callbacks it hangs on those objects capture its local variables by
 * reference, so they are valid only during that call. run_error_page sends a failure's details
 * through run_page again as the last error. PageCache supplies both with compiled pages and
 * compiles a page again when a source file has changed.
 */
#include "host/pages/page_runner.h"

#include <cstdio>
#include <fstream>

#include "host/objects/session.h"
#include "host/pages/site_paths.h"
#include "host/pages/request_locale.h"
#include "host/pages/site_state.h"
#include "host/pages/two_languages.h"
#include "platform/text/ascii.h"
#include "platform/automation/error.h"

namespace tavrelle::pages {

namespace {

// Works byte by byte, which leaves UTF-8 intact: the bytes of multi-byte characters are all above
// 0x7F and match no case. Both kinds of quote are escaped, so the result also fits inside an
// attribute value.
std::string html_escape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

// "302 Object moved" -> 302, "Object moved". The response object only accepts a three-digit code.
void parse_status(const std::string& status, PageOutcome& out) {
  // A status shorter than three characters leaves `out.status` as it was. The reason starts at
  // index 4, past the space, so "404" alone gives an empty reason.
  if (status.size() >= 3) out.status = std::stoi(status.substr(0, 3));
  out.reason = status.size() > 4 ? status.substr(4) : "";
}

// The page that Server.Execute or Server.Transfer names: `path` from the root when it starts with
// "/", else from the folder of `current` (a virtual path); "." and ".." are resolved on the text.
PageLocation locate_page(const std::string& site_root, const std::string& current, StringView path) {
  std::error_code ec;
  const std::filesystem::path root = std::filesystem::canonical(site_root, ec);
  if (ec) throw AutomationError(E_FAIL, u"", u"The page has no site root to take other pages from");
  std::string text = utf8(path);
  // A query is cut off before the lookup: "x.asp?a=1" finds x.asp.
  text = text.substr(0, text.find('?'));
  std::vector<std::string> segments;
  // Called first for the current folder and then for the path, on the same `segments`, so that
  // ".." in the path can take folders away. From "/shop/cart.asp", "../x.asp" pushes "shop", pops
  // it, pushes "x.asp" and gives "/x.asp".
  auto add = [&](std::string_view p) {
    std::size_t at = 0;
    while (at <= p.size()) {
      std::size_t end = p.find_first_of("/\\", at);
      if (end == std::string_view::npos) end = p.size();
      const std::string_view part = p.substr(at, end - at);
      at = end + 1;
      if (part.empty() || part == ".") continue;
      if (part == "..") {
        // Climbing above the root is refused here, on the text, before the file system is asked.
        if (segments.empty()) throw AutomationError(E_FAIL, u"", u"The path leads outside the site root: " + String(path));
        segments.pop_back();
      } else {
        segments.emplace_back(part);
      }
    }
  };
  // The folder is everything before the last slash; for a page in the root it is empty and adds no
  // segment.
  if (text.empty() || (text[0] != '/' && text[0] != '\\')) add(std::string_view(current).substr(0, current.rfind('/')));
  add(text);
  std::string virtual_path;
  for (const std::string& s : segments) virtual_path += "/" + s;
  const ResolvedPath found = resolve_site_path(root, virtual_path.empty() ? "/" : virtual_path);
  if (found.verdict != PathVerdict::Found || found.is_directory)
    throw AutomationError(E_FAIL, u"", u"There is no page at " + String(path));
  // The virtual path is the resolver's, not the one joined above; it becomes part of the cache
  // key.
  return {root, found.file, found.virtual_path};
}

// The text of line `line` (from 1) of the site file at `virtual_path`; empty when it cannot be read.
String line_of(const std::string& site_root, const std::string& virtual_path, int line) {
  if (line < 1 || site_root.empty()) return {};
  // relative_path() drops the leading slash. Without it, joining an absolute path would replace
  // the site root instead of extending it.
  std::ifstream in(std::filesystem::path(site_root) / std::filesystem::path(virtual_path).relative_path(), std::ios::binary);
  std::string text;
  for (int i = 0; i < line; ++i)
    if (!std::getline(in, text)) return {};
  if (line == 1 && text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  // The file is read in binary and split at "\n", so a line that ends in CRLF still carries its
  // "\r".
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return utf16(text);
}

// What Server.GetLastError gives on the error page for `f`. The category is who raised the error,
// without the word "error" ("VBScript runtime"); the column counts from 1.
host::PageErrorDetails error_details(const ScriptFailure& f, const std::string& site_root) {
  host::PageErrorDetails e;
  e.number = f.number;
  e.category = f.source;
  // The suffix with its space is 6 characters: "VBScript runtime error" goes from 22 to 16.
  if (e.category.size() > 6 && e.category.ends_with(u" error")) e.category.resize(e.category.size() - 6);
  e.file = utf16(f.where.file);
  e.line = f.where.line;
  // The failure counts columns from 0, with a negative value for unknown; the result counts from 1
  // and keeps -1 for unknown.
  e.column = f.column >= 0 ? f.column + 1 : -1;
  e.description = f.description;
  // Text carried by the failure itself is preferred; otherwise the line is read from the page's
  // file on disk.
  e.source = f.source_text.empty() ? line_of(site_root, f.where.file, f.where.line) : f.source_text;
  if (f.number == kScriptTimedOut) e.asp_description = u"The page ran past its time limit and was stopped.";
  return e;
}

// The status, content type and fields of the response as it stands.
void read_head(const host::ResponseState& state, PageOutcome& out) {
  parse_status(utf8(state.status), out);
  out.content_type = content_type_with_charset(utf8(state.content_type), host::response_charset(state));
  host::add_response_headers(state, out.headers);
}

}  // namespace

// Replaces the charset parameter and keeps the others in order. With "windows-1252", "text/html;
// charset=utf-8; a=1" becomes "text/html; a=1; charset=windows-1252". A type that isn't textual,
// such as "image/png", comes back unchanged.
std::string content_type_with_charset(std::string type, std::string_view charset) {
  const std::string_view all = type;
  const std::string_view media = all.substr(0, all.find(';'));
  const auto is = [&media](std::string_view name) { return ascii_equal_case_blind(media, name); };
  const bool textual = ascii_starts_with_case_blind(media, "text/") || is("application/javascript") ||
                       is("application/json") || is("application/xml") ||
                       (media.size() >= 4 && ascii_equal_case_blind(media.substr(media.size() - 4), "+xml"));
  if (!textual) return type;
  // The charset is the one the body is written in, whatever charset the type names.
  std::string_view bare = media;
  while (!bare.empty() && bare.back() == ' ') bare.remove_suffix(1);
  std::string out;
  out.reserve(type.size() + charset.size() + 10);
  out += bare;
  std::size_t at = media.size();
  while (at < all.size()) {
    // `at` stands on a semicolon or at the end. The min turns "not found" into the end of the
    // string, so the last parameter also ends the loop.
    const std::size_t next = std::min(all.find(';', at + 1), all.size());
    std::string_view param = all.substr(at + 1, next - at - 1);
    // For a parameter of spaces only, the min removes all of it, and the empty rest is skipped
    // below.
    param.remove_prefix(std::min(param.find_first_not_of(' '), param.size()));
    if (!param.empty() && !ascii_starts_with_case_blind(param, "charset")) {
      out += "; ";
      out += param;
    }
    at = next;
  }
  out += "; charset=";
  out += charset;
  return out;
}

std::string failure_report_line(const ScriptFailure& f) {
  std::string line = f.where.file;
  // A line of 0 means that the place in the file isn't known, and the file then stands alone.
  if (f.where.line > 0) line += ":" + std::to_string(f.where.line);
  line += ": error " + hresult_text(f.number);
  if (!f.source.empty()) line += " from " + utf8(f.source);
  line += ": " + (f.description.empty() ? std::string("(no description)") : utf8(f.description));
  return line;
}

// As the classic host shows a failed page: the error's source and number ("VBScript runtime error
// '800a000d'"), its description, the page and line, and for a compile error the line's text with a
// mark under the place; then the number as a result code and as Err.Number shows it.
std::string failure_report_html(const ScriptFailure& f) {
  // Eight hex digits and the terminating null. The cast shows a negative number as its bit
  // pattern: E_FAIL, -2147467259, prints as 80004005.
  char hex[9];
  std::snprintf(hex, sizeof hex, "%08x", static_cast<unsigned>(f.number));
  const std::string source = utf8(f.source);
  // Keeps the heading from saying "error" twice: "VBScript runtime error" stays as it is, while
  // "Page compiler" becomes "Page compiler error".
  const bool says_error = source.size() >= 5 && ascii_equal_case_blind(std::string_view(source).substr(source.size() - 5), "error");
  std::string html =
      "<!DOCTYPE html>\r\n<html><head><meta charset=\"utf-8\"><title>500 Page error</title></head>\r\n"
      "<body><h1>Page error</h1>\r\n<p><b>";
  html += html_escape(source.empty() ? "error" : says_error ? source : source + " error");
  html += "</b> '" + std::string(hex) + "'</p>\r\n<p>" + html_escape(utf8(f.description)) + "</p>\r\n<p>" +
          html_escape(f.where.file);
  if (f.where.line > 0) html += ", line " + std::to_string(f.where.line);
  html += "</p>\r\n";
  if (!f.source_text.empty()) {
    html += "<pre>" + html_escape(utf8(f.source_text));
    // The column counts from 0, so column 4 gives "----^", with the mark under the fifth
    // character.
    if (f.column >= 0) html += "\r\n" + std::string(static_cast<std::size_t>(f.column), '-') + "^";
    html += "</pre>\r\n";
  }
  html += "<p>Error " + hresult_text(f.number) + " (" + std::to_string(f.number) + ")</p>\r\n</body></html>\r\n";
  return html;
}

PageOutcome run_page(const std::shared_ptr<const CompiledPage>& page, host::PageRequest request,
                     const host::PageSettings& settings, const PageLimits& limits, SiteState* site,
                     PageCache* other_pages, PageStream* stream) {
  PageOutcome out;
  const auto started = std::chrono::steady_clock::now();
  // Declared before the session and the host page, so it is destroyed after them; the response's
  // set_lcid callback refers to it.
  RequestLocale locale;
  std::optional<SessionRun> session;
  if (site) {
    // The cookie and HTTPS values have to be taken here, since the request is moved into the host
    // page below. A position not below size() means that the variable is absent.
    const host::ServerVariables& v = request.server_variables;
    const std::size_t cookie = v.position("HTTP_COOKIE");
    const std::size_t https = v.position("HTTPS");
    session.emplace(*site, std::string(cookie < v.size() ? v.value(cookie) : ""),
                    https < v.size() && ascii_equal_case_blind(v.value(https), "on"), page->session_state);
  }
  host::InMemoryPage host_page(std::move(request), settings);
  // An error page starts out with status 500, set before any of its code runs.
  if (settings.last_error) host_page.response_state().status = u"500 Internal Server Error";
  PageScope scope;
  scope.objects = {{"Response", host_page.response()}, {"Request", host_page.request()}, {"Server", host_page.server()}};
  scope.response = host_page.response();
  scope.ended = [&host_page] { return host_page.response_state().ended; };
  host_page.response_state().set_lcid = [&locale](std::int32_t lcid) { locale.set_lcid(lcid); };
  // Units already sent are counted too, so flushing doesn't give the page a fresh allowance under
  // `max_output`.
  scope.output_size = [&host_page] {
    const host::ResponseState& r = host_page.response_state();
    return r.units_sent_out + r.body.size() + r.binary_bytes;
  };
  scope.max_output = limits.max_response_units;
  // Empty at first. The scope carries its address so that the code running the programs can fill
  // it in; until then set_script_timeout does nothing.
  std::function<void(std::chrono::steady_clock::time_point)> move_deadline;
  scope.move_deadline = &move_deadline;
  host::PageRunnerHooks& hooks = host_page.runner_hooks();
  // Rounded up to whole seconds and at least 1: a limit of 1500 ms shows as 2, and 0 as 1.
  hooks.script_timeout_seconds = static_cast<std::int32_t>(
      std::max<std::int64_t>(1, std::chrono::ceil<std::chrono::seconds>(limits.script_timeout).count()));
  hooks.set_script_timeout = [&](std::int32_t seconds) {
    // The new limit counts from the start of the request, not from this call: 90 set after 30
    // seconds leaves 60.
    if (move_deadline) move_deadline(started + std::chrono::seconds(seconds));
  };
  // Server.Execute and Server.Transfer. The pages running now, innermost last; a failure of an
  // executed page ends the whole request as that page's failure.
  std::vector<std::shared_ptr<const CompiledPage>> running{page};
  std::optional<ScriptFailure> executed_failure;
  std::shared_ptr<const CompiledPage> transfer_to;
  host::ResponseState& response = host_page.response_state();
  // Two kinds of error leave here. A page that doesn't compile throws ScriptFailure, which the
  // hooks below turn into the end of the request; a missing or unreadable page throws
  // AutomationError, which passes through them to their caller.
  auto other_page = [&](StringView path) {
    const PageLocation where = locate_page(settings.site_root, running.back()->files.at(0), path);
    try {
      return other_pages->get(where);
    } catch (const PageSyntaxError& e) {
      throw ScriptFailure{E_FAIL, u"Page compiler", utf16(e.what()), e.where()};
    } catch (const std::system_error&) {
      throw AutomationError(E_FAIL, u"", u"There is no page at " + String(path));
    }
  };
  auto fail_request = [&](ScriptFailure f) {
    // The first failure is kept. Ending the response also stops the outer pages, which share it.
    if (!executed_failure) executed_failure = std::move(f);
    response.ended = true;
  };
  if (other_pages) {
    hooks.execute = [&](StringView path) {
      std::shared_ptr<const CompiledPage> other;
      try {
        other = other_page(path);
      } catch (ScriptFailure& f) {
        fail_request(std::move(f));
        return;
      }
      auto has_jscript = [](const CompiledPage& p) {
        return p.language->name() == "JScript" || (p.other_program && p.other_program->language->name() == "JScript");
      };
      if (has_jscript(*other) && has_jscript(*running.back()))
        throw AutomationError(E_FAIL, u"", u"A JScript page cannot execute another JScript page on this server");
      // Pushed before the run so that relative paths inside the executed page resolve from its own
      // folder. It shares the scope, so its output joins the same response and ending the response
      // there ends it for the callers too.
      running.push_back(other);
      std::optional<ScriptFailure> failed = run_page_programs(other, scope, limits);
      running.pop_back();
      if (failed) fail_request(std::move(*failed));
    };
    hooks.transfer = [&](StringView path) {
      try {
        // Only recorded here: the target runs in the loop further down, once the current page has
        // stopped because `ended` is set.
        transfer_to = other_page(path);
      } catch (ScriptFailure& f) {
        fail_request(std::move(f));
        return;
      }
      response.ended = true;
    };
  }
  if (stream) {
    // The head goes with the first flush (with the cookie of a new session); later flushes send the
    // body written since.
    response.send_out = [&] {
      if (!out.head_sent) {
        // A separate outcome, so `out` keeps its own headers for the end of the run; `head_sent`
        // makes this happen once.
        PageOutcome head;
        if (session) session->add_new_cookie(head.headers);
        read_head(response, head);
        stream->send_head(head);
        out.head_sent = true;
      }
      const std::string bytes = host::take_unsent_body(response);
      if (!bytes.empty()) stream->send_body(bytes);
    };
    response.client_connected = [stream] { return stream->connected(); };
  }
  const std::string& file = page->files.at(0);
  // A failure here keeps the page's programs from running, but the steps after them still run, so
  // the session is finished and the outcome filled in.
  if (session) out.failure = session->begin(scope, limits, file, locale);
  // Session.CodePage is the response's, for the output still to be written.
  if (session && !out.failure)
    session->follow_code_page([&response](std::int32_t code_page) {
      // Once the head is written it has already named a charset, so a later change is ignored.
      if (!response.head_written()) response.code_page = code_page;
    });
  // The directive's code page and locale hold for this page, over the session's.
  if (page->code_page != 0) response.code_page = page->code_page;
  if (!out.failure && page->lcid != 0) {
    try {
      // A locale that is refused fails the page before any of its programs run.
      locale.set_lcid(page->lcid);
    } catch (const AutomationError& e) {
      out.failure = ScriptFailure{e.number(), u"Page compiler", u"The directive's LCID " +
                                  utf16(std::to_string(page->lcid)) + u" names no locale", {file, 1}};
    }
  }
  // The response may already have been ended while the session began; the page is then skipped
  // without a failure.
  if (!out.failure && !response.ended) out.failure = run_page_programs(page, scope, limits);
  // Each transfer ends the page before it: a chain of them is bounded like includes are.
  for (int hops = 0; !out.failure && !executed_failure && transfer_to && hops < 16; ++hops) {
    running.assign(1, std::move(transfer_to));
    // Cleared before the run, so the loop goes on only if the new page transfers again. `ended`
    // was set by the transfer and must be reset, or the new page would stop at once.
    transfer_to = nullptr;
    response.ended = false;
    out.failure = run_page_programs(running.back(), scope, limits);
  }
  // A failure of the outer page takes precedence; one from an executed page is used only when
  // there is no other.
  if (!out.failure && executed_failure) out.failure = std::move(executed_failure);
  if (session) {
    // Runs after a failure as well, but its own failure is reported only if none came before.
    auto ended = session->finish(scope, limits, file, out.headers);
    if (!out.failure) out.failure = std::move(ended);
  }
  try {
    host_page.end_page();
  } catch (const AutomationError& e) {
    if (!out.failure) out.failure = ScriptFailure{e.number(), e.source(), e.description(), {page->files.at(0), 0}};
  }
  const host::ResponseState& state = host_page.response_state();
  if (!out.head_sent) read_head(state, out);
  out.body = host::response_body(state);
  // With the head gone the status can't change any more, so the report is appended to the body.
  // Otherwise the body is left alone and the caller finds the failure in `out.failure`.
  if (out.head_sent && out.failure) out.body += failure_report_html(*out.failure);
  out.log_text = utf8(state.log_text);
  return out;
}

// An empty result means that no error page could answer: none is configured, it can't be found or
// compiled, or it failed itself.
std::optional<PageOutcome> run_error_page(const ScriptFailure& failure, host::PageRequest request,
                                          const host::PageSettings& settings, const PageLimits& limits,
                                          SiteState* site, PageCache& pages) {
  if (settings.error_page.empty()) return std::nullopt;
  std::shared_ptr<const CompiledPage> page;
  try {
    // With "/" as the current page, a relative setting is taken from the site root.
    page = pages.get(locate_page(settings.site_root, "/", utf16(settings.error_page)));
  } catch (const AutomationError&) {
    return std::nullopt;
  } catch (const std::exception&) {  // it does not compile, or cannot be read
    return std::nullopt;
  }
  host::PageSettings answering = settings;
  answering.last_error = error_details(failure, settings.site_root);
  // No stream is passed, so the result of a failing error page can still be dropped whole.
  PageOutcome out = run_page(page, std::move(request), answering, limits, site, &pages);
  if (out.failure) return std::nullopt;
  return out;
}

std::shared_ptr<const CompiledPage> PageCache::get(const PageLocation& page, const FileStamp* seen) {
  // Both paths are in the key because a compiled page carries its virtual path in `files`: one
  // file reached under two virtual paths is compiled for each.
  const std::string key = page.virtual_path + '\n' + page.file.string();
  std::shared_ptr<const CompiledPage> known;
  {
    // The shared lock covers only the lookup. The copied pointer keeps the page alive while its
    // files are checked, even if another thread replaces the entry.
    std::shared_lock lock(mutex_);
    if (auto it = pages_.find(key); it != pages_.end()) known = it->second;
  }
  if (known) {
    bool fresh = true;
    // `seen` is a stamp the caller already has for the page's own file, which saves a stat; only
    // versions are compared, since its path may be empty. Included files are checked on disk, and
    // one change is enough to compile again.
    for (const FileStamp& s : known->sources)
      if (seen && s.path.native() == page.file.native() ? !same_version(s, *seen) : !still_stamped(s)) {
        fresh = false;
        break;
      }
    if (fresh) return known;
  }
  // Compiled without the lock, so other requests aren't held up. Two threads may compile the same
  // page at once; each returns its own result and the later store stays. If compiling throws, the
  // map is left unchanged.
  auto compiled = std::make_shared<const CompiledPage>(compile_page(page, *languages_));
  std::lock_guard lock(mutex_);
  pages_[key] = compiled;
  return compiled;
}

}  // namespace tavrelle::pages
