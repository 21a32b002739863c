// The Session object, and the values of one session as a request sees them.
#include "host/objects/session.h"

#include <algorithm>
#include <string>

#include "host/objects/internal/code_pages.h"
#include "host/objects/internal/session_interfaces.h"
#include "platform/automation/error.h"
#include "platform/services/locale_ids.h"
#include "platform/text/unicode.h"

namespace tavrelle::host {

bool same_state_name(StringView a, StringView b) {
  auto fold = [](char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char16_t x, char16_t y) {
           return fold(x) == fold(y);
         });
}

namespace {

constexpr char16_t kSource[] = u"Session";
constexpr std::int32_t kLongestTimeout = 525600;  // a year, in minutes

template <class Values>
auto find_name(Values& values, StringView name) {
  return std::find_if(values.begin(), values.end(), [&](const auto& v) { return same_state_name(v.first, name); });
}

}  // namespace

Variant SessionState::get(StringView name) {
  auto it = find_name(values_, name);
  return it == values_.end() ? Variant() : it->second;
}

void SessionState::put(StringView name, const Variant& value) {
  Variant v = value.value();
  if (admit_) admit_(name, v);
  auto it = find_name(values_, name);
  if (it == values_.end()) {
    values_.emplace_back(String(name), std::move(v));
  } else {
    it->second = std::move(v);
  }
  changed_ = true;
}

void SessionState::remove(StringView name) {
  auto it = find_name(values_, name);
  if (it == values_.end()) return;
  values_.erase(it);
  changed_ = true;
}

void SessionState::remove_all() {
  if (values_.empty()) return;
  values_.clear();
  changed_ = true;
}

void SessionState::set_timeout_minutes(std::int32_t minutes) {
  if (minutes < 1 || minutes > kLongestTimeout)
    throw AutomationError(E_INVALIDARG, kSource, u"The session timeout must be from 1 to 525600 minutes");
  timeout_ = minutes;
  changed_ = true;
}

const Locale& locale_for_page(std::int32_t lcid, const char16_t* source) {
  if (const Locale* locale = locale_for_lcid(lcid)) return *locale;
  throw AutomationError(E_INVALIDARG, source,
                        utf16("The LCID " + std::to_string(lcid) + " names no locale this server knows"));
}

void SessionState::set_lcid(std::int32_t lcid) {
  locale_for_page(lcid, kSource);
  lcid_ = lcid;
  changed_ = true;
  if (lcid_hook_) lcid_hook_(lcid);
}

void SessionState::set_code_page(std::int32_t code_page) {
  if (internal::code_page_name(code_page).empty())
    throw AutomationError(E_INVALIDARG, kSource,
                          u"The server writes pages in code page 65001, 1252, 28591 or 20127, not " +
                              utf16(std::to_string(code_page)));
  code_page_ = code_page;
  changed_ = true;
  if (code_page_hook_) code_page_hook_(code_page);
}

std::int32_t SessionState::number() {
  if (number_ == 0 && number_source_) {
    number_ = number_source_();
    changed_ = true;
  }
  return number_;
}

void SessionState::load(std::vector<std::pair<String, Variant>> values, std::int32_t timeout_minutes,
                        std::int32_t lcid, std::int32_t code_page, std::int32_t number) {
  values_ = std::move(values);
  if (timeout_minutes >= 1 && timeout_minutes <= kLongestTimeout) timeout_ = timeout_minutes;
  lcid_ = lcid;
  code_page_ = code_page;
  number_ = number;
  changed_ = false;
}

namespace {

using internal::ISession;

class Session final : public internal::StateValuesObject<Session, ISession> {
 public:
  explicit Session(std::shared_ptr<SessionState> state)
      : StateValuesObject(state, u"Session.Contents", u"Session.StaticObjects"), state_(std::move(state)) {}

  static const InterfaceDesc& interface_desc();
  static std::span<const Thunk> thunks();

  HResult get_SessionID(std::int32_t* result) override {
    return catch_at_boundary([&] { *result = state_->number(); });
  }
  HResult get_Timeout(std::int32_t* result) override {
    *result = state_->timeout_minutes();
    return S_OK;
  }
  HResult put_Timeout(std::int32_t minutes) override {
    return catch_at_boundary([&] { state_->set_timeout_minutes(minutes); });
  }
  HResult Abandon() override {
    state_->abandon();
    return S_OK;
  }
  // The session's own LCID, or the one in force when it has none.
  HResult get_LCID(std::int32_t* result) override {
    *result = state_->lcid() ? state_->lcid() : lcid_of(server_locale());
    return S_OK;
  }
  HResult put_LCID(std::int32_t lcid) override {
    return catch_at_boundary([&] { state_->set_lcid(lcid); });
  }
  HResult get_CodePage(std::int32_t* result) override {
    *result = state_->code_page() != 0 ? state_->code_page() : internal::kCodePageUtf8;
    return S_OK;
  }
  // Unset, the code page pages are written in by default: UTF-8.
  HResult put_CodePage(std::int32_t code_page) override {
    return catch_at_boundary([&] { state_->set_code_page(code_page); });
  }

 private:
  std::shared_ptr<SessionState> state_;
};

using K = MemberKind;
using T = VarType;

constexpr ParamDesc kMinutes[] = {{"Minutes", T::I4}};
constexpr ParamDesc kNumber[] = {{"Value", T::I4}};

constexpr FuncDesc kOwnMembers[] = {
    {3, "SessionID", K::PropertyGet, {}, T::I4},
    {4, "Timeout", K::PropertyGet, {}, T::I4},
    {4, "Timeout", K::PropertyPut, kMinutes, T::Empty},
    {5, "Abandon", K::Method, {}, T::Empty},
    {6, "LCID", K::PropertyGet, {}, T::I4},
    {6, "LCID", K::PropertyPut, kNumber, T::Empty},
    {7, "CodePage", K::PropertyGet, {}, T::I4},
    {7, "CodePage", K::PropertyPut, kNumber, T::Empty},
};
constexpr auto kMembers = internal::state_members(kOwnMembers);

constexpr InterfaceDesc kInterface{"ISessionObject", internal::IID_ISession, internal::kHostInterfaceFlags, kMembers};

const InterfaceDesc& Session::interface_desc() { return kInterface; }
std::span<const Thunk> Session::thunks() {
  static constexpr auto kThunks = internal::state_thunks<ISession>({
      thunk_of<&ISession::get_SessionID>, thunk_of<&ISession::get_Timeout>, thunk_of<&ISession::put_Timeout>,
      thunk_of<&ISession::Abandon>,       thunk_of<&ISession::get_LCID>,    thunk_of<&ISession::put_LCID>,
      thunk_of<&ISession::get_CodePage>,  thunk_of<&ISession::put_CodePage>,
  });
  static_assert(std::size(kThunks) == std::size(kMembers));
  return kThunks;
}

}  // namespace

ComPtr<IDispatch> new_session_object(std::shared_ptr<SessionState> session) {
  return ComPtr<IDispatch>::adopt(new Session(std::move(session)));
}

}  // namespace tavrelle::host
