#include "host/state/redis_store.h"

#include <hiredis/hiredis.h>

#include <charconv>
#include <mutex>
#include <vector>

#include "host/objects/session_cookie.h"

namespace tavrelle::state {
namespace {

constexpr std::size_t kLargestValue = 1u << 20;
constexpr std::chrono::milliseconds kRecordGrace{60'000};
constexpr timeval kConnectTimeout{1, 0};
constexpr timeval kCommandTimeout{2, 0};
constexpr std::size_t kIdleConnections = 64;

const std::string kPrefix = "tavrelle:";
const std::string kKeyKey = kPrefix + "key";
const std::string kSessionPrefix = kPrefix + "session:";
const std::string kExpiryKey = kPrefix + "expiry";
const std::string kApplicationKey = kPrefix + "application";
const std::string kLockKey = kPrefix + "application:lock";
const std::string kStartedKey = kPrefix + "application:started";
const std::string kNumberKey = kPrefix + "session-number";

constexpr const char* kSaveScript =
    "redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2]) redis.call('ZADD', KEYS[2], ARGV[3], ARGV[4]) return 1";
constexpr const char* kTouchScript =
    "if redis.call('PEXPIRE', KEYS[1], ARGV[1]) == 1 then redis.call('ZADD', KEYS[2], ARGV[2], ARGV[3]) end return 1";
constexpr const char* kRemoveScript = "redis.call('DEL', KEYS[1]) redis.call('ZREM', KEYS[2], ARGV[1]) return 1";
constexpr const char* kTakeScript =
    "local ids = redis.call('ZRANGEBYSCORE', KEYS[1], '-inf', ARGV[1], 'LIMIT', 0, ARGV[2]) local out = {} "
    "for _, id in ipairs(ids) do redis.call('ZREM', KEYS[1], id) local k = ARGV[3] .. id "
    "local d = redis.call('GET', k) redis.call('DEL', k) "
    "if d then table.insert(out, id) table.insert(out, d) end end return out";
constexpr const char* kPutScript =
    "local h = redis.call('GET', KEYS[2]) if h and h ~= ARGV[3] then return 0 end "
    "if ARGV[2] == '' then redis.call('HDEL', KEYS[1], ARGV[1]) else redis.call('HSET', KEYS[1], ARGV[1], ARGV[2]) end "
    "return 1";
constexpr const char* kClearScript =
    "local h = redis.call('GET', KEYS[2]) if h and h ~= ARGV[1] then return 0 end redis.call('DEL', KEYS[1]) return 1";
constexpr const char* kLockScript =
    "local h = redis.call('GET', KEYS[1]) if h and h ~= ARGV[1] then return 0 end "
    "redis.call('SET', KEYS[1], ARGV[1], 'PX', ARGV[2]) return 1";
constexpr const char* kUnlockScript =
    "if redis.call('GET', KEYS[1]) == ARGV[1] then redis.call('DEL', KEYS[1]) end return 1";

std::int64_t epoch_ms(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
}

struct ReplyFree {
  void operator()(redisReply* r) const { freeReplyObject(r); }
};
using Reply = std::unique_ptr<redisReply, ReplyFree>;

class RedisStore final : public StateStore {
 public:
  explicit RedisStore(RedisAddress address) : address_(std::move(address)) {}
  ~RedisStore() override {
    for (redisContext* c : idle_) redisFree(c);
  }

  std::string description() const override {
    return "redis://" + address_.host + ":" + std::to_string(address_.port) + "/" + std::to_string(address_.database);
  }
  std::size_t max_value_bytes() const override { return kLargestValue; }

  std::string signing_key() override {
    std::string hex = to_hex(host::random_bytes(16));
    command({"SET", kKeyKey, hex, "NX"});
    Reply r = command({"GET", kKeyKey});
    if (r->type != REDIS_REPLY_STRING || r->len != 32) throw unavailable("the signing key it holds is damaged");
    std::string key(16, '\0');
    for (std::size_t i = 0; i < 16; ++i)
      key[i] = static_cast<char>(std::stoi(std::string(r->str + 2 * i, 2), nullptr, 16));
    return key;
  }

  std::optional<std::string> load_session(const std::string& id) override {
    Reply r = command({"GET", kSessionPrefix + id});
    if (r->type != REDIS_REPLY_STRING) return std::nullopt;
    return std::string(r->str, r->len);
  }
  void save_session(const std::string& id, const std::string& record, std::chrono::seconds timeout) override {
    const auto deadline = Clock::now() + timeout;
    command({"EVAL", kSaveScript, "2", kSessionPrefix + id, kExpiryKey, record, ttl_text(timeout),
             std::to_string(epoch_ms(deadline)), id});
  }
  void touch_session(const std::string& id, std::chrono::seconds timeout) override {
    const auto deadline = Clock::now() + timeout;
    command({"EVAL", kTouchScript, "2", kSessionPrefix + id, kExpiryKey, ttl_text(timeout),
             std::to_string(epoch_ms(deadline)), id});
  }
  void remove_session(const std::string& id) override {
    command({"EVAL", kRemoveScript, "2", kSessionPrefix + id, kExpiryKey, id});
  }
  std::vector<ExpiredSession> take_expired(Clock::time_point now, std::size_t limit) override {
    Reply r = command({"EVAL", kTakeScript, "1", kExpiryKey, std::to_string(epoch_ms(now)), std::to_string(limit),
                       kSessionPrefix});
    std::vector<ExpiredSession> out;
    if (r->type != REDIS_REPLY_ARRAY) return out;
    for (std::size_t i = 0; i + 1 < r->elements; i += 2)
      out.push_back({std::string(r->element[i]->str, r->element[i]->len),
                     std::string(r->element[i + 1]->str, r->element[i + 1]->len)});
    return out;
  }

  std::optional<std::string> application_value(const std::string& name) override {
    Reply r = command({"HGET", kApplicationKey, name});
    if (r->type != REDIS_REPLY_STRING) return std::nullopt;
    return std::string(r->str, r->len);
  }
  bool put_application_value(const std::string& name, const std::optional<std::string>& value,
                             const std::string& holder) override {
    Reply r = command({"EVAL", kPutScript, "2", kApplicationKey, kLockKey, name, value.value_or(""), holder});
    return r->type == REDIS_REPLY_INTEGER && r->integer == 1;
  }
  bool clear_application(const std::string& holder) override {
    Reply r = command({"EVAL", kClearScript, "2", kApplicationKey, kLockKey, holder});
    return r->type == REDIS_REPLY_INTEGER && r->integer == 1;
  }
  std::vector<std::pair<std::string, std::string>> application_values() override {
    Reply r = command({"HGETALL", kApplicationKey});
    std::vector<std::pair<std::string, std::string>> out;
    if (r->type != REDIS_REPLY_ARRAY) return out;
    for (std::size_t i = 0; i + 1 < r->elements; i += 2)
      out.emplace_back(std::string(r->element[i]->str, r->element[i]->len),
                       std::string(r->element[i + 1]->str, r->element[i + 1]->len));
    return out;
  }

  bool try_lock_application(const std::string& holder, std::chrono::milliseconds lapse) override {
    Reply r = command({"EVAL", kLockScript, "1", kLockKey, holder, std::to_string(std::max<long long>(1, lapse.count()))});
    return r->type == REDIS_REPLY_INTEGER && r->integer == 1;
  }
  void unlock_application(const std::string& holder) override {
    command({"EVAL", kUnlockScript, "1", kLockKey, holder});
  }

  bool claim_application_start() override {
    Reply r = command({"SET", kStartedKey, "1", "NX"});
    return r->type == REDIS_REPLY_STATUS;
  }

  std::int32_t new_session_number() override {
    Reply r = command({"INCR", kNumberKey});
    if (r->type != REDIS_REPLY_INTEGER || r->integer < 1) throw unavailable("the session number it holds is damaged");
    return static_cast<std::int32_t>((r->integer - 1) % 2147483647 + 1);
  }

 private:
  static std::string to_hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
      out += kDigits[static_cast<unsigned char>(c) >> 4];
      out += kDigits[static_cast<unsigned char>(c) & 15];
    }
    return out;
  }
  static std::string ttl_text(std::chrono::seconds timeout) {
    return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(timeout + kRecordGrace).count());
  }

  StoreUnavailable unavailable(const std::string& reason) const {
    return StoreUnavailable("The session store " + description() + " cannot be used: " + reason);
  }

  redisContext* take() {
    {
      std::lock_guard lock(mutex_);
      if (!idle_.empty()) {
        redisContext* c = idle_.back();
        idle_.pop_back();
        return c;
      }
    }
    redisContext* c = redisConnectWithTimeout(address_.host.c_str(), address_.port, kConnectTimeout);
    if (!c) throw unavailable("no memory for a connection");
    if (c->err) {
      std::string why = c->errstr;
      redisFree(c);
      throw unavailable(why);
    }
    redisSetTimeout(c, kCommandTimeout);
    if (address_.database != 0) {
      Reply r(static_cast<redisReply*>(redisCommand(c, "SELECT %d", address_.database)));
      if (!r || r->type == REDIS_REPLY_ERROR) {
        std::string why = r ? std::string(r->str, r->len) : std::string(c->errstr);
        redisFree(c);
        throw unavailable(why);
      }
    }
    return c;
  }
  void give_back(redisContext* c) {
    std::lock_guard lock(mutex_);
    if (idle_.size() < kIdleConnections) {
      idle_.push_back(c);
    } else {
      redisFree(c);
    }
  }

  Reply command(std::initializer_list<std::string> words) {
    std::vector<const char*> argv;
    std::vector<std::size_t> lengths;
    for (const std::string& w : words) {
      argv.push_back(w.data());
      lengths.push_back(w.size());
    }
    redisContext* c = take();
    Reply r(static_cast<redisReply*>(
        redisCommandArgv(c, static_cast<int>(argv.size()), argv.data(), lengths.data())));
    if (!r) {
      std::string why = c->errstr[0] ? c->errstr : "the connection failed";
      redisFree(c);
      throw unavailable(why);
    }
    give_back(c);
    if (r->type == REDIS_REPLY_ERROR) throw unavailable(std::string(r->str, r->len));
    return r;
  }

  RedisAddress address_;
  std::mutex mutex_;
  std::vector<redisContext*> idle_;
};

}  // namespace

std::optional<RedisAddress> parse_redis_url(const std::string& url) {
  const std::string scheme = "redis://";
  if (!url.starts_with(scheme)) return std::nullopt;
  std::string rest = url.substr(scheme.size());
  RedisAddress a;
  const std::size_t slash = rest.find('/');
  if (slash != std::string::npos) {
    const std::string db = rest.substr(slash + 1);
    rest = rest.substr(0, slash);
    if (!db.empty()) {
      auto [end, ec] = std::from_chars(db.data(), db.data() + db.size(), a.database);
      if (ec != std::errc() || end != db.data() + db.size() || a.database < 0) return std::nullopt;
    }
  }
  std::string host = rest;
  std::string port;
  if (rest.starts_with("[")) {
    const std::size_t close = rest.find(']');
    if (close == std::string::npos) return std::nullopt;
    host = rest.substr(1, close - 1);
    if (close + 1 < rest.size()) {
      if (rest[close + 1] != ':') return std::nullopt;
      port = rest.substr(close + 2);
    }
  } else if (const std::size_t colon = rest.rfind(':'); colon != std::string::npos) {
    host = rest.substr(0, colon);
    port = rest.substr(colon + 1);
  }
  if (host.empty()) return std::nullopt;
  a.host = host;
  if (!port.empty()) {
    auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), a.port);
    if (ec != std::errc() || end != port.data() + port.size() || a.port < 1 || a.port > 65535) return std::nullopt;
  }
  return a;
}

std::shared_ptr<StateStore> make_redis_store(RedisAddress address) {
  return std::make_shared<RedisStore>(std::move(address));
}

}  // namespace tavrelle::state
