// The response object. Write appends to the page in call order; the header members keep what the web
// server sends before the body. Header texts with line breaks or other control characters are refused
// (invalid argument), so that no page value can add a header line of its own; so are redirects to
// anything but http, https and relative addresses.
#include <algorithm>

#include "host/objects/internal/cookies.h"
#include "host/objects/internal/host_interfaces.h"
#include "host/objects/internal/page_objects.h"
#include "platform/automation/error.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::host::internal {
namespace {

constexpr char16_t kSource[] = u"Response";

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
    });
  }
  HResult get_ContentType(String* result) override {
    *result = state_->content_type;
    return S_OK;
  }
  HResult put_ContentType(const String& value) override {
    return catch_at_boundary([&] {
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
      check_status(value);
      state_->status = value;
    });
  }
  HResult AddHeader(const String& name, const String& value) override {
    return catch_at_boundary([&] {
      check_header_name(name);
      check_header_text(value, u"The header value");
      state_->headers.emplace_back(name, value);
    });
  }
  HResult Redirect(const String& url) override {
    return catch_at_boundary([&] {
      check_header_text(url, u"The address");
      check_redirect_target(url);
      state_->status = u"302 Object moved";
      state_->headers.emplace_back(u"Location", url);
      state_->body.clear();
      state_->ended = true;
    });
  }
  HResult Clear() override {
    state_->body.clear();
    return S_OK;
  }
  HResult End() override {
    state_->ended = true;
    return S_OK;
  }
  HResult get_Cookies(const String& name, Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::object(new_response_cookie(state_, name)); });
  }
  HResult put_Cookies(const String& name, const Variant& value) override {
    return catch_at_boundary([&] { set_response_cookie(*state_, name, value); });
  }

 private:
  // A page of some size is written in a few hundred pieces: the body starts with room for a page's
  // worth (16 K units), so that it is not moved again at every doubling on the way there.
  void append_body(StringView piece) {
    constexpr std::size_t kFirstRoom = 16 * 1024;
    String& body = state_->body;
    if (body.capacity() < kFirstRoom && body.size() + piece.size() > body.capacity())
      body.reserve(std::max(kFirstRoom, body.size() + piece.size()));
    body += piece;
  }
  std::shared_ptr<ResponseState> state_;
};

using K = MemberKind;
using T = VarType;

constexpr ParamDesc kText[] = {{"Text", T::Variant}};
constexpr ParamDesc kValue[] = {{"Value", T::String}};
constexpr ParamDesc kHeader[] = {{"Name", T::String}, {"Value", T::String}};
constexpr ParamDesc kUrl[] = {{"URL", T::String}};
constexpr ParamDesc kCookieName[] = {{"Name", T::String}};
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
};

constexpr InterfaceDesc kInterface{"IResponse", IID_IResponse, kHostInterfaceFlags, kMembers};

const InterfaceDesc& Response::interface_desc() { return kInterface; }
std::span<const Thunk> Response::thunks() {
  static constexpr Thunk kThunks[] = {
      thunk_of<&IResponse::Write>,     thunk_of<&IResponse::get_ContentType>, thunk_of<&IResponse::put_ContentType>,
      thunk_of<&IResponse::get_Status>, thunk_of<&IResponse::put_Status>,     thunk_of<&IResponse::AddHeader>,
      thunk_of<&IResponse::Redirect>,  thunk_of<&IResponse::Clear>,           thunk_of<&IResponse::End>,
      thunk_of<&IResponse::get_Cookies>, thunk_of<&IResponse::put_Cookies>,
  };
  static_assert(std::size(kThunks) == std::size(kMembers));
  return kThunks;
}

}  // namespace

ComPtr<IDispatch> new_response(std::shared_ptr<ResponseState> state) {
  return ComPtr<IDispatch>::adopt(new Response(std::move(state)));
}

}  // namespace tavrelle::host::internal

namespace tavrelle::host {

std::vector<std::pair<String, String>> response_headers(const ResponseState& state) {
  std::vector<std::pair<String, String>> headers = state.headers;
  for (const ResponseCookie& c : state.cookies) headers.emplace_back(u"Set-Cookie", internal::set_cookie_text(c));
  return headers;
}

}  // namespace tavrelle::host
