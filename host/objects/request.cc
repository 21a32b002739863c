// The request object. Field names match without regard to case (ASCII letters); a name given several
// times yields its values joined by ", ". The default member looks in the query string, the posted
// form, the cookies, the client certificate (always empty: the server speaks plain HTTP) and the
// server variables, in that order; a field none of them holds is Empty.
//
// The body is read either as the form or by BinaryRead, never both: BinaryRead after the form was
// read, or the form after BinaryRead, fails (0x80004005). BinaryRead(count) gives the next `count`
// bytes (fewer at the end, and `count` then says how many) as an array of numbers 0 to 255, from 0.
//
// Form, QueryString and ServerVariables take a number for a name: the field at that 1-based position
// among the distinct names (Subscript out of range past them), so `Request.Form(i)` reads the i-th.
// Form and QueryString with a name give the list of that field's values (Count, 0 for an absent
// name; Item(i); For Each; and the values joined by ", " as its default, which is what reading it as
// text gives, or Empty for an absent name). ServerVariables with a name gives its text, or for a name given several times the list. Without a
// name they give a collection of their own over the distinct names, in the order each first came:
// Item by name or by 1-based position (without either, the text as the request carried it: the query
// string, the form's body; the server variables joined as "name=value&..."), Count, Key by position,
// and For Each over the names.
//
// Request.Cookies and Request(name) leave out the host's session cookie; HTTP_COOKIE carries it.
#include <algorithm>
#include <optional>

#include "host/objects/internal/cookies.h"
#include "host/objects/internal/host_interfaces.h"
#include "host/objects/internal/page_objects.h"
#include "host/objects/internal/url_encoding.h"
#include "host/objects/session_cookie.h"
#include "platform/automation/enumeration.h"
#include "platform/automation/error.h"
#include "platform/automation/late_bound.h"
#include "platform/automation/safe_array.h"
#include "platform/services/variant_conversion.h"

namespace tavrelle::host::internal {
namespace {

using Fields = std::vector<std::pair<String, String>>;

bool same_name(StringView a, StringView b) {
  if (a.size() != b.size()) return false;
  auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  return true;
}

std::vector<String> values_of(const Fields& fields, StringView name) {
  std::vector<String> values;
  for (const auto& [n, v] : fields)
    if (same_name(n, name)) values.push_back(v);
  return values;
}

std::optional<String> find_field(const Fields& fields, StringView name) {
  std::optional<String> found;
  for (String& v : values_of(fields, name)) {
    if (found) {
      *found += u", ";
      *found += v;
    } else {
      found = std::move(v);
    }
  }
  return found;
}

// Each name once, as first spelled, in the order of first appearance.
std::vector<String> distinct_names(const Fields& fields) {
  std::vector<String> names;
  for (const auto& field : fields) {
    bool seen = false;
    for (const String& n : names) seen = seen || same_name(n, field.first);
    if (!seen) names.push_back(field.first);
  }
  return names;
}

// "USER_AGENT" gives "User-Agent": a field name as browsers spell it.
String raw_field_name(StringView variable) {
  String name;
  bool word_start = true;
  for (char16_t c : variable) {
    if (c == u'_') {
      name += u'-';
      word_start = true;
      continue;
    }
    if (word_start && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (!word_start && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    name += c;
    word_start = false;
  }
  return name;
}

// The server variables the host derives from those the request carries, when the request does not
// name them: ALL_HTTP ("HTTP_NAME:value" lines) and ALL_RAW ("Name: value" lines) from the HTTP_
// fields, HTTP_VERSION, SERVER_PORT_SECURE, GATEWAY_INTERFACE, APPL_MD_PATH, INSTANCE_ID, and the
// authentication variables, empty: the server authenticates nobody.
constexpr const char16_t* kDerivedVariables[] = {
    u"ALL_HTTP",   u"ALL_RAW",   u"HTTP_VERSION",  u"SERVER_PORT_SECURE", u"GATEWAY_INTERFACE", u"APPL_MD_PATH",
    u"INSTANCE_ID", u"AUTH_TYPE", u"AUTH_USER",     u"AUTH_PASSWORD",      u"LOGON_USER",        u"REMOTE_USER"};

// The value the host derives for `name`; none when `name` is not derived or the request names it.
// Built only when asked for: most pages read a few variables, if any.
std::optional<String> derived_variable(const ServerVariables& given, StringView name) {
  const auto* known = std::find_if(std::begin(kDerivedVariables), std::end(kDerivedVariables),
                                   [&](const char16_t* d) { return same_name(d, name); });
  if (known == std::end(kDerivedVariables) || given.first(name)) return std::nullopt;
  const StringView derived = *known;
  if (derived == u"ALL_HTTP" || derived == u"ALL_RAW") {
    String all;
    for (const auto& [n, text] : given.fields()) {
      if (n.size() <= 5 || !same_name(StringView(n).substr(0, 5), u"HTTP_")) continue;
      if (derived == u"ALL_HTTP")
        all += n + u":" + text + u"\r\n";
      else
        all += raw_field_name(StringView(n).substr(5)) + u": " + text + u"\r\n";
    }
    return all;
  }
  if (derived == u"HTTP_VERSION") return given.first(u"SERVER_PROTOCOL").value_or(String());
  if (derived == u"SERVER_PORT_SECURE") return String(same_name(given.first(u"HTTPS").value_or(String()), u"on") ? u"1" : u"0");
  if (derived == u"GATEWAY_INTERFACE") return String(u"CGI/1.1");
  if (derived == u"APPL_MD_PATH") return String(u"/LM/TAVRELLE/1/ROOT");
  if (derived == u"INSTANCE_ID") return String(u"1");
  return String();  // the authentication variables
}

// The server variables the request carries, then those the host derives, in the order above.
Fields with_derived_variables(const ServerVariables& given) {
  Fields v = given.fields();
  for (const char16_t* name : kDerivedVariables)
    if (std::optional<String> text = derived_variable(given, name)) v.emplace_back(name, std::move(*text));
  return v;
}

// Field name from a script value: text as is, other values as text.
String field_name(const Variant& name) { return text_of(name); }

// The name at a 1-based position among `names`, as a number given for a name reads it.
const String& name_at(const std::vector<String>& names, const Variant& index) {
  const std::int32_t i = to_int32(index);
  if (i < 1 || static_cast<std::size_t>(i) > names.size())
    throw AutomationError(CTL_E_SUBSCRIPTOUTOFRANGE, u"Request", standard_description(CTL_E_SUBSCRIPTOUTOFRANGE));
  return names[static_cast<std::size_t>(i - 1)];
}

// The field a script value names: a number is a position among the distinct names, as
// `Request.Form(i)` reads each field in a loop to `Request.Form.Count`; any other value is the name.
String named_field(const Fields& fields, const Variant& name) {
  return name.is_number() ? name_at(distinct_names(fields), name) : field_name(name);
}

// A field's text, or for a name given several times the list of its values; with `as_list`, the list
// however many values the name has (Count 1, or 0 for an absent name).
Variant values_value(std::vector<String> values, bool as_list) {
  if (as_list || values.size() > 1) return Variant::object(new_field_values(std::move(values)));
  return Variant::string(values.empty() ? String() : std::move(values.front()));
}
Variant field_value(const Fields& fields, StringView name, bool as_list = false) {
  return values_value(values_of(fields, name), as_list);
}

const Fields kNoFields;

class RequestCollection final : public HostObject<RequestCollection, IRequestCollection> {
 public:
  // `fields` belong to `owner` (or are kNoFields); `raw`, when given, is the collection's text as
  // the request carried it (a request made in memory may have fields without it: they are encoded).
  RequestCollection(std::shared_ptr<const void> owner, const Fields* fields, std::optional<String> raw, bool lists)
      : owner_(std::move(owner)), fields_(fields), names_(distinct_names(*fields_)), raw_(std::move(raw)), lists_(lists) {}

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult get_Item(const Variant& key, Variant* result) override {
    return catch_at_boundary([&] {
      if (key.is_empty()) {
        *result = Variant::string(raw_ && !raw_->empty() ? *raw_ : joined());
      } else {
        *result = field_value(*fields_, key.is_number() ? name_at(names_, key) : field_name(key), lists_);
      }
    });
  }
  HResult get_Count(std::int32_t* result) override {
    *result = static_cast<std::int32_t>(names_.size());
    return S_OK;
  }
  HResult get_Key(const Variant& index, Variant* result) override {
    return catch_at_boundary([&] { *result = Variant::string(name_at(names_, index)); });
  }
  HResult get__NewEnum(Variant* result) override {
    return catch_at_boundary([&] {
      std::vector<Variant> names;
      names.reserve(names_.size());
      for (const String& n : names_) names.push_back(Variant::string(n));
      *result = Variant::object(list_enumerator(std::move(names)));
    });
  }

 private:
  String joined() const {
    String r;
    for (const auto& [n, v] : *fields_) {
      if (!r.empty()) r += u'&';
      r += url_encode(n) + u"=" + url_encode(v);
    }
    return r;
  }

  std::shared_ptr<const void> owner_;
  const Fields* fields_;
  std::vector<String> names_;
  std::optional<String> raw_;
  bool lists_;
};

constexpr char16_t kRequestSource[] = u"Request object";

class Request final : public HostObject<Request, IRequest> {
 public:
  explicit Request(std::shared_ptr<const PageRequest> request) : request_(std::move(request)) {}

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult get_Item(const Variant& name, Variant* result) override {
    return catch_at_boundary([&] {
      const String n = field_name(name);
      std::optional<String> value = find_field(request_->query, n);
      if (!value) value = find_field(form(), n);
      if (!value) {
        for (const RequestCookie& c : cookies())
          if (same_name(c.name, n)) value = c.value;
      }
      if (!value) value = request_->server_variables.find(n);
      if (!value) value = derived_variable(request_->server_variables, n);
      *result = value ? Variant::string(std::move(*value)) : Variant();
    });
  }
  HResult get_Form(const Variant& name, Variant* result) override {
    return catch_at_boundary([&] {
      const Fields& fields = form();
      *result = lookup(fields, name, utf16(request_->body), true);
    });
  }
  HResult get_QueryString(const Variant& name, Variant* result) override {
    return catch_at_boundary([&] {
      *result = lookup(request_->query, name, request_->server_variables.find(u"QUERY_STRING").value_or(String()), true);
    });
  }
  HResult get_ServerVariables(const Variant& name, Variant* result) override {
    return catch_at_boundary([&] {
      if (name.is_empty()) {
        const Fields& variables = server_variables();
        *result = collection(server_variables_, variables);
        return;
      }
      if (name.is_number()) {
        const Fields& variables = server_variables();
        *result = field_value(variables, named_field(variables, name));
        return;
      }
      const String n = field_name(name);
      const std::optional<String> derived = derived_variable(request_->server_variables, n);
      *result = derived ? Variant::string(*derived) : values_value(request_->server_variables.values(n), false);
    });
  }
  HResult get_Cookies(const Variant& name, Variant* result) override {
    return catch_at_boundary([&] {
      ComPtr<IDispatch> all = new_request_cookies(cookies());
      *result = name.is_empty() ? Variant::object(all) : get_property(all.get(), u"Item", {name});
    });
  }
  HResult get_ClientCertificate(const Variant& name, Variant* result) override {
    return catch_at_boundary([&] { *result = lookup(kNoFields, name); });
  }
  HResult get_TotalBytes(std::int32_t* result) override {
    *result = static_cast<std::int32_t>(request_->body.size());
    return S_OK;
  }
  HResult BinaryRead(Variant* count, Variant* result) override {
    return catch_at_boundary([&] {
      if (form_read_)
        throw AutomationError(E_FAIL, kRequestSource, u"Cannot call BinaryRead after using Request.Form collection.");
      const std::int32_t wanted = to_int32(*count);
      if (wanted < 0) throw AutomationError(E_INVALIDARG, kRequestSource, u"BinaryRead needs a count of 0 or more");
      binary_read_ = true;
      const std::string& body = request_->body;
      const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(wanted), body.size() - body_read_);
      std::vector<Variant> bytes;
      bytes.reserve(n);
      for (std::size_t i = 0; i < n; ++i)
        bytes.push_back(Variant::i2(static_cast<unsigned char>(body[body_read_ + i])));
      body_read_ += n;
      *count = Variant::i4(static_cast<std::int32_t>(n));
      *result = Variant::array(SafeArray::vector(std::move(bytes)));
    });
  }

 private:
  const Fields& form() {
    if (binary_read_)
      throw AutomationError(E_FAIL, kRequestSource, u"Cannot use Request.Form collection after calling BinaryRead.");
    form_read_ = true;
    return request_->form;
  }
  // The session cookie is the host's own: the page sees it in HTTP_COOKIE only.
  const std::vector<RequestCookie>& cookies() {
    if (!cookies_) {
      cookies_ = parse_cookie_header(request_->server_variables.find(u"HTTP_COOKIE").value_or(String()));
      static const String session_cookie = utf16(kSessionCookieName);
      std::erase_if(*cookies_, [](const RequestCookie& c) { return same_name(c.name, session_cookie); });
    }
    return *cookies_;
  }
  const Fields& server_variables() {
    if (!server_variables_) server_variables_ = std::make_shared<const Fields>(with_derived_variables(request_->server_variables));
    return *server_variables_;
  }
  static Variant collection(std::shared_ptr<const void> owner, const Fields& fields, std::optional<String> raw = std::nullopt,
                            bool lists = false) {
    auto* collection = new RequestCollection(std::move(owner), &fields, std::move(raw), lists);
    Variant v = Variant::object(collection);
    collection->Release();
    return v;
  }
  // Form and QueryString give `lists`: each field as the list of its values.
  Variant lookup(const Fields& fields, const Variant& name, std::optional<String> raw = std::nullopt, bool lists = false) {
    if (name.is_empty()) return collection(request_, fields, std::move(raw), lists);
    return field_value(fields, named_field(fields, name), lists);
  }

  std::shared_ptr<const PageRequest> request_;
  std::optional<std::vector<RequestCookie>> cookies_;
  std::shared_ptr<const Fields> server_variables_;
  bool form_read_ = false;
  bool binary_read_ = false;
  std::size_t body_read_ = 0;
};

using K = MemberKind;
using T = VarType;

constexpr ParamDesc kName[] = {{"Name", T::Variant}};
constexpr ParamDesc kOptionalName[] = {{"Name", T::Variant, false, true}};
constexpr ParamDesc kOptionalKey[] = {{"Key", T::Variant, false, true}};
constexpr ParamDesc kIndex[] = {{"Index", T::Variant}};
constexpr ParamDesc kCount[] = {{"Count", T::Variant, true}};

constexpr FuncDesc kRequestMembers[] = {
    {0, "Item", K::PropertyGet, kName, T::String},
    {1, "Form", K::PropertyGet, kOptionalName, T::Variant},
    {2, "QueryString", K::PropertyGet, kOptionalName, T::Variant},
    {3, "ServerVariables", K::PropertyGet, kOptionalName, T::Variant},
    {4, "Cookies", K::PropertyGet, kOptionalName, T::Variant},
    {5, "ClientCertificate", K::PropertyGet, kOptionalName, T::Variant},
    {6, "TotalBytes", K::PropertyGet, {}, T::I4},
    {7, "BinaryRead", K::Method, kCount, T::Variant},
};
constexpr FuncDesc kCollectionMembers[] = {
    {0, "Item", K::PropertyGet, kOptionalKey, T::Variant},
    {1, "Count", K::PropertyGet, {}, T::I4},
    {2, "Key", K::PropertyGet, kIndex, T::String},
    {kDispIdNewEnum, "_NewEnum", K::PropertyGet, {}, T::Variant},
};

constexpr InterfaceDesc kRequestInterface{"IRequest", IID_IRequest, kHostInterfaceFlags, kRequestMembers};
constexpr InterfaceDesc kCollectionInterface{"IRequestDictionary", IID_IRequestCollection, kHostInterfaceFlags,
                                             kCollectionMembers};

const InterfaceDesc& Request::interface_desc() { return kRequestInterface; }
std::span<const Thunk> Request::thunks() {
  static constexpr Thunk kThunks[] = {thunk_of<&IRequest::get_Item>, thunk_of<&IRequest::get_Form>,
                                      thunk_of<&IRequest::get_QueryString>,
                                      thunk_of<&IRequest::get_ServerVariables>, thunk_of<&IRequest::get_Cookies>,
                                      thunk_of<&IRequest::get_ClientCertificate>, thunk_of<&IRequest::get_TotalBytes>,
                                      thunk_of<&IRequest::BinaryRead>};
  static_assert(std::size(kThunks) == std::size(kRequestMembers));
  return kThunks;
}

const InterfaceDesc& RequestCollection::interface_desc() { return kCollectionInterface; }
std::span<const Thunk> RequestCollection::thunks() {
  static constexpr Thunk kThunks[] = {thunk_of<&IRequestCollection::get_Item>, thunk_of<&IRequestCollection::get_Count>,
                                      thunk_of<&IRequestCollection::get_Key>, thunk_of<&IRequestCollection::get__NewEnum>};
  static_assert(std::size(kThunks) == std::size(kCollectionMembers));
  return kThunks;
}

}  // namespace

ComPtr<IDispatch> new_request(std::shared_ptr<const PageRequest> request) {
  return ComPtr<IDispatch>::adopt(new Request(std::move(request)));
}

}  // namespace tavrelle::host::internal
