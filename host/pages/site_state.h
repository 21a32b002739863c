#pragma once
// What a site keeps between its requests: the sessions and the application in a store, and the
// events of global.asa. One SiteState serves every worker thread of a host; hosts that share a
// store share the state.
//
// For each page, SessionRun (below) finds the request's session from its cookie (or starts one,
// running Session_OnStart), runs Application_OnStart once for the store, holds the session so that
// its requests run one at a time on this host, and at the page's end gives the application lock back,
// saves the session (or ends it after Abandon, running Session_OnEnd) and sets the cookie. Sessions
// whose time runs out are ended by a thread of the SiteState, with Session_OnEnd; with a shared store
// each is ended by one host only.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/objects/in_memory_page.h"
#include "host/objects/session.h"
#include "host/pages/global_asa.h"
#include "host/pages/request_locale.h"
#include "host/pages/script_language.h"
#include "host/state/state_store.h"
#include "host/state/store_state.h"

namespace tavrelle::pages {

struct SiteStateOptions {
  std::filesystem::path root;  // where global.asa is looked for
  std::shared_ptr<const ScriptLanguages> languages;
  std::shared_ptr<state::StateStore> store;
  std::int32_t session_timeout_minutes = 20;  // Session.Timeout of a new session
  // How often the store is asked for sessions whose time ran out.
  std::chrono::milliseconds sweep_interval{std::chrono::seconds(1)};
  host::ObjectSources objects;  // for Server.CreateObject in Session_OnEnd of an expired session
  PageLimits limits;            // of the event procedures that run outside a request
  std::function<void(const std::string&)> log;  // failures outside a request; standard error when empty
};

class SiteState {
 public:
  explicit SiteState(SiteStateOptions options);
  ~SiteState();
  SiteState(const SiteState&) = delete;
  SiteState& operator=(const SiteState&) = delete;

  // Starts the thread that ends expired sessions; stopped by the destructor.
  void start_expiry();
  // Ends the sessions whose time ran out by `now` (Session_OnEnd for each); how many. The expiry
  // thread calls this with the clock's time.
  std::size_t end_expired_sessions(state::Clock::time_point now = state::Clock::now());

  const SiteStateOptions& options() const { return options_; }

 private:
  friend class SessionRun;
  struct HeldSession;

  const std::string& signing_key();
  // A name for one page's hold on the application lock, unique across the hosts of a store.
  std::string lock_holder();
  std::shared_ptr<HeldSession> hold(const std::string& id, std::chrono::milliseconds wait);
  void let_go(const std::shared_ptr<HeldSession>& held, const std::string& id);
  std::optional<ScriptFailure> start_application(const PageScope& scope, const PageLimits& limits);
  void log(const std::string& line) const;

  SiteStateOptions options_;
  GlobalAsa global_asa_;
  std::mutex mutex_;
  std::atomic<bool> key_known_{false};
  std::string key_;  // written once, before key_known_
  const std::string holder_prefix_;  // random, once per site: no system call per page
  std::atomic<std::uint64_t> holders_{0};
  std::unordered_map<std::string, std::shared_ptr<HeldSession>> held_;
  std::atomic<bool> application_started_{false};
  std::mutex application_start_mutex_;

  std::mutex expiry_mutex_;
  std::condition_variable expiry_wake_;
  bool stopping_ = false;
  std::thread expiry_;
};

// The state side of one page. begin() before the page runs, finish() after; both report a store
// that cannot be reached, or an event procedure that failed, as the page's failure.
class SessionRun {
 public:
  // `cookies`: the request's Cookie header; `secure`: the request came over HTTPS. Without
  // `with_session` (a page that declares ENABLESESSIONSTATE=False) the page has Application but no
  // session: none is looked up, held, started or saved, no cookie is set, and the page's Session
  // fails when used.
  SessionRun(SiteState& site, std::string cookies, bool secure, bool with_session = true);
  ~SessionRun();
  SessionRun(const SessionRun&) = delete;
  SessionRun& operator=(const SessionRun&) = delete;

  // Adds Session and Application to `scope` (which holds the page's other objects), sets `locale`
  // to the session's LCID (and to each LCID the page gives it) and runs the start events that are due.
  std::optional<ScriptFailure> begin(PageScope& scope, const PageLimits& limits, const std::string& page_file,
                                     RequestLocale& locale);
  // Calls `apply` with the session's code page now when it has one, and whenever the page sets it.
  void follow_code_page(std::function<void(std::int32_t)> apply);
  // The Set-Cookie of a new session, into `headers` once: at the first flush of the page's answer, or
  // at finish.
  void add_new_cookie(std::vector<std::pair<std::string, std::string>>& headers);
  // Saves or ends the session; `headers` gets the Set-Cookie of a new session.
  std::optional<ScriptFailure> finish(const PageScope& scope, const PageLimits& limits, const std::string& page_file,
                                      std::vector<std::pair<std::string, std::string>>& headers);

 private:
  // Finds, holds or starts the request's session and sets `locale` to its LCID.
  std::optional<ScriptFailure> begin_session(const PageLimits& limits, const std::string& page_file, RequestLocale& locale);

  SiteState& site_;
  std::string cookies_;
  bool secure_;
  bool with_session_;
  std::string id_;
  bool is_new_ = false;
  bool cookie_added_ = false;
  std::shared_ptr<SiteState::HeldSession> held_;
  std::shared_ptr<host::SessionState> session_;
  std::shared_ptr<state::StoreApplication> application_;
  ComPtr<IDispatch> session_object_;
  ComPtr<IDispatch> application_object_;
};

}  // namespace tavrelle::pages
