// The response object. Write appends to the page in call order; the header members keep what the web
// server sends before the body. Header texts with line breaks or other control characters are refused
// (invalid argument), so that no page value can add a header line of its own; so are redirects to
// anything but http, https and relative addresses.
//
// Buffering: with Buffer True (the default) the answer goes out when the page ends or at Flush, which
// sends the head and what was written so far (send_out, when the page has a connection; else it is
// only marked sent), so that Clear keeps it and the head can no longer change. With Buffer False each
// write goes out as it is made. Once the head is written every header member fails with 0x80004005
// "The HTTP headers are already written ..."; Clear and Flush need Buffer True.
#include <algorithm>

#include "host/objects/internal/code_pages.h"
#include "host/objects/internal/cookies.h"
#include "host/objects/internal/gmt_dates.h"
#include "host/objects/internal/host_interfaces.h"
#include "host/objects/internal/page_objects.h"
#include "platform/automation/error.h"
#include "host/objects/session.h"
#include "platform/automation/safe_array.h"
#include "platform/services/clock.h"
#include "platform/services/locale_ids.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::host::internal {
namespace {

constexpr char16_t kSource[] = u"Response";
// The errors of buffering and of a head already written, as the classic host gave them.
constexpr char16_t kObjectSource[] = u"Response object";
constexpr char16_t kHeadWritten[] =
    u"The HTTP headers are already written to the client browser. Any HTTP header modifications must be made "
    u"before writing page content.";
constexpr char16_t kBufferingOn[] = u"Buffering cannot be turned off once it is already turned on.";
constexpr char16_t kBufferingNeeded[] = u"Buffering must be on.";
constexpr std::size_t kLogTextLimit = 80;  // characters AppendToLog adds to a line, at most

[[noreturn]] void refuse(const char16_t* what) {
  throw AutomationError(E_INVALIDARG, kSource, String(what) + u" holds a character that a header cannot carry");
}

// Tab and visible characters only.
void check_header_text(StringView text, const char16_t* what) {
  for (char16_t c : text)
    if ((c < 0x20 && c != u'\t') || c == 0x7F) refuse(what);
}

// "404 Not Found": a three-digit code from 100 to 599, then optionally a blank and a reason.
void check_status(StringView status) {
  check_header_text(status, u"The status");
  const bool code = status.size() >= 3 && status[0] >= u'1' && status[0] <= u'5' && status[1] >= u'0' &&
                    status[1] <= u'9' && status[2] >= u'0' && status[2] <= u'9';
  if (!code || (status.size() > 3 && status[3] != u' '))
    throw AutomationError(E_INVALIDARG, kSource, u"The status must start with a three-digit code");
}

// A redirect leads to an http or https address or to one relative to the page; any other scheme
// (javascript:, data:, file:, ...) is refused. Browsers skip leading blanks and drop tabs inside an
// address before they read its scheme, and so does this check.
void check_redirect_target(StringView url) {
  String seen;
  for (char16_t c : url)
    if (c != u'\t' && !(seen.empty() && c == u' ')) seen += c;
  auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  if (seen.empty() || !letter(seen[0])) return;
  std::size_t end = 1;
  while (end < seen.size() && (letter(seen[end]) || (seen[end] >= u'0' && seen[end] <= u'9') || seen[end] == u'+' ||
                               seen[end] == u'-' || seen[end] == u'.'))
    ++end;
  if (end >= seen.size() || seen[end] != u':') return;  // no scheme: a relative address
  String scheme = seen.substr(0, end);
  for (char16_t& c : scheme)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
  if (scheme != u"http" && scheme != u"https")
    throw AutomationError(E_INVALIDARG, kSource, u"A redirect goes to an http or https address or a relative one");
}

// Header names are tokens: visible characters other than separators.
void check_header_name(StringView name) {
  static constexpr StringView kSeparators = u"()<>@,;:\\\"/[]?={} \t";
  if (name.empty()) throw AutomationError(E_INVALIDARG, kSource, u"The header name is empty");
  for (char16_t c : name)
    if (c <= 0x20 || c >= 0x7F || kSeparators.find(c) != StringView::npos) refuse(u"The header name");
}

// Clear and Redirect: what was written since the last Flush.
void drop_unsent(ResponseState& state) {
  state.body.erase(state.sent_units);
  while (state.binary.size() > state.sent_pieces) {
    state.binary_bytes -= state.binary.back().second.size();
    state.binary.pop_back();
  }
}

class Response final : public HostObject<Response, IResponse> {
 public:
  explicit Response(std::shared_ptr<ResponseState> state) : state_(std::move(state)) {}

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult Write(const Variant& text) override {
    return catch_at_boundary([&] {
      if (text.is_string()) {
        if (!state_->ended) append_body(text.as_string());
      } else {
        String piece = to_text(text);
        if (!state_->ended) append_body(piece);
      }
      if (state_->ended) return;
      ++state_->write_count;
      send_unbuffered();
    });
  }
  HResult get_ContentType(String* result) override {
    *result = state_->content_type;
    return S_OK;
  }
  HResult put_ContentType(const String& value) override {
    return catch_at_boundary([&] {
      check_head_open(*state_);
      check_header_text(value, u"The content type");
      state_->content_type = value;
    });
  }
  HResult get_Status(String* result) override {
    *result = state_->status;
    return S_OK;
  }
  HResult put_Status(const String& value) override {
    return catch_at_boundary([&] {
      check_head_open(*state_);
      check_status(value);
      state_->status = value;
    });
  }
  HResult AddHeader(const String& name, const String& value) override {
    return catch_at_boundary([&] {
      check_head_open(*state_);
      check_header_name(name);
      check_header_text(value, u"The header value");
      state_->headers.emplace_back(name, value);
    });
  }
  HResult Redirect(const String& url) override {
    return catch_at_boundary([&] {
      check_head_open(*state_);
      check_header_text(url, u"The address");
      check_redirect_target(url);
      state_->status = u"302 Object moved";
      state_->headers.emplace_back(u"Location", url);
      drop_unsent(*state_);
      state_->redirected_to = url;
      state_->ended = true;
    });
  }
  HResult Clear() override {
    return catch_at_boundary([&] {
      if (!state_->buffer) throw AutomationError(E_FAIL, kObjectSource, kBufferingNeeded);
      drop_unsent(*state_);
    });
  }
  HResult End() override {
    state_->ended = true;
    return S_OK;
  }
  HResult get_Cookies(const Variant& name, Variant* result) override {
    return catch_at_boundary([&] {
      *result = Variant::object(name.is_empty() ? new_response_cookies(state_) : response_cookie_item(state_, name));
    });
  }
  HResult put_Cookies(const String& name, const Variant& value) override {
    return catch_at_boundary([&] { set_response_cookie(*state_, name, value); });
  }
  HResult get_Buffer(Variant* result) override {
    *result = Variant::boolean(state_->buffer);
    return S_OK;
  }
  HResult put_Buffer(bool buffer) override {
    return catch_at_boundary([&] {
      if (buffer == state_->buffer) return;
      if (!buffer && (state_->flushed || !state_->body.empty() || !state_->binary.empty()))
        throw AutomationError(E_FAIL, kObjectSource, kBufferingOn);
      check_head_open(*state_);
      state_->buffer = buffer;
    });
  }
  HResult Flush() override {
    return catch_at_boundary([&] {
      if (!state_->buffer) throw AutomationError(E_FAIL, kObjectSource, kBufferingNeeded);
      state_->flushed = true;
      state_->sent_units = state_->body.size();
      state_->sent_pieces = state_->binary.size();
      if (state_->send_out) state_->send_out();
    });
  }
  HResult get_Charset(String* result) override {
    *result = state_->charset;
    return S_OK;
  }
  // The body is written in the charset the page names, so that the Content-Type tells the truth.
  HResult put_Charset(const String& charset) override {
    return catch_at_boundary([&] {
      check_head_open(*state_);
      const std::int32_t code_page = code_page_of_charset(charset);
      if (code_page == 0)
        throw AutomationError(E_INVALIDARG, kSource,
                              u"The server writes pages in utf-8, windows-1252, iso-8859-1 or us-ascii, not " + charset);
      state_->code_page = code_page;
      state_->charset = charset;
    });
  }
  HResult get_CodePage(std::int32_t* result) override {
    *result = state_->code_page;
    return S_OK;
  }
  HResult put_CodePage(std::int32_t code_page) override {
    return catch_at_boundary([&] {
      if (code_page_name(code_page).empty())
        throw AutomationError(E_INVALIDARG, kSource,
                              u"The server writes pages in code page 65001, 1252, 28591 or 20127, not " +
                                  utf16(std::to_string(code_page)));
      // Text already written keeps no encoding of its own: the whole body is written in this one.
      check_head_open(*state_);
      state_->code_page = code_page;
      state_->charset.clear();
    });
  }
  HResult get_LCID(std::int32_t* result) override {
    *result = lcid_of(server_locale());
    return S_OK;
  }
  HResult put_LCID(std::int32_t lcid) override {
    return catch_at_boundary([&] {
      locale_for_page(lcid, kSource);
      if (state_->set_lcid) state_->set_lcid(lcid);
    });
  }
  HResult get_Expires(Variant* result) override {
    *result = state_->expires_minutes ? Variant::i4(*state_->expires_minutes) : Variant();
    return S_OK;
  }
  HResult put_Expires(std::int32_t minutes) override {
    return catch_at_boundary([&] {
      check_head_open(*state_);
      const double at = current_date_time() + minutes / 1440.0;
      gmt_text(at, u' ');
      state_->expires_minutes = minutes;
      expire_by(at);
    });
  }
  HResult get_ExpiresAbsolute(Variant* result) override {
    *result = state_->expires_absolute ? Variant::date(*state_->expires_absolute) : Variant();
    return S_OK;
  }
  // A date without a time expires at its midnight; a time without a date, at that time today.
  HResult put_ExpiresAbsolute(const Variant& date) override {
    return catch_at_boundary([&] {
      check_head_open(*state_);
      double at = to_date(date);
      if (at > -1 && at < 1) at = current_date() + (at < 0 ? -at : at);
      gmt_text(at, u' ');
      state_->expires_absolute = at;
      expire_by(at);
    });
  }
  HResult get_CacheControl(String* result) override {
    *result = state_->cache_control;
    return S_OK;
  }
  HResult put_CacheControl(const String& value) override {
    return catch_at_boundary([&] {
      check_head_open(*state_);
      check_header_text(value, u"The cache control");
      state_->cache_control = value;
    });
  }
  // An array of numbers 0 to 255 (what Request.BinaryRead gives) goes out as those bytes; a text as
  // the bytes of its UTF-16 units, low byte first.
  HResult BinaryWrite(const Variant& data) override {
    return catch_at_boundary([&] {
      const Variant& v = data.value();
      std::string bytes;
      if (v.is_array()) {
        for (const Variant& b : v.as_array().elements()) {
          const std::int32_t n = to_int32(b);
          if (n < 0 || n > 255) throw AutomationError(E_INVALIDARG, kSource, u"BinaryWrite takes bytes from 0 to 255");
          bytes += static_cast<char>(n);
        }
      } else {
        for (char16_t c : to_text(v)) {
          bytes += static_cast<char>(c & 0xFF);
          bytes += static_cast<char>(c >> 8);
        }
      }
      if (state_->ended || bytes.empty()) return;
      state_->binary_bytes += bytes.size();
      state_->binary.emplace_back(state_->body.size(), std::move(bytes));
      send_unbuffered();
    });
  }
  HResult get_IsClientConnected(Variant* result) override {
    *result = Variant::boolean(!state_->client_connected || state_->client_connected());
    return S_OK;
  }
  HResult AppendToLog(const String& text) override {
    String& log = state_->log_text;
    log += text.substr(0, kLogTextLimit - std::min(kLogTextLimit, log.size()));
    return S_OK;
  }
  // The content rating label, as a PICS-Label field.
  HResult PICS(const String& label) override {
    return catch_at_boundary([&] {
      check_head_open(*state_);
      check_header_text(label, u"The PICS label");
      state_->headers.emplace_back(u"PICS-Label", label);
    });
  }

 private:
  void send_unbuffered() {
    if (state_->buffer || !state_->send_out || (state_->body.empty() && state_->binary.empty())) return;
    state_->flushed = true;
    state_->send_out();
  }
  // A page of some size is written in a few hundred pieces: the body starts with room for a page's
  // worth (16 K units), so that it is not moved again at every doubling on the way there.
  void append_body(StringView piece) {
    constexpr std::size_t kFirstRoom = 16 * 1024;
    String& body = state_->body;
    if (body.capacity() < kFirstRoom && body.size() + piece.size() > body.capacity())
      body.reserve(std::max(kFirstRoom, body.size() + piece.size()));
    body += piece;
  }
  void expire_by(double at) {
    if (!state_->expires_at || at < *state_->expires_at) state_->expires_at = at;
  }

  std::shared_ptr<ResponseState> state_;
};

using K = MemberKind;
using T = VarType;

constexpr ParamDesc kText[] = {{"Text", T::Variant}};
constexpr ParamDesc kValue[] = {{"Value", T::String}};
constexpr ParamDesc kHeader[] = {{"Name", T::String}, {"Value", T::String}};
constexpr ParamDesc kUrl[] = {{"URL", T::String}};
constexpr ParamDesc kCookieName[] = {{"Name", T::Variant, false, true}};
constexpr ParamDesc kFlag[] = {{"Flag", T::Bool}};
constexpr ParamDesc kNumber[] = {{"Number", T::I4}};
constexpr ParamDesc kDate[] = {{"Date", T::Variant}};
constexpr ParamDesc kData[] = {{"Data", T::Variant}};
constexpr ParamDesc kCookieValue[] = {{"Name", T::String}, {"Value", T::Variant}};

constexpr FuncDesc kMembers[] = {
    {1, "Write", K::Method, kText, T::Empty},
    {2, "ContentType", K::PropertyGet, {}, T::String},
    {2, "ContentType", K::PropertyPut, kValue, T::Empty},
    {3, "Status", K::PropertyGet, {}, T::String},
    {3, "Status", K::PropertyPut, kValue, T::Empty},
    {4, "AddHeader", K::Method, kHeader, T::Empty},
    {5, "Redirect", K::Method, kUrl, T::Empty},
    {6, "Clear", K::Method, {}, T::Empty},
    {7, "End", K::Method, {}, T::Empty},
    {8, "Cookies", K::PropertyGet, kCookieName, T::Dispatch},
    {8, "Cookies", K::PropertyPut, kCookieValue, T::Empty},
    {9, "Buffer", K::PropertyGet, {}, T::Bool},
    {9, "Buffer", K::PropertyPut, kFlag, T::Empty},
    {10, "Flush", K::Method, {}, T::Empty},
    {11, "Charset", K::PropertyGet, {}, T::String},
    {11, "Charset", K::PropertyPut, kValue, T::Empty},
    {12, "CodePage", K::PropertyGet, {}, T::I4},
    {12, "CodePage", K::PropertyPut, kNumber, T::Empty},
    {13, "LCID", K::PropertyGet, {}, T::I4},
    {13, "LCID", K::PropertyPut, kNumber, T::Empty},
    {14, "Expires", K::PropertyGet, {}, T::Variant},
    {14, "Expires", K::PropertyPut, kNumber, T::Empty},
    {15, "ExpiresAbsolute", K::PropertyGet, {}, T::Variant},
    {15, "ExpiresAbsolute", K::PropertyPut, kDate, T::Empty},
    {16, "CacheControl", K::PropertyGet, {}, T::String},
    {16, "CacheControl", K::PropertyPut, kValue, T::Empty},
    {17, "BinaryWrite", K::Method, kData, T::Empty},
    {18, "IsClientConnected", K::PropertyGet, {}, T::Bool},
    {19, "AppendToLog", K::Method, kValue, T::Empty},
    {20, "PICS", K::Method, kValue, T::Empty},
};

constexpr InterfaceDesc kInterface{"IResponse", IID_IResponse, kHostInterfaceFlags, kMembers};

const InterfaceDesc& Response::interface_desc() { return kInterface; }
std::span<const Thunk> Response::thunks() {
  static constexpr Thunk kThunks[] = {
      thunk_of<&IResponse::Write>,     thunk_of<&IResponse::get_ContentType>, thunk_of<&IResponse::put_ContentType>,
      thunk_of<&IResponse::get_Status>, thunk_of<&IResponse::put_Status>,     thunk_of<&IResponse::AddHeader>,
      thunk_of<&IResponse::Redirect>,  thunk_of<&IResponse::Clear>,           thunk_of<&IResponse::End>,
      thunk_of<&IResponse::get_Cookies>, thunk_of<&IResponse::put_Cookies>,
      thunk_of<&IResponse::get_Buffer>, thunk_of<&IResponse::put_Buffer>, thunk_of<&IResponse::Flush>,
      thunk_of<&IResponse::get_Charset>, thunk_of<&IResponse::put_Charset>,
      thunk_of<&IResponse::get_CodePage>, thunk_of<&IResponse::put_CodePage>,
      thunk_of<&IResponse::get_LCID>, thunk_of<&IResponse::put_LCID>,
      thunk_of<&IResponse::get_Expires>, thunk_of<&IResponse::put_Expires>,
      thunk_of<&IResponse::get_ExpiresAbsolute>, thunk_of<&IResponse::put_ExpiresAbsolute>,
      thunk_of<&IResponse::get_CacheControl>, thunk_of<&IResponse::put_CacheControl>,
      thunk_of<&IResponse::BinaryWrite>, thunk_of<&IResponse::get_IsClientConnected>,
      thunk_of<&IResponse::AppendToLog>, thunk_of<&IResponse::PICS>,
  };
  static_assert(std::size(kThunks) == std::size(kMembers));
  return kThunks;
}

}  // namespace

void check_head_open(const ResponseState& state) {
  if (state.head_written()) throw AutomationError(E_FAIL, kObjectSource, kHeadWritten);
}

ComPtr<IDispatch> new_response(std::shared_ptr<ResponseState> state) {
  return ComPtr<IDispatch>::adopt(new Response(std::move(state)));
}

}  // namespace tavrelle::host::internal

namespace tavrelle::host {

void add_response_headers(const ResponseState& state, std::vector<std::pair<std::string, std::string>>& out) {
  out.reserve(out.size() + state.headers.size() + 2 + state.cookies.size());
  for (const auto& [name, value] : state.headers) out.emplace_back(utf8(name), utf8(value));
  out.emplace_back("Cache-Control", utf8(state.cache_control));
  if (state.expires_at) out.emplace_back("Expires", utf8(internal::gmt_text(*state.expires_at, u' ')));
  for (const ResponseCookie& c : state.cookies) out.emplace_back("Set-Cookie", utf8(internal::set_cookie_text(c)));
}

}  // namespace tavrelle::host
