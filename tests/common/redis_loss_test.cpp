// Telling that Redis may have lost what it held, on a Redis of the test's own that keeps its
// data: the wrapper tells a link made before that is lost, ahead of the catch-up that follows,
// never its first link nor a stall; the check off the loop tells a run id that changed (the
// link may stay up behind a proxy) and a mark of this run that is gone (an emptied Redis).
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "Common/RedisLossCheck.h"
#include "Common/RedisWrapper.h"
#include "support/eventually.h"
#include "support/posted_tasks.h"
#include "support/private_redis_server.h"
#include "support/service_test.h"

namespace {

using testsupport::Eventually;
using testsupport::PrivateRedisServer;

class RedisLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!server_.Start(&error)) VANTOR_SERVICE_UNAVAILABLE(error);
  }

  redis::Aside Where() const { return {"127.0.0.1", server_.port(), ""}; }
  // What Redis holds under `key`, read on a connection of the test's own; "" when nothing.
  std::string Held(const std::string& key) const {
    std::vector<redis::Reply> replies;
    std::string why;
    return redis::RunAside(Where(), {{"GET", key}}, &replies, &why) ? replies[0].AsString() : "";
  }
  // The server restarts, holding what it held.
  void Restarts() {
    server_.Stop();
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
  }

  PrivateRedisServer server_{"", true};
};

TEST_F(RedisLossTest, TheWrapperTellsALinkMadeAgainAfterItWasLostBeforeItsCatchUp) {
  redis_cfg cfg;
  cfg.host_ = "127.0.0.1";
  cfg.port_ = server_.port();
  cfg.reply_timeout_ms_ = 300;
  std::atomic<int> told{0};
  std::vector<int> told_by_catch_up;  // how many losses were told when each catch-up ran
  testsupport::PostedTasks posted;
  // After what its threads reach, so that they have stopped before that goes.
  CRedisWrapper redis;
  redis.Init(cfg);
  redis.SetCatchUp(
      [&] {
        told_by_catch_up.push_back(told);
        return true;
      },
      posted.Poster());
  redis.WatchForLoss([&] { ++told; });
  ASSERT_EQ(0, redis.hset("h", "f", "v")) << "the first link";

  server_.Pause();
  std::string value;
  EXPECT_EQ(-24, redis.hget("h", "f", value));
  server_.Resume();
  ASSERT_TRUE(Eventually([&] { return redis.hget("h", "f", value) == 0; }));
  EXPECT_EQ(0, told) << "a stall loses nothing";

  ASSERT_NO_FATAL_FAILURE(Restarts());
  ASSERT_TRUE(Eventually([&] { return redis.GetRedisClient()->IsConnected(); }));
  ASSERT_TRUE(posted.RunPosted());
  // A server coming up may drop a link or two more: each is told.
  EXPECT_LE(1, told);
  ASSERT_FALSE(told_by_catch_up.empty());
  EXPECT_LE(1, told_by_catch_up.front()) << "told before its catch-up ran";
}

TEST_F(RedisLossTest, TheCheckTellsARunIdThatChangedAndAMarkThatIsGone) {
  std::mutex mu;
  std::vector<std::string> whys;
  const auto told = [&] {
    std::lock_guard<std::mutex> lock(mu);
    return whys.size();
  };
  // Checks come when asked, not on a clock.
  RedisLossCheck check(
      Where(), "mark", "this run",
      [&](const std::string& why) {
        std::lock_guard<std::mutex> lock(mu);
        whys.push_back(why);
      },
      std::chrono::hours(1));
  ASSERT_TRUE(Eventually([&] { return told() == 1; })) << "nothing written before is vouched for";
  EXPECT_EQ("this run", Held("mark"));

  struct Case {
    const char* what;
    std::function<void()> loss;
    const char* why;
  };
  const Case cases[] = {
      {"restarted holding what it held", [this] { ASSERT_NO_FATAL_FAILURE(Restarts()); }, "run id"},
      {"emptied",
       [this] {
         std::vector<redis::Reply> replies;
         std::string error;
         ASSERT_TRUE(redis::RunAside(Where(), {{"FLUSHALL"}}, &replies, &error)) << error;
       },
       "mark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = told();
    c.loss();
    check.CheckNow();
    ASSERT_TRUE(Eventually([&] { return told() == before + 1; }));
    {
      std::lock_guard<std::mutex> lock(mu);
      EXPECT_NE(std::string::npos, whys.back().find(c.why)) << whys.back();
    }
    EXPECT_EQ("this run", Held("mark")) << "written again, for the next loss";
  }
}

}  // namespace
