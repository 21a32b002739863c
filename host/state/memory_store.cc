#include "host/state/memory_store.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <unordered_map>

#include "host/objects/session_cookie.h"

namespace tavrelle::state {
namespace {

constexpr std::size_t kLargestValue = 16u << 20;

class MemoryStore final : public StateStore {
 public:
  std::string description() const override { return "memory"; }
  std::size_t max_value_bytes() const override { return kLargestValue; }

  std::string signing_key() override {
    std::lock_guard lock(mutex_);
    if (key_.empty()) key_ = host::random_bytes(16);
    return key_;
  }

  std::optional<std::string> load_session(const std::string& id) override {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end() || it->second.expires <= Clock::now()) return std::nullopt;
    return it->second.record;
  }
  void save_session(const std::string& id, const std::string& record, std::chrono::seconds timeout) override {
    std::lock_guard lock(mutex_);
    Session& s = sessions_[id];
    s.record = record;
    reschedule(id, s, Clock::now() + timeout);
  }
  void touch_session(const std::string& id, std::chrono::seconds timeout) override {
    std::lock_guard lock(mutex_);
    if (auto it = sessions_.find(id); it != sessions_.end()) reschedule(id, it->second, Clock::now() + timeout);
  }
  void remove_session(const std::string& id) override {
    std::lock_guard lock(mutex_);
    auto it = sessions_.find(id);
    if (it == sessions_.end()) return;
    expiry_.erase(it->second.slot);
    sessions_.erase(it);
  }
  std::vector<ExpiredSession> take_expired(Clock::time_point now, std::size_t limit) override {
    std::lock_guard lock(mutex_);
    std::vector<ExpiredSession> out;
    while (!expiry_.empty() && out.size() < limit && expiry_.begin()->first <= now) {
      auto it = sessions_.find(expiry_.begin()->second);
      out.push_back({it->first, std::move(it->second.record)});
      expiry_.erase(expiry_.begin());
      sessions_.erase(it);
    }
    return out;
  }

  std::optional<std::string> application_value(const std::string& name) override {
    std::lock_guard lock(mutex_);
    auto it = find(name);
    if (it == application_.end()) return std::nullopt;
    return it->second;
  }
  bool put_application_value(const std::string& name, const std::optional<std::string>& value,
                             const std::string& holder) override {
    std::lock_guard lock(mutex_);
    if (locked_by_other(holder)) return false;
    auto it = find(name);
    if (!value) {
      if (it != application_.end()) application_.erase(it);
    } else if (it == application_.end()) {
      application_.emplace_back(name, *value);
    } else {
      it->second = *value;
    }
    return true;
  }
  bool clear_application(const std::string& holder) override {
    std::lock_guard lock(mutex_);
    if (locked_by_other(holder)) return false;
    application_.clear();
    return true;
  }
  std::vector<std::pair<std::string, std::string>> application_values() override {
    std::lock_guard lock(mutex_);
    return application_;
  }

  bool try_lock_application(const std::string& holder, std::chrono::milliseconds lapse) override {
    std::lock_guard lock(mutex_);
    if (locked_by_other(holder)) return false;
    lock_holder_ = holder;
    lock_lapses_ = std::chrono::steady_clock::now() + lapse;
    return true;
  }
  void unlock_application(const std::string& holder) override {
    std::lock_guard lock(mutex_);
    if (lock_holder_ == holder) lock_holder_.clear();
  }

  bool claim_application_start() override {
    std::lock_guard lock(mutex_);
    return !std::exchange(started_, true);
  }

  std::int32_t new_session_number() override {
    std::lock_guard lock(mutex_);
    return static_cast<std::int32_t>(numbers_++ % 2147483647 + 1);
  }

 private:
  using Expiry = std::multimap<Clock::time_point, std::string>;
  struct Session {
    std::string record;
    Clock::time_point expires;
    Expiry::iterator slot;
    bool scheduled = false;
  };

  void reschedule(const std::string& id, Session& s, Clock::time_point expires) {
    if (s.scheduled) expiry_.erase(s.slot);
    s.expires = expires;
    s.slot = expiry_.emplace(expires, id);
    s.scheduled = true;
  }
  bool locked_by_other(const std::string& holder) const {
    return !lock_holder_.empty() && lock_holder_ != holder && std::chrono::steady_clock::now() < lock_lapses_;
  }
  std::vector<std::pair<std::string, std::string>>::iterator find(const std::string& name) {
    return std::find_if(application_.begin(), application_.end(), [&](const auto& v) { return v.first == name; });
  }

  std::mutex mutex_;
  std::string key_;
  std::unordered_map<std::string, Session> sessions_;
  Expiry expiry_;
  std::vector<std::pair<std::string, std::string>> application_;
  std::string lock_holder_;
  std::chrono::steady_clock::time_point lock_lapses_;
  bool started_ = false;
  std::uint64_t numbers_ = 0;  // given so far
};

}  // namespace

std::shared_ptr<StateStore> make_memory_store() { return std::make_shared<MemoryStore>(); }

}  // namespace tavrelle::state
