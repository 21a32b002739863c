// The request's cookies: Request.Cookies, read from the Cookie header, and one cookie of it.
//
// Names compare without regard to case (ASCII letters). Errors: a position outside 1 to Count
// 0x800A0009 "Subscript out of range".
#include "host/objects/internal/cookies.h"
#include "host/objects/internal/host_interfaces.h"
#include "host/objects/session.h"
#include "platform/automation/enumeration.h"
#include "platform/automation/error.h"
#include "platform/services/variant_conversion.h"
#include "platform/text/url_encoding.h"

namespace tavrelle::host::internal {
namespace {

String decoded(StringView text) { return utf16(percent_decode(utf8(text), Plus::Blank)); }

StringView trimmed(StringView s) {
  while (!s.empty() && (s.front() == u' ' || s.front() == u'\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == u' ' || s.back() == u'\t')) s.remove_suffix(1);
  return s;
}

std::size_t position_of(const Variant& index, std::size_t count) {
  const std::int32_t i = to_int32(index);
  if (i < 1 || static_cast<std::size_t>(i) > count)
    throw AutomationError(CTL_E_SUBSCRIPTOUTOFRANGE, u"Request", standard_description(CTL_E_SUBSCRIPTOUTOFRANGE));
  return static_cast<std::size_t>(i - 1);
}

ComPtr<IDispatch> names_enumerator(const auto& named) {
  std::vector<Variant> names;
  names.reserve(named.size());
  for (const auto& n : named) {
    if constexpr (requires { n.name; }) {
      names.push_back(Variant::string(n.name));
    } else {
      names.push_back(Variant::string(n.first));
    }
  }
  return list_enumerator(std::move(names));
}

class RequestCookieObject final : public HostObject<RequestCookieObject, IRequestCookie> {
 public:
  explicit RequestCookieObject(RequestCookie cookie) : cookie_(std::move(cookie)) {}

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult get_Item(const Variant& key, Variant* result) override {
    return catch_at_boundary([&] {
      if (key.is_empty()) {
        *result = Variant::string(cookie_.value);
        return;
      }
      if (key.is_number()) {
        *result = Variant::string(cookie_.keys[position_of(key, cookie_.keys.size())].second);
        return;
      }
      const String name = to_text(key);
      for (const auto& [k, v] : cookie_.keys)
        if (same_state_name(k, name)) {
          *result = Variant::string(v);
          return;
        }
      *result = Variant::string(String());
    });
  }
  HResult get_HasKeys(Variant* result) override {
    *result = Variant::boolean(!cookie_.keys.empty());
    return S_OK;
  }
  HResult get_Count(std::int32_t* result) override {
    *result = static_cast<std::int32_t>(cookie_.keys.size());
    return S_OK;
  }
  HResult get_Key(const Variant& index, Variant* result) override {
    return catch_at_boundary(
        [&] { *result = Variant::string(cookie_.keys[position_of(index, cookie_.keys.size())].first); });
  }
  HResult get__NewEnum(Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::object(names_enumerator(cookie_.keys)); });
  }

 private:
  RequestCookie cookie_;
};

class RequestCookies final : public HostObject<RequestCookies, IRequestCollection> {
 public:
  explicit RequestCookies(std::vector<RequestCookie> cookies) : cookies_(std::move(cookies)) {}

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult get_Item(const Variant& key, Variant* result) override {
    return catch_at_boundary([&] {
      if (key.is_number()) {
        *result = Variant::object(new_request_cookie(cookies_[position_of(key, cookies_.size())]));
        return;
      }
      const String name = key.is_empty() ? String() : to_text(key);
      for (const RequestCookie& c : cookies_)
        if (same_state_name(c.name, name)) {
          *result = Variant::object(new_request_cookie(c));
          return;
        }
      *result = Variant::object(new_request_cookie({name, {}, {}}));
    });
  }
  HResult get_Count(std::int32_t* result) override {
    *result = static_cast<std::int32_t>(cookies_.size());
    return S_OK;
  }
  HResult get_Key(const Variant& index, Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::string(cookies_[position_of(index, cookies_.size())].name); });
  }
  HResult get__NewEnum(Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::object(names_enumerator(cookies_)); });
  }

 private:
  std::vector<RequestCookie> cookies_;
};

using K = MemberKind;
using T = VarType;

constexpr ParamDesc kOptionalKey[] = {{"Key", T::Variant, false, true}};
constexpr ParamDesc kIndex[] = {{"Index", T::Variant}};

constexpr FuncDesc kCookieMembers[] = {
    {0, "Item", K::PropertyGet, kOptionalKey, T::String},
    {1, "HasKeys", K::PropertyGet, {}, T::Bool},
    {2, "Count", K::PropertyGet, {}, T::I4},
    {3, "Key", K::PropertyGet, kIndex, T::String},
    {kDispIdNewEnum, "_NewEnum", K::PropertyGet, {}, T::Variant},
};
constexpr FuncDesc kCollectionMembers[] = {
    {0, "Item", K::PropertyGet, kOptionalKey, T::Variant},
    {1, "Count", K::PropertyGet, {}, T::I4},
    {2, "Key", K::PropertyGet, kIndex, T::String},
    {kDispIdNewEnum, "_NewEnum", K::PropertyGet, {}, T::Variant},
};

constexpr InterfaceDesc kCookieInterface{"IReadCookie", IID_IRequestCookie, kHostInterfaceFlags, kCookieMembers};
constexpr InterfaceDesc kCollectionInterface{"IRequestDictionary", IID_IRequestCollection, kHostInterfaceFlags,
                                             kCollectionMembers};

const InterfaceDesc& RequestCookieObject::interface_desc() { return kCookieInterface; }
std::span<const Thunk> RequestCookieObject::thunks() {
  static constexpr Thunk kThunks[] = {thunk_of<&IRequestCookie::get_Item>, thunk_of<&IRequestCookie::get_HasKeys>,
                                      thunk_of<&IRequestCookie::get_Count>, thunk_of<&IRequestCookie::get_Key>,
                                      thunk_of<&IRequestCookie::get__NewEnum>};
  static_assert(std::size(kThunks) == std::size(kCookieMembers));
  return kThunks;
}

const InterfaceDesc& RequestCookies::interface_desc() { return kCollectionInterface; }
std::span<const Thunk> RequestCookies::thunks() {
  static constexpr Thunk kThunks[] = {thunk_of<&IRequestCollection::get_Item>, thunk_of<&IRequestCollection::get_Count>,
                                      thunk_of<&IRequestCollection::get_Key>, thunk_of<&IRequestCollection::get__NewEnum>};
  static_assert(std::size(kThunks) == std::size(kCollectionMembers));
  return kThunks;
}

}  // namespace

std::vector<RequestCookie> parse_cookie_header(StringView header) {
  std::vector<RequestCookie> cookies;
  std::size_t start = 0;
  while (start <= header.size()) {
    std::size_t end = header.find(u';', start);
    if (end == StringView::npos) end = header.size();
    const StringView part = trimmed(header.substr(start, end - start));
    start = end + 1;
    const std::size_t eq = part.find(u'=');
    const String name = decoded(trimmed(part.substr(0, eq)));
    if (name.empty()) continue;
    bool known = false;
    for (const RequestCookie& c : cookies) known = known || same_state_name(c.name, name);
    if (known) continue;
    RequestCookie cookie{name, {}, {}};
    const StringView raw = eq == StringView::npos ? StringView() : trimmed(part.substr(eq + 1));
    if (raw.find(u'=') == StringView::npos) {
      cookie.value = decoded(raw);
    } else {
      cookie.value = String(raw);
      std::size_t at = 0;
      while (at <= raw.size()) {
        std::size_t amp = raw.find(u'&', at);
        if (amp == StringView::npos) amp = raw.size();
        const StringView pair = raw.substr(at, amp - at);
        at = amp + 1;
        if (pair.empty()) continue;
        const std::size_t k = pair.find(u'=');
        cookie.keys.emplace_back(decoded(pair.substr(0, k)),
                                 k == StringView::npos ? String() : decoded(pair.substr(k + 1)));
      }
    }
    cookies.push_back(std::move(cookie));
  }
  return cookies;
}

ComPtr<IDispatch> new_request_cookies(std::vector<RequestCookie> cookies) {
  return ComPtr<IDispatch>::adopt(new RequestCookies(std::move(cookies)));
}

ComPtr<IDispatch> new_request_cookie(RequestCookie cookie) {
  return ComPtr<IDispatch>::adopt(new RequestCookieObject(std::move(cookie)));
}

}  // namespace tavrelle::host::internal
