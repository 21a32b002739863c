#include "host/state/memory_store.h"

#include <algorithm>
#include <array>
#include <atomic>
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
    Shard& shard = shard_of(id);
    std::lock_guard lock(shard.mutex);
    auto it = shard.sessions.find(id);
    if (it == shard.sessions.end() || it->second.expires <= Clock::now()) return std::nullopt;
    return it->second.record;
  }
  void save_session(const std::string& id, const std::string& record, std::chrono::seconds timeout) override {
    const Clock::time_point expires = Clock::now() + timeout;
    // The copy is made, and the record it replaces let go, outside the shard's lock.
    std::string kept = record;
    Shard& shard = shard_of(id);
    {
      std::lock_guard lock(shard.mutex);
      auto [it, added] = shard.sessions.try_emplace(id);
      it->second.record.swap(kept);
      shard.reschedule(*it, expires);
    }
  }
  void touch_session(const std::string& id, std::chrono::seconds timeout) override {
    const Clock::time_point expires = Clock::now() + timeout;
    Shard& shard = shard_of(id);
    std::lock_guard lock(shard.mutex);
    if (auto it = shard.sessions.find(id); it != shard.sessions.end()) shard.reschedule(*it, expires);
  }
  void remove_session(const std::string& id) override {
    Shard& shard = shard_of(id);
    std::lock_guard lock(shard.mutex);
    auto it = shard.sessions.find(id);
    if (it == shard.sessions.end()) return;
    shard.expiry.erase(it->second.slot);
    shard.sessions.erase(it);
  }
  // The shards are visited from a different one on each call, so that no shard's sessions wait
  // behind another's when more than `limit` have run out.
  std::vector<ExpiredSession> take_expired(Clock::time_point now, std::size_t limit) override {
    std::vector<ExpiredSession> out;
    const std::size_t first = next_sweep_.fetch_add(1, std::memory_order_relaxed);
    for (std::size_t n = 0; n < kShards && out.size() < limit; ++n) {
      Shard& shard = shards_[(first + n) % kShards];
      std::lock_guard lock(shard.mutex);
      while (!shard.expiry.empty() && out.size() < limit && shard.expiry.begin()->first <= now) {
        auto it = shard.sessions.find(*shard.expiry.begin()->second);
        out.push_back({it->first, std::move(it->second.record)});
        shard.expiry.erase(shard.expiry.begin());
        shard.sessions.erase(it);
      }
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
  // Sessions are spread over shards by identifier, each with its own lock, so that the pages of
  // many workers starting and saving sessions at once seldom wait for each other.
  static constexpr std::size_t kShards = 64;
  // By expiry time; the identifier is the key of the session's entry, whose address is stable.
  using Expiry = std::multimap<Clock::time_point, const std::string*>;
  struct Session {
    std::string record;
    Clock::time_point expires;
    Expiry::iterator slot;
    bool scheduled = false;
  };
  struct alignas(64) Shard {
    std::mutex mutex;
    std::unordered_map<std::string, Session> sessions;
    Expiry expiry;

    // Times mostly grow from one save to the next: the hint at the end makes the insertion cheap.
    void reschedule(std::pair<const std::string, Session>& entry, Clock::time_point expires) {
      Session& s = entry.second;
      if (s.scheduled) expiry.erase(s.slot);
      s.expires = expires;
      s.slot = expiry.emplace_hint(expiry.end(), expires, &entry.first);
      s.scheduled = true;
    }
  };
  Shard& shard_of(const std::string& id) { return shards_[std::hash<std::string>{}(id) % kShards]; }

  bool locked_by_other(const std::string& holder) const {
    return !lock_holder_.empty() && lock_holder_ != holder && std::chrono::steady_clock::now() < lock_lapses_;
  }
  std::vector<std::pair<std::string, std::string>>::iterator find(const std::string& name) {
    return std::find_if(application_.begin(), application_.end(), [&](const auto& v) { return v.first == name; });
  }

  std::array<Shard, kShards> shards_;
  std::atomic<std::size_t> next_sweep_{0};
  std::mutex mutex_;  // the key, the application, its lock and the numbers
  std::string key_;
  std::vector<std::pair<std::string, std::string>> application_;
  std::string lock_holder_;
  std::chrono::steady_clock::time_point lock_lapses_;
  bool started_ = false;
  std::uint64_t numbers_ = 0;  // given so far
};

}  // namespace

std::shared_ptr<StateStore> make_memory_store() { return std::make_shared<MemoryStore>(); }

}  // namespace tavrelle::state
