#include "host/pages/site_state.h"

#include <iostream>

#include "host/objects/session_cookie.h"
#include "host/objects/unavailable_object.h"
#include "host/pages/page_runner.h"
#include "platform/automation/error.h"

namespace tavrelle::pages {
namespace {

constexpr std::size_t kExpiredPerSweep = 100;

// A scope for an event that runs outside a page's own text: only the objects named.
PageScope event_scope(std::vector<std::pair<std::string, IDispatch*>> objects) {
  PageScope scope;
  scope.objects = std::move(objects);
  scope.ended = [] { return false; };
  scope.output_size = [] { return std::size_t{0}; };
  return scope;
}

IDispatch* find_object(const PageScope& scope, std::string_view name) {
  for (const auto& [n, obj] : scope.objects)
    if (n == name) return obj;
  return nullptr;
}

ScriptFailure store_failure(const std::exception& e, const std::string& page_file) {
  return ScriptFailure{E_FAIL, u"Session state", utf16(e.what()), {page_file, 0}};
}

std::chrono::seconds timeout_of(const host::SessionState& s) { return std::chrono::minutes(s.timeout_minutes()); }

// Waits on the lock of a session held by another request, for no longer than a page may run.
std::chrono::milliseconds hold_wait(const PageLimits& limits) { return limits.script_timeout + std::chrono::seconds(1); }

}  // namespace

struct SiteState::HeldSession {
  std::timed_mutex running;
  int users = 0;  // requests holding or waiting for `running`; guarded by the site's mutex
};

SiteState::SiteState(SiteStateOptions options)
    : options_(std::move(options)),
      global_asa_(options_.root, options_.languages, [this](const std::string& line) { log(line); }),
      holder_prefix_(host::new_session_id() + ":") {}

SiteState::~SiteState() {
  {
    std::lock_guard lock(expiry_mutex_);
    stopping_ = true;
  }
  expiry_wake_.notify_all();
  if (expiry_.joinable()) expiry_.join();
}

void SiteState::start_expiry() {
  if (expiry_.joinable()) return;
  expiry_ = std::thread([this] {
    std::unique_lock lock(expiry_mutex_);
    while (!stopping_) {
      expiry_wake_.wait_for(lock, options_.sweep_interval, [this] { return stopping_; });
      if (stopping_) break;
      // A full sweep means more have run out: the thread goes on until it has caught up.
      std::size_t ended = kExpiredPerSweep;
      while (ended == kExpiredPerSweep && !stopping_) {
        lock.unlock();
        ended = end_expired_sessions();
        lock.lock();
      }
    }
  });
}

void SiteState::log(const std::string& line) const {
  if (options_.log) {
    options_.log(line);
  } else {
    std::cerr << line << std::endl;
  }
}

// The key never changes once known: after the first page, reading it takes no lock.
const std::string& SiteState::signing_key() {
  if (key_known_.load(std::memory_order_acquire)) return key_;
  std::string key = options_.store->signing_key();
  std::lock_guard lock(mutex_);
  if (!key_known_.load(std::memory_order_relaxed)) {
    key_ = std::move(key);
    key_known_.store(true, std::memory_order_release);
  }
  return key_;
}

std::string SiteState::lock_holder() {
  return holder_prefix_ + std::to_string(holders_.fetch_add(1, std::memory_order_relaxed));
}

std::shared_ptr<SiteState::HeldSession> SiteState::hold(const std::string& id, std::chrono::milliseconds wait) {
  std::shared_ptr<HeldSession> held;
  {
    std::lock_guard lock(mutex_);
    auto& slot = held_[id];
    if (!slot) slot = std::make_shared<HeldSession>();
    held = slot;
    ++held->users;
  }
  if (held->running.try_lock_for(wait)) return held;
  let_go(held, id);
  return nullptr;
}

void SiteState::let_go(const std::shared_ptr<HeldSession>& held, const std::string& id) {
  std::lock_guard lock(mutex_);
  if (--held->users == 0) held_.erase(id);
}

std::optional<ScriptFailure> SiteState::start_application(const PageScope& scope, const PageLimits& limits) {
  if (application_started_.load(std::memory_order_acquire)) return std::nullopt;
  std::lock_guard lock(application_start_mutex_);
  if (application_started_.load(std::memory_order_relaxed)) return std::nullopt;
  std::optional<ScriptFailure> failure;
  if (options_.store->claim_application_start()) {
    PageScope start = event_scope({{"Server", find_object(scope, "Server")},
                                   {"Application", find_object(scope, "Application")}});
    failure = global_asa_.run_event(kApplicationOnStart, start, limits);
  }
  application_started_.store(true, std::memory_order_release);
  return failure;
}

std::size_t SiteState::end_expired_sessions(state::Clock::time_point now) {
  std::size_t ended = 0;
  try {
    for (state::ExpiredSession& expired : options_.store->take_expired(now, kExpiredPerSweep)) {
      ++ended;
      auto session = std::make_shared<host::SessionState>(utf16(expired.id), options_.session_timeout_minutes);
      session->set_number_source(state::session_numbers(options_.store));
      try {
        state::load_session_record(*session, expired.record);
      } catch (const state::BadRecord& e) {
        log("tavrelle: session " + expired.id + " had a record that cannot be read (" + e.what() + ")");
      }
      host::InMemoryPage page({}, {options_.root.string(), options_.objects});
      auto application = std::make_shared<state::StoreApplication>(
          options_.store, lock_holder(), options_.limits.script_timeout,
          options_.limits.script_timeout + std::chrono::seconds(5));
      ComPtr<IDispatch> session_object = host::new_session_object(session);
      ComPtr<IDispatch> application_object = host::new_application_object(application);
      PageScope scope = event_scope(
          {{"Server", page.server()}, {"Session", session_object.get()}, {"Application", application_object.get()}});
      if (auto f = global_asa_.run_event(kSessionOnEnd, scope, options_.limits))
        log("tavrelle: Session_OnEnd: " + failure_report_line(*f));
      application->release();
    }
  } catch (const state::StoreUnavailable& e) {
    log(std::string("tavrelle: ending expired sessions: ") + e.what());
  }
  return ended;
}

SessionRun::SessionRun(SiteState& site, std::string cookies, bool secure, bool with_session)
    : site_(site), cookies_(std::move(cookies)), secure_(secure), with_session_(with_session) {}

SessionRun::~SessionRun() {
  if (application_) application_->release();
  if (held_) {
    held_->running.unlock();
    site_.let_go(held_, id_);
  }
}

std::optional<ScriptFailure> SessionRun::begin(PageScope& scope, const PageLimits& limits, const std::string& page_file,
                                               RequestLocale& locale) {
  if (with_session_) {
    if (auto f = begin_session(limits, page_file, locale)) return f;
    session_object_ = host::new_session_object(session_);
  } else {
    session_object_ = host::new_unavailable_object(
        E_FAIL, u"Session", u"The Session object is not available on a page that declares ENABLESESSIONSTATE=False");
  }
  application_ = std::make_shared<state::StoreApplication>(site_.options_.store, site_.lock_holder(),
                                                           limits.script_timeout,
                                                           limits.script_timeout + std::chrono::seconds(5));
  application_object_ = host::new_application_object(application_);
  scope.objects.emplace_back("Session", session_object_.get());
  scope.objects.emplace_back("Application", application_object_.get());

  try {
    if (auto f = site_.start_application(scope, limits)) return f;
    if (is_new_) {
      if (auto f = site_.global_asa_.run_event(kSessionOnStart, scope, limits)) return f;
    }
  } catch (const state::StoreUnavailable& e) {
    return store_failure(e, page_file);
  }
  return std::nullopt;
}

std::optional<ScriptFailure> SessionRun::begin_session(const PageLimits& limits, const std::string& page_file,
                                                       RequestLocale& locale) {
  state::StateStore& store = *site_.options_.store;
  std::optional<std::string> record;
  try {
    const std::string& key = site_.signing_key();
    if (auto id = host::session_id_from_cookies(cookies_, key)) {
      held_ = site_.hold(*id, hold_wait(limits));
      if (!held_)
        return ScriptFailure{E_FAIL, u"Session state",
                             u"Another request of this session kept it for longer than a page may run", {page_file, 0}};
      id_ = *id;
      record = store.load_session(id_);
      if (!record) {  // ended or unknown: a new session with an identifier of its own
        held_->running.unlock();
        site_.let_go(held_, id_);
        held_ = nullptr;
      }
    }
    if (!held_) {
      // No other request knows a new identifier before its cookie leaves with this answer, so
      // nothing can run beside this page in its session: it needs no hold.
      id_ = host::new_session_id();
      is_new_ = true;
    }
  } catch (const state::StoreUnavailable& e) {
    return store_failure(e, page_file);
  }

  session_ = std::make_shared<host::SessionState>(utf16(id_), site_.options_.session_timeout_minutes,
                                                  state::session_admission(site_.options_.store));
  if (record) {
    try {
      state::load_session_record(*session_, *record);
    } catch (const state::BadRecord& e) {
      site_.log("tavrelle: session " + id_ + " had a record that cannot be read (" + e.what() + "); it starts empty");
    }
  }
  session_->set_number_source(state::session_numbers(site_.options_.store));
  if (session_->lcid() != 0) {
    try {
      locale.set_lcid(session_->lcid());
    } catch (const AutomationError&) {  // an LCID this host does not know: the server's locale
    }
  }
  session_->on_lcid([&locale](std::int32_t lcid) { locale.set_lcid(lcid); });
  return std::nullopt;
}

std::optional<ScriptFailure> SessionRun::finish(const PageScope& scope, const PageLimits& limits,
                                                const std::string& page_file,
                                                std::vector<std::pair<std::string, std::string>>& headers) {
  if (!session_) return std::nullopt;
  application_->release();
  state::StateStore& store = *site_.options_.store;
  std::optional<ScriptFailure> failure;
  try {
    if (session_->abandoned()) {
      PageScope end = event_scope({{"Server", find_object(scope, "Server")},
                                   {"Session", session_object_.get()},
                                   {"Application", application_object_.get()}});
      failure = site_.global_asa_.run_event(kSessionOnEnd, end, limits);
      application_->release();
      if (!is_new_) store.remove_session(id_);
      return failure;
    }
    if (is_new_ || session_->changed()) {
      store.save_session(id_, state::session_record(*session_), timeout_of(*session_));
    } else {
      store.touch_session(id_, timeout_of(*session_));
    }
  } catch (const state::StoreUnavailable& e) {
    return store_failure(e, page_file);
  } catch (const AutomationError& e) {  // a value the store cannot keep, written around the checks
    return ScriptFailure{e.number(), e.source(), e.description(), {page_file, 0}};
  }
  add_new_cookie(headers);
  return std::nullopt;
}

void SessionRun::follow_code_page(std::function<void(std::int32_t)> apply) {
  if (!session_) return;
  if (session_->code_page() != 0) apply(session_->code_page());
  session_->on_code_page(std::move(apply));
}

void SessionRun::add_new_cookie(std::vector<std::pair<std::string, std::string>>& headers) {
  if (!is_new_ || !session_ || cookie_added_) return;
  cookie_added_ = true;
  headers.emplace_back("Set-Cookie",
                       host::session_set_cookie(host::session_cookie_value(id_, site_.signing_key()), secure_));
}

}  // namespace tavrelle::pages
