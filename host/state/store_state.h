#pragma once
// Session and application state over a store: what the page objects of one request read and write,
// with the checks a store needs (no objects, nothing past its size limit) made when a value is
// written, so that the page's error names the line that wrote it.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "host/objects/session.h"
#include "host/state/state_store.h"
#include "host/state/value_encoding.h"

namespace tavrelle::state {

// The check SessionState makes on each value written: throws AutomationError for an object or a
// value whose encoding passes the store's limit.
host::SessionState::Admit session_admission(std::shared_ptr<StateStore> store);

// The source of a session's SessionID: the store's next number. A store that cannot be reached is
// the page's error at the line that asked.
std::function<std::int32_t()> session_numbers(std::shared_ptr<StateStore> store);

// The application as one page sees it. `holder` names the page for the lock; Lock waits up to
// `wait` for a lock another page holds, and a lock this page forgets to release lapses after
// `lapse`. The page's end calls release().
class StoreApplication final : public host::ApplicationState {
 public:
  StoreApplication(std::shared_ptr<StateStore> store, std::string holder, std::chrono::milliseconds wait,
                   std::chrono::milliseconds lapse)
      : store_(std::move(store)), holder_(std::move(holder)), wait_(wait), lapse_(lapse) {}

  Variant get(StringView name) override;
  void put(StringView name, const Variant& value) override;
  void remove(StringView name) override;
  void remove_all() override;
  std::vector<std::pair<String, Variant>> all() override;
  void lock() override;
  void unlock() override;
  // Gives the lock back if the page still holds it.
  void release() noexcept;

 private:
  // Runs `attempt` until it succeeds, waiting while another page holds the lock.
  template <class Attempt>
  void while_locked(Attempt attempt);

  std::shared_ptr<StateStore> store_;
  std::string holder_;
  std::chrono::milliseconds wait_, lapse_;
  bool locked_ = false;
};

// The session's record from what the page left in it, and back.
std::string session_record(const host::SessionState& session);
void load_session_record(host::SessionState& session, std::string_view record);

}  // namespace tavrelle::state
