// The store contract, run against the embedded store and against a Redis server the test starts:
// sessions live until their time runs out and are then handed out once; application values obey the
// lock; the start is claimed once.
#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "host/state/memory_store.h"
#include "host/state/redis_store.h"
#include "redis_server.h"

namespace tavrelle::state {
namespace {

using namespace std::chrono_literals;
using testing_support::RedisServer;

struct StoreKind {
  const char* name;
  std::function<std::shared_ptr<StateStore>(RedisServer&)> make;
};

class StoreContract : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override {
    if (std::string(GetParam().name) == "redis") {
      redis_ = std::make_unique<RedisServer>();
      if (!redis_->available()) GTEST_SKIP() << "redis-server is not installed";
    }
    store_ = GetParam().make(*redis_);
  }
  std::unique_ptr<RedisServer> redis_ = std::make_unique<RedisServer>(false);
  std::shared_ptr<StateStore> store_;
};

TEST_P(StoreContract, SessionsLiveUntilTheirTimeRunsOutAndAreThenTakenOnce) {
  store_->save_session("a", "record-a", 60s);
  store_->save_session("b", "record-b", 600s);
  EXPECT_EQ(store_->load_session("a"), "record-a");
  EXPECT_EQ(store_->load_session("nobody"), std::nullopt);

  // Nothing has run out yet.
  EXPECT_TRUE(store_->take_expired(Clock::now(), 10).empty());
  // Touching keeps a session: a runs out after b now.
  store_->touch_session("a", 1200s);
  auto taken = store_->take_expired(Clock::now() + 700s, 10);
  ASSERT_EQ(taken.size(), 1u);
  EXPECT_EQ(taken[0].id, "b");
  EXPECT_EQ(taken[0].record, "record-b");
  EXPECT_EQ(store_->load_session("b"), std::nullopt);
  EXPECT_TRUE(store_->take_expired(Clock::now() + 700s, 10).empty()) << "handed out twice";

  store_->remove_session("a");
  EXPECT_EQ(store_->load_session("a"), std::nullopt);
  EXPECT_TRUE(store_->take_expired(Clock::now() + 3000s, 10).empty()) << "a removed session must not expire later";
}

TEST_P(StoreContract, ExpiredSessionsAreTakenByOneOfManyTakers) {
  for (int i = 0; i < 50; ++i) store_->save_session("s" + std::to_string(i), "r", 1s);
  std::mutex mutex;
  std::multiset<std::string> seen;
  std::vector<std::thread> takers;
  for (int t = 0; t < 4; ++t)
    takers.emplace_back([&] {
      for (int round = 0; round < 20; ++round)
        for (auto& e : store_->take_expired(Clock::now() + 10s, 3)) {
          std::lock_guard lock(mutex);
          seen.insert(e.id);
        }
    });
  for (auto& t : takers) t.join();
  EXPECT_EQ(seen.size(), 50u);
  for (const auto& id : seen) EXPECT_EQ(seen.count(id), 1u) << id;
}

// Many sessions run out at once: each call takes no more than its limit, the ones still in time
// stay, and every expired one is taken in the end.
TEST_P(StoreContract, ExpiredSessionsAreTakenAtMostTheLimitAtATime) {
  for (int i = 0; i < 40; ++i) store_->save_session("old" + std::to_string(i), "r", 1s);
  for (int i = 0; i < 5; ++i) store_->save_session("new" + std::to_string(i), "r", 3600s);
  std::set<std::string> taken;
  for (int call = 0; call < 10; ++call) {
    const auto some = store_->take_expired(Clock::now() + 10s, 7);
    EXPECT_LE(some.size(), 7u);
    for (const auto& e : some) EXPECT_TRUE(taken.insert(e.id).second) << e.id << " taken twice";
  }
  EXPECT_EQ(taken.size(), 40u);
  for (const auto& id : taken) EXPECT_EQ(id.rfind("old", 0), 0u) << id << " had not run out";
  for (int i = 0; i < 5; ++i) EXPECT_EQ(store_->load_session("new" + std::to_string(i)), "r");
}

TEST_P(StoreContract, ApplicationValuesWaitForTheLockOfAnotherHolder) {
  EXPECT_TRUE(store_->put_application_value("X", "1", ""));
  EXPECT_EQ(store_->application_value("X"), "1");
  ASSERT_TRUE(store_->try_lock_application("page-1", 10s));
  EXPECT_TRUE(store_->try_lock_application("page-1", 10s)) << "the holder takes its own lock again";
  EXPECT_FALSE(store_->try_lock_application("page-2", 10s));
  EXPECT_FALSE(store_->put_application_value("X", "2", "")) << "written past another page's lock";
  EXPECT_FALSE(store_->clear_application("page-2"));
  EXPECT_TRUE(store_->put_application_value("X", "3", "page-1"));
  store_->unlock_application("page-2");  // not the holder: no effect
  EXPECT_FALSE(store_->try_lock_application("page-2", 10s));
  store_->unlock_application("page-1");
  EXPECT_TRUE(store_->put_application_value("X", std::nullopt, ""));
  EXPECT_EQ(store_->application_value("X"), std::nullopt);
  EXPECT_TRUE(store_->try_lock_application("page-2", 10s));
}

TEST_P(StoreContract, ALockNotReleasedLapses) {
  ASSERT_TRUE(store_->try_lock_application("gone", 50ms));
  EXPECT_FALSE(store_->try_lock_application("next", 10s));
  std::this_thread::sleep_for(120ms);
  EXPECT_TRUE(store_->try_lock_application("next", 10s));
}

TEST_P(StoreContract, TheStartIsClaimedOnceAndTheSigningKeyIsStable) {
  EXPECT_TRUE(store_->claim_application_start());
  EXPECT_FALSE(store_->claim_application_start());
  const std::string key = store_->signing_key();
  EXPECT_EQ(key.size(), 16u);
  EXPECT_EQ(store_->signing_key(), key);
}

// Numbers come from several threads at once (as from several hosts) and none is given twice.
TEST_P(StoreContract, SessionNumbersAreNeverGivenTwice) {
  std::mutex mutex;
  std::set<std::int32_t> seen;
  std::vector<std::thread> takers;
  for (int t = 0; t < 4; ++t)
    takers.emplace_back([&] {
      for (int i = 0; i < 50; ++i) {
        const std::int32_t n = store_->new_session_number();
        std::lock_guard lock(mutex);
        EXPECT_GT(n, 0);
        EXPECT_TRUE(seen.insert(n).second) << n << " given twice";
      }
    });
  for (auto& t : takers) t.join();
  EXPECT_EQ(seen.size(), 200u);
}

INSTANTIATE_TEST_SUITE_P(Stores, StoreContract,
                         ::testing::Values(StoreKind{"memory", [](RedisServer&) { return make_memory_store(); }},
                                           StoreKind{"redis",
                                                     [](RedisServer& r) {
                                                       return make_redis_store(*parse_redis_url(r.url(3)));
                                                     }}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RedisStore, ADownServerIsReportedWithItsAddressAndTheStoreReconnectsWhenItIsBack) {
  RedisServer redis;
  if (!redis.available()) GTEST_SKIP() << "redis-server is not installed";
  auto store = make_redis_store(*parse_redis_url(redis.url()));
  store->save_session("a", "r", 60s);
  redis.stop();
  try {
    store->load_session("a");
    FAIL() << "no error from a stopped server";
  } catch (const StoreUnavailable& e) {
    EXPECT_NE(std::string(e.what()).find(redis.url()), std::string::npos) << e.what();
  }
  ASSERT_TRUE(redis.start());
  EXPECT_EQ(store->load_session("a"), std::nullopt);  // an empty server again, reached
  store->save_session("a", "r2", 60s);
  EXPECT_EQ(store->load_session("a"), "r2");
}

TEST(RedisStore, AddressesAreReadFromTheirUrl) {
  struct Row {
    const char* url;
    bool ok;
    const char* host;
    int port;
    int database;
  };
  const Row rows[] = {
      {"redis://127.0.0.1:6380/2", true, "127.0.0.1", 6380, 2},
      {"redis://localhost", true, "localhost", 6379, 0},
      {"redis://[::1]:7000/1", true, "::1", 7000, 1},
      {"redis://127.0.0.1:0/0", false, "", 0, 0},
      {"redis://127.0.0.1:x/0", false, "", 0, 0},
      {"redis://:6379/0", false, "", 0, 0},
      {"redis://127.0.0.1:6379/-1", false, "", 0, 0},
      {"http://127.0.0.1:6379/0", false, "", 0, 0},
  };
  for (const Row& row : rows) {
    auto a = parse_redis_url(row.url);
    ASSERT_EQ(a.has_value(), row.ok) << row.url;
    if (!a) continue;
    EXPECT_EQ(a->host, row.host) << row.url;
    EXPECT_EQ(a->port, row.port) << row.url;
    EXPECT_EQ(a->database, row.database) << row.url;
  }
}

}  // namespace
}  // namespace tavrelle::state
