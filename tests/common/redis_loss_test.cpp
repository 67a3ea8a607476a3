// Telling that Redis may have lost what it held, on a Redis of the test's own that keeps its
// data: the wrapper tells a link made before that is lost, ahead of the catch-up that follows,
// never its first link nor a stall; the check off the loop tells a run id that changed (the
// link may stay up behind a proxy) and a mark of this run that is gone (an emptied Redis), on
// one connection kept while it answers.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Common/RedisClient.h"
#include "Common/RedisLossCheck.h"
#include "Common/RedisWrapper.h"
#include "support/eventually.h"
#include "support/posted_tasks.h"
#include "support/private_redis_server.h"
#include "support/service_test.h"

namespace {

using testsupport::Eventually;
using testsupport::PrivateRedisServer;

// A check of mark "mark" holding "this run" that comes when asked, not on a clock, keeping why it
// told each loss.
class AskedCheck {
 public:
  explicit AskedCheck(redis::Aside where)
      : check_(std::move(where), "mark", "this run",
               [this](const std::string& why) {
                 std::lock_guard<std::mutex> lock(mu_);
                 whys_.push_back(why);
               },
               std::chrono::hours(1)) {}

  void CheckNow() { check_.CheckNow(); }
  size_t told() const {
    std::lock_guard<std::mutex> lock(mu_);
    return whys_.size();
  }
  std::string last_why() const {
    std::lock_guard<std::mutex> lock(mu_);
    return whys_.empty() ? "" : whys_.back();
  }

 private:
  mutable std::mutex mu_;
  std::vector<std::string> whys_;
  RedisLossCheck check_;  // last: its thread ends before what it writes goes
};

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
    redis::AsideLink link(Where());
    return link.Run({{"GET", key}}, &replies, &why) ? replies[0].AsString() : "";
  }
  // The server restarts, holding what it held.
  void Restarts() {
    server_.Stop();
    std::string error;
    ASSERT_TRUE(server_.Start(&error)) << error;
  }
  // The number after `field` in INFO `section`, read on the test's own connection (made at the
  // first read, counted once); -1 when it names none.
  long Figure(const char* section, const std::string& field) {
    std::string error;
    if (!own_.IsConnected() &&
        !own_.Connect("127.0.0.1", server_.port(), redis::ConnectOptions(), &error)) {
      ADD_FAILURE() << error;
    }
    const std::string info = own_.Call({"INFO", section}).AsString();
    const size_t at = info.find(field);
    return at == std::string::npos ? -1 : std::atol(info.c_str() + at + field.size());
  }
  long Connections() { return Figure("stats", "total_connections_received:"); }
  // Closes every connection to the server but the test's own: how many there were.
  long CloseTheOthers() {
    return own_.Call({"CLIENT", "KILL", "TYPE", "normal", "SKIPME", "yes"}).AsInteger();
  }

  PrivateRedisServer server_{"", true};
  redis::Client own_;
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
  AskedCheck check(Where());
  ASSERT_TRUE(Eventually([&] { return check.told() == 1; }))
      << "nothing written before is vouched for";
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
         ASSERT_TRUE(redis::AsideLink(Where()).Run({{"FLUSHALL"}}, &replies, &error)) << error;
       },
       "mark"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t before = check.told();
    c.loss();
    check.CheckNow();
    ASSERT_TRUE(Eventually([&] { return check.told() == before + 1; }));
    EXPECT_NE(std::string::npos, check.last_why().find(c.why)) << check.last_why();
    EXPECT_EQ("this run", Held("mark")) << "written again, for the next loss";
  }
}

// A check a second on a connection made for it would be 86400 connections a day in Redis's books,
// each closed socket waiting out its time on this side: the check keeps one, and makes it again
// only when it is closed under it, telling what it tells the same.
TEST_F(RedisLossTest, TheCheckKeepsOneConnectionAndMakesItAgainOnlyOnceItIsClosed) {
  const long before = Connections();
  ASSERT_LT(0, before);
  AskedCheck check(Where());
  ASSERT_TRUE(Eventually([&] { return check.told() == 1; }));
  // Every check reads the mark.
  const auto check_once = [&] {
    const long done = Figure("commandstats", "cmdstat_get:calls=");
    check.CheckNow();
    return Eventually([&] { return Figure("commandstats", "cmdstat_get:calls=") > done; });
  };
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(check_once());
  EXPECT_EQ(before + 1, Connections()) << "one connection for six checks and the mark";

  ASSERT_EQ(1, CloseTheOthers()) << "the check's connection";
  ASSERT_TRUE(check_once());
  EXPECT_EQ(1u, check.told()) << "a closed connection loses nothing";
  EXPECT_EQ(before + 2, Connections()) << "made again at once";

  ASSERT_TRUE(own_.Call({"FLUSHALL"}).IsStatus());
  check.CheckNow();
  ASSERT_TRUE(Eventually([&] { return check.told() == 2; }));
  EXPECT_NE(std::string::npos, check.last_why().find("mark")) << check.last_why();
  EXPECT_EQ("this run", Held("mark"));
  EXPECT_EQ(before + 3, Connections()) << "the check's, and the one Held made";
}

// A connection aside that Redis closed is made again within the same call; one that Redis left
// unanswered is not: a new one to a stalled Redis would only wait as long again.
TEST_F(RedisLossTest, AConnectionAsideIsMadeAgainAtOnceWhenClosedNotWhenUnanswered) {
  const long before = Connections();
  redis::AsideLink link(Where());
  std::vector<redis::Reply> replies;
  std::string why;
  ASSERT_TRUE(link.Run({{"PING"}}, &replies, &why)) << why;
  ASSERT_EQ(1, CloseTheOthers());
  EXPECT_TRUE(link.Run({{"PING"}}, &replies, &why)) << why;
  EXPECT_EQ(before + 2, Connections());

  server_.Pause();
  EXPECT_FALSE(link.Run({{"PING"}}, &replies, &why));
  server_.Resume();
  EXPECT_TRUE(link.Run({{"PING"}}, &replies, &why)) << why;
  // A connection made while the server was frozen is counted once it thaws.
  EXPECT_EQ(before + 3, Connections()) << "the one made after the stall";
}

}  // namespace
