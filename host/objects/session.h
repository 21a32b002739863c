#pragma once
// The Session and Application objects of a page, and the Contents collection both give.
//
//   Session      Value(name) (the default member: `Session("cart")`, get and put), Contents,
//                StaticObjects, SessionID, Timeout (minutes), Abandon, LCID, CodePage
//   Application  Value(name) (default member), Contents, StaticObjects, Lock, Unlock
//   Contents     Item(name or 1-based position) (default member, get and put), Count, Key(position),
//                Remove(name or position), RemoveAll
//
// Names compare case-blind and keep the spelling they were first written with. Reading a name that
// is not there gives Empty. The objects hold no state of their own: a session's values are the
// SessionState the host loaded for the request, the application's are behind ApplicationState, which
// the host implements over its store.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/automation/dispatch.h"
#include "platform/services/server_locale.h"

namespace tavrelle::host {

// Named values as the Contents collection reaches them.
class StateValues {
 public:
  virtual ~StateValues() = default;
  virtual Variant get(StringView name) = 0;
  // Throws AutomationError for a value the store cannot keep.
  virtual void put(StringView name, const Variant& value) = 0;
  virtual void remove(StringView name) = 0;
  virtual void remove_all() = 0;
  // Every name with its value, in the order the names were first written.
  virtual std::vector<std::pair<String, Variant>> all() = 0;
};

// The values of one session during one request, and what the page did to the session.
class SessionState final : public StateValues {
 public:
  // `admit` throws AutomationError for a value the store cannot keep (an object, one too large).
  using Admit = std::function<void(StringView name, const Variant& value)>;

  SessionState(String id, std::int32_t timeout_minutes, Admit admit = {})
      : id_(std::move(id)), timeout_(timeout_minutes), admit_(std::move(admit)) {}

  Variant get(StringView name) override;
  void put(StringView name, const Variant& value) override;
  void remove(StringView name) override;
  void remove_all() override;
  std::vector<std::pair<String, Variant>> all() override { return values_; }
  const std::vector<std::pair<String, Variant>>& values() const { return values_; }

  const String& id() const { return id_; }
  // The SessionID: a number the number source gives when a page first asks, kept with the session.
  // Throws what the source throws.
  std::int32_t number();
  std::int32_t stored_number() const { return number_; }  // 0 while none was given
  void set_number_source(std::function<std::int32_t()> source) { number_source_ = std::move(source); }
  std::int32_t timeout_minutes() const { return timeout_; }
  void set_timeout_minutes(std::int32_t minutes);  // 1 to 525600; E_INVALIDARG otherwise
  std::int32_t lcid() const { return lcid_; }  // 0: not set
  // Refuses an identifier no locale answers to (locale_for_page); calls the LCID hook.
  void set_lcid(std::int32_t lcid);
  std::int32_t code_page() const { return code_page_; }  // 0: not set
  // Refuses a code page the response cannot be written in; calls the code page hook.
  void set_code_page(std::int32_t code_page);
  bool abandoned() const { return abandoned_; }
  void abandon() { abandoned_ = true; }
  // True once a value, the timeout, LCID or CodePage was written, or a number given.
  bool changed() const { return changed_; }

  // Values as they came from the store; marks nothing changed.
  void load(std::vector<std::pair<String, Variant>> values, std::int32_t timeout_minutes, std::int32_t lcid,
            std::int32_t code_page, std::int32_t number);
  // Called with the new LCID when the page sets one, so that the page's locale can follow it.
  void on_lcid(std::function<void(std::int32_t)> hook) { lcid_hook_ = std::move(hook); }
  void on_code_page(std::function<void(std::int32_t)> hook) { code_page_hook_ = std::move(hook); }

 private:
  String id_;
  std::int32_t timeout_;
  Admit admit_;
  std::vector<std::pair<String, Variant>> values_;
  std::int32_t lcid_ = 0;
  std::int32_t code_page_ = 0;
  std::int32_t number_ = 0;
  std::function<std::int32_t()> number_source_;
  bool abandoned_ = false;
  bool changed_ = false;
  std::function<void(std::int32_t)> lcid_hook_;
  std::function<void(std::int32_t)> code_page_hook_;
};

// The application's values and its lock, as the store has them. Lock waits for the lock (throwing
// AutomationError when it does not come in time); Unlock releases it; both are no-ops when repeated.
class ApplicationState : public StateValues {
 public:
  virtual void lock() = 0;
  virtual void unlock() = 0;
};

ComPtr<IDispatch> new_session_object(std::shared_ptr<SessionState> session);
ComPtr<IDispatch> new_application_object(std::shared_ptr<ApplicationState> application);
ComPtr<IDispatch> new_contents_object(std::shared_ptr<StateValues> values, String source);
// The StaticObjects collection: a Contents collection that holds nothing and takes nothing.
ComPtr<IDispatch> new_static_objects_object(String source);

// The locale a page names by its LCID (Session.LCID, Response.LCID): 0 the server's own. Throws
// AutomationError from `source` for an identifier no locale answers to.
const Locale& locale_for_page(std::int32_t lcid, const char16_t* source);

// True when `a` and `b` are one state name (ASCII letters compare case-blind).
bool same_state_name(StringView a, StringView b);

}  // namespace tavrelle::host
