#pragma once
// Where Session and Application state lives between requests: the embedded in-memory store of one
// process, or a shared store that several hosts use at once. The store holds bytes only (the
// encoding is value_encoding.h's); it knows nothing of pages or objects.
//
// Error policy of the folder: every operation that cannot reach its store throws StoreUnavailable
// with a sentence that names the store and the reason; the next operation tries to reach it again.
// Nothing else throws.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace tavrelle::state {

class StoreUnavailable : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using Clock = std::chrono::system_clock;

// A session whose time ran out, taken by exactly one caller of take_expired().
struct ExpiredSession {
  std::string id;
  std::string record;  // its last saved record
};

class StateStore {
 public:
  virtual ~StateStore() = default;

  // "memory", "redis://127.0.0.1:6379/0": for messages.
  virtual std::string description() const = 0;
  // The largest record or value the store takes, in bytes.
  virtual std::size_t max_value_bytes() const = 0;

  // The key that signs session identifiers; the same for every host that shares the store, made
  // by the first that asks.
  virtual std::string signing_key() = 0;

  // Sessions. A record lives until `timeout` has passed since it was last saved or touched; then
  // take_expired() hands it out once and it is gone.
  virtual std::optional<std::string> load_session(const std::string& id) = 0;
  virtual void save_session(const std::string& id, const std::string& record, std::chrono::seconds timeout) = 0;
  virtual void touch_session(const std::string& id, std::chrono::seconds timeout) = 0;
  virtual void remove_session(const std::string& id) = 0;
  // Up to `limit` sessions whose time ran out before `now`; each is removed as it is taken.
  virtual std::vector<ExpiredSession> take_expired(Clock::time_point now, std::size_t limit) = 0;

  // Application values by name (the names as the host normalised them).
  virtual std::optional<std::string> application_value(const std::string& name) = 0;
  // False, and nothing written, while another holder than `holder` (empty: nobody) has the lock.
  virtual bool put_application_value(const std::string& name, const std::optional<std::string>& value,
                                     const std::string& holder) = 0;
  virtual bool clear_application(const std::string& holder) = 0;
  // Every name with its value, in the order of first writing where the store keeps one.
  virtual std::vector<std::pair<std::string, std::string>> application_values() = 0;

  // The application lock: true when `holder` has it now (also when it had it already). A lock that
  // is not released lapses after `lapse`, so a host that died does not keep it.
  virtual bool try_lock_application(const std::string& holder, std::chrono::milliseconds lapse) = 0;
  virtual void unlock_application(const std::string& holder) = 0;

  // True for exactly one caller over the store's life: the one that runs the application's start.
  virtual bool claim_application_start() = 0;

  // The next number of the store's sessions for their SessionID: 1, 2, 3... over the store's life,
  // never twice to hosts that share it (after 2147483647 the numbers start again at 1).
  virtual std::int32_t new_session_number() = 0;
};

}  // namespace tavrelle::state
