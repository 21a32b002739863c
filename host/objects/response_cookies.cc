// The response's cookies: Response.Cookies("name") and the Set-Cookie fields they become.
//
// Names, values and keys are form-encoded as they go out, so none of them can end the field or add
// an attribute. Domain and Path are written as given, after the header check (no control
// characters): a Path of "/; HttpOnly" marks the cookie HttpOnly as classic pages do it, and the
// HttpOnly property does the same directly.
//
// Response.Cookies without a name is the collection of the cookies set so far: Item by name (adding
// it, as Response.Cookies("name") does) or by 1-based position, Count, Key(i), For Each over the
// names. A cookie's For Each goes over its keys.
#include "host/objects/internal/cookies.h"
#include "host/objects/internal/gmt_dates.h"
#include "host/objects/internal/host_interfaces.h"
#include "host/objects/internal/url_encoding.h"
#include "host/objects/session.h"
#include "platform/automation/enumeration.h"
#include "platform/automation/error.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::host::internal {
namespace {

constexpr char16_t kSource[] = u"Response.Cookies";

void check_attribute(StringView text, const char16_t* what) {
  for (char16_t c : text)
    if (c < 0x20 || c == 0x7F)
      throw AutomationError(E_INVALIDARG, kSource, String(what) + u" holds a character that a header cannot carry");
}

ResponseCookie& cookie_named(ResponseState& state, StringView name) {
  check_head_open(state);
  if (name.empty()) throw AutomationError(E_INVALIDARG, kSource, u"A cookie needs a name");
  for (ResponseCookie& c : state.cookies)
    if (same_state_name(c.name, name)) return c;
  ResponseCookie& added = state.cookies.emplace_back();
  added.name = String(name);
  return added;
}

const ResponseCookie& cookie_at(const ResponseState& state, const Variant& index) {
  const std::int32_t i = to_int32(index);
  if (i < 1 || static_cast<std::size_t>(i) > state.cookies.size())
    throw AutomationError(CTL_E_SUBSCRIPTOUTOFRANGE, kSource, standard_description(CTL_E_SUBSCRIPTOUTOFRANGE));
  return state.cookies[static_cast<std::size_t>(i - 1)];
}

// A cookie named by its name, or by its 1-based position among those set.
String name_of(const ResponseState& state, const Variant& key) {
  return key.is_number() ? cookie_at(state, key).name : text_of(key);
}

class ResponseCookieObject final : public HostObject<ResponseCookieObject, IResponseCookie> {
 public:
  ResponseCookieObject(std::shared_ptr<ResponseState> state, String name)
      : state_(std::move(state)), name_(std::move(name)) {}

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  // `Cookies("c") = v` and `Cookies("c")("k") = v`; a key's value replaces a plain value and the
  // other way round.
  HResult put_Item(const Variant& key, const Variant& value) override {
    return catch_at_boundary([&] {
      ResponseCookie& c = cookie();
      const String text = to_text(value);
      if (key.is_empty()) {
        c.value = text;
        c.keys.clear();
        return;
      }
      const String k = to_text(key);
      c.value.clear();
      for (auto& [name, v] : c.keys)
        if (same_state_name(name, k)) {
          v = text;
          return;
        }
      c.keys.emplace_back(k, text);
    });
  }
  HResult get_HasKeys(Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::boolean(!cookie().keys.empty()); });
  }
  HResult put_Expires(const Variant& date) override {
    return catch_at_boundary([&] {
      const double d = to_date(date);
      gmt_text(d, u'-');  // refuses a date it cannot write now, not at the end of the page
      cookie().expires = d;
    });
  }
  HResult put_Domain(const String& domain) override {
    return catch_at_boundary([&] {
      check_attribute(domain, u"The domain");
      cookie().domain = domain;
    });
  }
  HResult put_Path(const String& path) override {
    return catch_at_boundary([&] {
      check_attribute(path, u"The path");
      cookie().path = path;
    });
  }
  HResult put_Secure(bool secure) override {
    return catch_at_boundary([&] { cookie().secure = secure; });
  }
  HResult put_HttpOnly(bool http_only) override {
    return catch_at_boundary([&] { cookie().http_only = http_only; });
  }
  HResult get__NewEnum(Variant* result) override {
    return catch_at_boundary([&] {
      std::vector<Variant> keys;
      for (const auto& key : cookie().keys) keys.push_back(Variant::string(key.first));
      *result = Variant::object(list_enumerator(std::move(keys)));
    });
  }

 private:
  ResponseCookie& cookie() { return cookie_named(*state_, name_); }

  std::shared_ptr<ResponseState> state_;
  String name_;
};

class ResponseCookies final : public HostObject<ResponseCookies, IResponseCookies> {
 public:
  explicit ResponseCookies(std::shared_ptr<ResponseState> state) : state_(std::move(state)) {}

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult get_Item(const Variant& key, Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::object(new_response_cookie(state_, name_of(*state_, key))); });
  }
  HResult put_Item(const Variant& key, const Variant& value) override {
    return catch_at_boundary([&] { set_response_cookie(*state_, name_of(*state_, key), value); });
  }
  HResult get_Count(std::int32_t* result) override {
    *result = static_cast<std::int32_t>(state_->cookies.size());
    return S_OK;
  }
  HResult get_Key(const Variant& index, Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::string(cookie_at(*state_, index).name); });
  }
  HResult get__NewEnum(Variant* result) override {
    return catch_at_boundary([&] {
      std::vector<Variant> names;
      for (const ResponseCookie& c : state_->cookies) names.push_back(Variant::string(c.name));
      *result = Variant::object(list_enumerator(std::move(names)));
    });
  }

 private:
  std::shared_ptr<ResponseState> state_;
};

using K = MemberKind;
using T = VarType;

constexpr ParamDesc kKeyValue[] = {{"Key", T::Variant, false, true}, {"Value", T::Variant}};
constexpr ParamDesc kDate[] = {{"Date", T::Variant}};
constexpr ParamDesc kText[] = {{"Text", T::String}};
constexpr ParamDesc kFlag[] = {{"Flag", T::Bool}};

constexpr FuncDesc kMembers[] = {
    {0, "Item", K::PropertyPut, kKeyValue, T::Empty},
    {1, "HasKeys", K::PropertyGet, {}, T::Bool},
    {2, "Expires", K::PropertyPut, kDate, T::Empty},
    {3, "Domain", K::PropertyPut, kText, T::Empty},
    {4, "Path", K::PropertyPut, kText, T::Empty},
    {5, "Secure", K::PropertyPut, kFlag, T::Empty},
    {6, "HttpOnly", K::PropertyPut, kFlag, T::Empty},
    {kDispIdNewEnum, "_NewEnum", K::PropertyGet, {}, T::Variant},
};

constexpr ParamDesc kName[] = {{"Name", T::Variant}};
constexpr ParamDesc kNameValue[] = {{"Name", T::Variant}, {"Value", T::Variant}};
constexpr ParamDesc kIndex[] = {{"Index", T::Variant}};

constexpr FuncDesc kCollectionMembers[] = {
    {0, "Item", K::PropertyGet, kName, T::Dispatch},
    {0, "Item", K::PropertyPut, kNameValue, T::Empty},
    {1, "Count", K::PropertyGet, {}, T::I4},
    {2, "Key", K::PropertyGet, kIndex, T::String},
    {kDispIdNewEnum, "_NewEnum", K::PropertyGet, {}, T::Variant},
};

constexpr InterfaceDesc kInterface{"IWriteCookie", IID_IResponseCookie, kHostInterfaceFlags, kMembers};
constexpr InterfaceDesc kCollectionInterface{"IRequestDictionary", IID_IResponseCookies, kHostInterfaceFlags,
                                             kCollectionMembers};

const InterfaceDesc& ResponseCookieObject::interface_desc() { return kInterface; }
std::span<const Thunk> ResponseCookieObject::thunks() {
  static constexpr Thunk kThunks[] = {
      thunk_of<&IResponseCookie::put_Item>,   thunk_of<&IResponseCookie::get_HasKeys>,
      thunk_of<&IResponseCookie::put_Expires>, thunk_of<&IResponseCookie::put_Domain>,
      thunk_of<&IResponseCookie::put_Path>,   thunk_of<&IResponseCookie::put_Secure>,
      thunk_of<&IResponseCookie::put_HttpOnly>, thunk_of<&IResponseCookie::get__NewEnum>,
  };
  static_assert(std::size(kThunks) == std::size(kMembers));
  return kThunks;
}

const InterfaceDesc& ResponseCookies::interface_desc() { return kCollectionInterface; }
std::span<const Thunk> ResponseCookies::thunks() {
  static constexpr Thunk kThunks[] = {thunk_of<&IResponseCookies::get_Item>, thunk_of<&IResponseCookies::put_Item>,
                                      thunk_of<&IResponseCookies::get_Count>, thunk_of<&IResponseCookies::get_Key>,
                                      thunk_of<&IResponseCookies::get__NewEnum>};
  static_assert(std::size(kThunks) == std::size(kCollectionMembers));
  return kThunks;
}

}  // namespace

ComPtr<IDispatch> new_response_cookie(std::shared_ptr<ResponseState> state, StringView name) {
  cookie_named(*state, name);
  return ComPtr<IDispatch>::adopt(new ResponseCookieObject(std::move(state), String(name)));
}

ComPtr<IDispatch> response_cookie_item(std::shared_ptr<ResponseState> state, const Variant& key) {
  const String name = name_of(*state, key);
  return new_response_cookie(std::move(state), name);
}

ComPtr<IDispatch> new_response_cookies(std::shared_ptr<ResponseState> state) {
  return ComPtr<IDispatch>::adopt(new ResponseCookies(std::move(state)));
}

void set_response_cookie(ResponseState& state, StringView name, const Variant& value) {
  ResponseCookie& c = cookie_named(state, name);
  c.value = to_text(value);
  c.keys.clear();
}

String set_cookie_text(const ResponseCookie& cookie) {
  String text = url_encode(cookie.name) + u'=';
  if (cookie.keys.empty()) {
    text += url_encode(cookie.value);
  } else {
    for (std::size_t i = 0; i < cookie.keys.size(); ++i) {
      if (i) text += u'&';
      text += url_encode(cookie.keys[i].first) + u'=' + url_encode(cookie.keys[i].second);
    }
  }
  if (cookie.expires) text += u"; expires=" + gmt_text(*cookie.expires, u'-');
  if (!cookie.domain.empty()) text += u"; domain=" + cookie.domain;
  if (!cookie.path.empty()) text += u"; path=" + cookie.path;
  if (cookie.secure) text += u"; secure";
  if (cookie.http_only) text += u"; HttpOnly";
  return text;
}

}  // namespace tavrelle::host::internal
