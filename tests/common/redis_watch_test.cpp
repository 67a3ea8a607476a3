// The Redis wrapper's watch of a stalled server (a Redis of the test's own, frozen, or holding
// every write): the loop waits on one command of a stall, then Redis is away and every command
// fails at once, sending nothing, until the watch's own connection gets a write answered; then
// the loop is told, the catch-up first.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Common/RedisWrapper.h"
#include "support/eventually.h"
#include "support/posted_tasks.h"
#include "support/private_redis_server.h"
#include "support/service_test.h"
#include "vantor2/blocking_calls.h"

namespace {

using testsupport::Eventually;
using testsupport::PrivateRedisServer;

class RedisWatchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    if (!server_.Start(&error)) VANTOR_SERVICE_UNAVAILABLE(error);
    vantor2::BlockingCalls::MarkLoopThread();
    redis_cfg cfg;
    cfg.host_ = "127.0.0.1";
    cfg.port_ = server_.port();
    cfg.reply_timeout_ms_ = 300;
    redis_.Init(cfg);
    redis_.SetCatchUp([this] { return ++catch_ups_ > 0; },
                      posted_.Poster());
    redis_.WatchAvailability([this] { backs_.push_back(catch_ups_); });
  }

  // Runs on "the loop" what was handed it; false when nothing came within seconds.
  bool RunPosted() { return posted_.RunPosted(); }

  PrivateRedisServer server_;
  testsupport::PostedTasks posted_;
  int catch_ups_ = 0;
  std::vector<int> backs_;  // the catch-ups run when the loop was told Redis is back
  // After what its threads reach: it goes first, its connection's thread stopped (it may be
  // handing posted_ a task of the way back right up to then).
  CRedisWrapper redis_;
};

TEST_F(RedisWatchTest, AStallHoldsTheLoopForOneCommandAndTheCatchUpGoesFirstOnTheWayBack) {
  struct Case {
    const char* name;
    std::function<void(PrivateRedisServer&)> stall;
    std::function<void(PrivateRedisServer&)> end;
  };
  const Case cases[] = {
      {"frozen", [](PrivateRedisServer& s) { s.Pause(); },
       [](PrivateRedisServer& s) { s.Resume(); }},
      // Reads are answered meanwhile, but no write is: no use for the records.
      {"holding writes", [](PrivateRedisServer& s) { ASSERT_TRUE(s.HoldWrites()); },
       [](PrivateRedisServer& s) { ASSERT_TRUE(s.ReleaseWrites()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    backs_.clear();
    ASSERT_EQ(0, redis_.hset("h", "f", "before"));
    ASSERT_TRUE(redis_.Answering());
    c.stall(server_);
    const vantor2::BlockingCalls::Figures before = vantor2::BlockingCalls::Read();
    EXPECT_EQ(-24, redis_.hset("h", "f", "stalled"));
    EXPECT_FALSE(redis_.Answering());
    const vantor2::BlockingCalls::Figures away = vantor2::BlockingCalls::Read();
    EXPECT_EQ(1u, away.redis_timeouts - before.redis_timeouts);

    // From now on the loop waits for nothing and nothing is sent.
    std::string value;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(-24, redis_.hset("h", "g", "while away"));
      EXPECT_EQ(-24, redis_.hget("h", "f", value));
    }
    EXPECT_EQ(away.redis, vantor2::BlockingCalls::Read().redis);
    EXPECT_TRUE(backs_.empty());

    c.end(server_);
    const int catch_ups = catch_ups_;
    ASSERT_TRUE(RunPosted());
    EXPECT_EQ(std::vector<int>{catch_ups + 1}, backs_) << "the catch-up runs first";
    EXPECT_TRUE(redis_.Answering());
    // The stalled write went through late; none sent while away ever reaches Redis.
    ASSERT_EQ(0, redis_.hget("h", "f", value));
    EXPECT_EQ("stalled", value);
    bool exists = true;
    EXPECT_EQ(0, redis_.Hexists("h", "g", exists));
    EXPECT_FALSE(exists);
  }
}

TEST_F(RedisWatchTest, AServerThatIsDownIsNotAnsweringWithoutAnyWait) {
  server_.Stop();
  ASSERT_TRUE(Eventually([&] { return !redis_.GetRedisClient()->IsConnected(); }));
  EXPECT_FALSE(redis_.Answering());
  std::string error;
  ASSERT_TRUE(server_.Start(&error)) << error;
  EXPECT_TRUE(Eventually([&] { return redis_.Answering(); }));
}

}  // namespace
