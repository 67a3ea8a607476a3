// CRedisWrapper against the shared Redis server, and against a private one that the
// tests stop and restart.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "Common/RedisWrapper.h"
#include "support/private_redis_server.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/log_gate.h"
#include "support/service_test.h"

namespace {

using std::chrono::milliseconds;
using testsupport::LogCapture;
using testsupport::Eventually;
using Strings = std::vector<std::string>;

Strings Sorted(Strings values) {
  std::sort(values.begin(), values.end());
  return values;
}

// Calls `command` on `client` again and again from a thread of its own, as the record worker
// does while the event loop goes on, keeping every reply.
class CallsFromAnotherThread {
 public:
  CallsFromAnotherThread(redis::Client* client, redis::Command command)
      : thread_([this, client, command] {
          while (!stop_) {
            const redis::Reply reply = client->Call(command);
            std::lock_guard<std::mutex> lock(mu_);
            replies_.push_back(reply);
          }
        }) {}
  ~CallsFromAnotherThread() { Stop(); }

  // Waits until `more` replies came beyond those there now.
  bool AwaitMore(size_t more) {
    const size_t target = Count() + more;
    return Eventually([&] { return Count() >= target; });
  }
  // Ends the calls: every reply, in the order they came.
  std::vector<redis::Reply> Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    return replies_;
  }

 private:
  size_t Count() {
    std::lock_guard<std::mutex> lock(mu_);
    return replies_.size();
  }

  std::atomic<bool> stop_{false};
  std::mutex mu_;
  std::vector<redis::Reply> replies_;
  std::thread thread_;  // last: it uses the members above
};

class RedisWrapperTest : public testsupport::RedisTest {
 protected:
  void SetUp() override {
    RedisTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    prefix_ = "rediswrap:" + std::to_string(getpid()) + ":" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name() + ":";
    Connect(&redis_, endpoints().redis_password);
  }

  void TearDown() override {
    if (prefix_.empty()) return;
    Strings keys;
    redis_.keys(prefix_ + "*", keys);
    bool ignored;
    if (!keys.empty()) redis_.del(keys, ignored);
  }

  void Connect(CRedisWrapper* wrapper, const std::string& password) {
    redis_cfg cfg;
    cfg.host_ = endpoints().redis_host;
    cfg.port_ = endpoints().redis_port;
    cfg.password_ = password;
    wrapper->Init(cfg);
  }

  std::string Key(const std::string& name) const { return prefix_ + name; }

  // Writes fixture data straight through the client.
  void Given(redis::Command command) {
    ASSERT_FALSE(redis_.GetRedisClient()->Call(command).IsError()) << command[0];
  }

  CRedisWrapper redis_;
  std::string prefix_;
};

TEST_F(RedisWrapperTest, KeyConstants) {
  EXPECT_EQ("CLUB_ROOMS", CRedisWrapper::kKey_ClubRooms);
  EXPECT_EQ("ROOM_INDEX", CRedisWrapper::kKey_RoomIndex);
  EXPECT_EQ("PLAYINY_FUND", CRedisWrapper::kKey_PlayFund);
  EXPECT_EQ("PLAYER_SHIELD_LIST", CRedisWrapper::kKey_PlayerBlack);
  EXPECT_EQ("Hundred_Dealer", CRedisWrapper::kKey_PlayerDealer);
  EXPECT_EQ("web_user_basic_info_", CRedisWrapper::kKey_UserBasicInfo);
}

TEST_F(RedisWrapperTest, SetsOnPresentAndMissingMembers) {
  bool flag = true;
  EXPECT_EQ(0, redis_.sadd(Key("set"), "a", flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(0, redis_.sadd(Key("set"), "a", flag));  // already there
  EXPECT_FALSE(flag);
  EXPECT_EQ(0, redis_.sadd(Key("set"), Strings{"b", "c"}, flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(0, redis_.sadd(Key("set"), Strings{"c", "d"}, flag));  // one of two new
  EXPECT_FALSE(flag);

  EXPECT_EQ(0, redis_.sismember(Key("set"), "d", flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(0, redis_.sismember(Key("set"), "zz", flag));
  EXPECT_FALSE(flag);

  Strings members{"kept"};
  EXPECT_EQ(0, redis_.smembers(Key("set"), members));
  EXPECT_EQ((Strings{"a", "b", "c", "d", "kept"}), Sorted(members));
  Strings none;
  EXPECT_EQ(0, redis_.smembers(Key("no such set"), none));
  EXPECT_TRUE(none.empty());

  EXPECT_EQ(0, redis_.srem(Key("set"), "a", flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(0, redis_.srem(Key("set"), "a", flag));
  EXPECT_FALSE(flag);
  EXPECT_EQ(0, redis_.srem(Key("set"), Strings{"b", "zz"}, flag));
  EXPECT_FALSE(flag);
}

TEST_F(RedisWrapperTest, HashesOnPresentAndMissingFields) {
  bool ok = false;
  EXPECT_EQ(0, redis_.hmset(Key("hash"), {{"player", "7"}, {"fund", "12.5"}}, ok));
  EXPECT_TRUE(ok);
  std::string value = "unchanged";
  EXPECT_EQ(0, redis_.hget(Key("hash"), "fund", value));
  EXPECT_EQ("12.5", value);

  LogCapture log;
  value = "unchanged";
  EXPECT_EQ(-24, redis_.hget(Key("hash"), "no field", value));
  EXPECT_EQ(-24, redis_.hget(Key("no hash"), "fund", value));
  EXPECT_EQ("unchanged", value);
  EXPECT_TRUE(log.Entries().empty()) << log.Dump();

  Strings all;
  EXPECT_EQ(0, redis_.hgetall(Key("hash"), all));
  EXPECT_EQ((Strings{"player", "7", "fund", "12.5"}), all);

  bool exists = false;
  EXPECT_EQ(0, redis_.Hexists(Key("hash"), "player", exists));
  EXPECT_TRUE(exists);
  EXPECT_EQ(0, redis_.hdel(Key("hash"), {"player"}));
  EXPECT_EQ(0, redis_.Hexists(Key("hash"), "player", exists));
  EXPECT_FALSE(exists);
  EXPECT_EQ(0, redis_.hset(Key("hash"), "player", "8"));
  EXPECT_EQ(0, redis_.hget(Key("hash"), "player", value));
  EXPECT_EQ("8", value);
}

TEST_F(RedisWrapperTest, KeysExistsDelAndGet) {
  Given({"SET", Key("a"), "1"});
  Given({"SET", Key("b"), "2"});
  Strings found{"kept"};
  EXPECT_EQ(0, redis_.keys(Key("nothing*"), found));
  EXPECT_EQ(Strings{"kept"}, found);
  EXPECT_EQ(0, redis_.keys(Key("*"), found));
  EXPECT_EQ((Strings{"kept", Key("a"), Key("b")}), Sorted(found));

  bool flag = false;
  EXPECT_EQ(0, redis_.exists({Key("a"), Key("b")}, flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(0, redis_.exists({Key("a"), Key("c")}, flag));
  EXPECT_FALSE(flag);

  std::string value;
  EXPECT_EQ(0, redis_.get(Key("a"), value));
  EXPECT_EQ("1", value);
  LogCapture log;
  EXPECT_EQ(-24, redis_.get(Key("c"), value));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) get|get failed,key:" + Key("c")))
      << log.Dump();

  EXPECT_EQ(0, redis_.del({Key("c"), Key("d")}, flag));
  EXPECT_FALSE(flag);
  EXPECT_EQ(0, redis_.del({Key("a"), Key("b")}, flag));
  EXPECT_TRUE(flag);
}

TEST_F(RedisWrapperTest, ScanFindsEveryMatchOnceOverManySteps) {
  // More keys than one SCAN step returns, so the cursor has to be followed.
  redis::Command mset{"MSET"};
  for (int i = 0; i < 2500; ++i) {
    mset.push_back(Key("many:" + std::to_string(i)));
    mset.push_back("v");
  }
  Given(mset);
  Given({"SET", Key("other"), "v"});
  Strings found{"kept"};
  EXPECT_EQ(0, redis_.scan(Key("many:*"), found));
  ASSERT_EQ(2501u, found.size());
  EXPECT_EQ("kept", found[0]);
  found.erase(found.begin());
  Strings expected;
  for (int i = 0; i < 2500; ++i) expected.push_back(Key("many:" + std::to_string(i)));
  EXPECT_EQ(Sorted(expected), Sorted(found));

  Strings none;
  EXPECT_EQ(0, redis_.scan(Key("nothing*"), none));
  EXPECT_TRUE(none.empty());
}

TEST_F(RedisWrapperTest, EvalRunsAScriptWithKeysAndArguments) {
  const std::string set_if_absent =
      "if redis.call('EXISTS', KEYS[1]) == 1 then return 0 end "
      "redis.call('HSET', KEYS[1], 'owner', ARGV[1]) return 1";
  redis::Reply reply;
  EXPECT_EQ(0, redis_.eval(set_if_absent, {Key("h")}, {"first"}, reply));
  EXPECT_EQ(1, reply.AsInteger());
  EXPECT_EQ(0, redis_.eval(set_if_absent, {Key("h")}, {"second"}, reply));
  EXPECT_TRUE(reply.IsInteger());
  EXPECT_EQ(0, reply.AsInteger());
  std::string owner;
  EXPECT_EQ(0, redis_.hget(Key("h"), "owner", owner));
  EXPECT_EQ("first", owner);

  LogCapture log;
  EXPECT_EQ(-24, redis_.eval("return redis.call('NOSUCHCOMMAND')", {Key("h")}, {}, reply));
  EXPECT_TRUE(reply.IsNull());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) eval|keys: [ " + Key("h") + ",  ],exception:"))
      << log.Dump();
}

TEST_F(RedisWrapperTest, SetWithoutWaitingAndExpire) {
  EXPECT_EQ(0, redis_.set_asyn(Key("room"), std::string("bytes\0more", 10)));
  std::string value;
  EXPECT_TRUE(Eventually([&] { return redis_.get(Key("room"), value) == 0; }));
  EXPECT_EQ(std::string("bytes\0more", 10), value);

  EXPECT_EQ(0, redis_.Expire(Key("room"), 100));
  const redis::Reply ttl = redis_.GetRedisClient()->Call({"TTL", Key("room")});
  EXPECT_GT(ttl.AsInteger(), 0);
  EXPECT_LE(ttl.AsInteger(), 100);
}

TEST_F(RedisWrapperTest, ErrorRepliesAreFailuresNeverValues) {
  Given({"SET", Key("text"), "1"});
  Given({"SADD", Key("set"), "x"});
  LogCapture log;
  std::string value = "unchanged";
  Strings values;
  bool flag = true;
  const std::string wrongtype = "exception:WRONGTYPE Operation against a key";
  EXPECT_EQ(-24, redis_.hget(Key("text"), "f", value));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) hget|key:" + Key("text") + "," + wrongtype))
      << log.Dump();
  EXPECT_EQ("unchanged", value);
  EXPECT_EQ(-24, redis_.get(Key("set"), value));
  EXPECT_EQ(-24, redis_.smembers(Key("text"), values));
  EXPECT_EQ(-24, redis_.sadd(Key("text"), "y", flag));
  EXPECT_FALSE(flag);
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) sadd|key:" + Key("text") + "," + wrongtype));
  EXPECT_EQ(-24, redis_.Hexists(Key("text"), "f", flag));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) Hexists|CRedisWrapper::existsexception:"));
  EXPECT_EQ("unchanged", value);
  EXPECT_TRUE(values.empty());
}

TEST_F(RedisWrapperTest, WrongPasswordIsLoggedAndNeverReadAsAValue) {
  LogCapture log;
  CRedisWrapper wrong;
  Connect(&wrong, "not the password");
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) operator()|Authentication failed: WRONGPASS"))
      << log.Dump();
  Given({"HSET", Key("any"), "f", "a value"});
  std::string value = "unchanged";
  EXPECT_EQ(-24, wrong.hget(Key("any"), "f", value));
  EXPECT_EQ("unchanged", value);  // not "NOAUTH Authentication required."
  EXPECT_EQ(1,
            log.Count(google::GLOG_ERROR, "(ERROR) hget|key:" + Key("any") + ",exception:NOAUTH"));
}

// The gateway connector connects the shared client again with the settings it was started with,
// while the record worker may be reading players' countries on it: the link made first stays
// (no state change, the same connection in Redis), watched as before, and every command sent
// meanwhile from another thread is answered.
TEST_F(RedisWrapperTest, ASecondInitOfTheSameRedisKeepsTheLink) {
  redis_.WatchAvailability([] {});
  const redis::Reply id = redis_.GetRedisClient()->Call({"CLIENT", "ID"});
  ASSERT_TRUE(id.IsInteger()) << id.ToString();
  LogCapture log;
  std::vector<redis::Reply> replies;
  {
    CallsFromAnotherThread calls(redis_.GetRedisClient(), {"PING"});
    ASSERT_TRUE(calls.AwaitMore(10));
    Connect(&redis_, endpoints().redis_password);
    ASSERT_TRUE(calls.AwaitMore(10));
    replies = calls.Stop();
  }
  for (const redis::Reply& reply : replies) {
    ASSERT_TRUE(reply.IsStatus() && reply.AsString() == "PONG") << reply.ToString();
  }
  EXPECT_EQ(id.AsInteger(), redis_.GetRedisClient()->Call({"CLIENT", "ID"}).AsInteger());
  EXPECT_FALSE(log.Contains("redis_client_ disconnected")) << log.Dump();
  EXPECT_FALSE(log.Contains("redis_client_.connect status:")) << log.Dump();
  EXPECT_TRUE(redis_.Answering());
  redis_.WatchAvailability(nullptr);
}

class RedisWrapperPrivateServerTest : public ::testing::Test {
 protected:
  bool StartServer(testsupport::PrivateRedisServer* server) {
    std::string error;
    if (server->Start(&error)) return true;
    if (testsupport::RunningInCi()) ADD_FAILURE() << error;
    return false;
  }

  redis_cfg Config(const testsupport::PrivateRedisServer& server, const std::string& password) {
    redis_cfg cfg;
    cfg.host_ = "127.0.0.1";
    cfg.port_ = server.port();
    cfg.password_ = password;
    cfg.reply_timeout_ms_ = 300;
    cfg.reconnect_interval_ms_ = 300;
    return cfg;
  }
};

TEST_F(RedisWrapperPrivateServerTest, NoAuthWithoutPassword) {
  testsupport::PrivateRedisServer server;
  if (!StartServer(&server)) GTEST_SKIP() << "no redis-server";
  LogCapture log;
  CRedisWrapper redis;
  redis_cfg cfg = Config(server, "");
  redis.Init(cfg);
  bool flag = false;
  EXPECT_EQ(0, redis.sadd("s", "m", flag));
  EXPECT_TRUE(flag);
  // A server without a password answers AUTH with an error: none may have been sent.
  EXPECT_FALSE(log.Contains("Authentication failed")) << log.Dump();
  EXPECT_FALSE(log.Contains("successful authentication"));
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "(INFO) Init|Start redis_client_.connect"));
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "(INFO) operator()|redis_client_.connect status:3"));
}

TEST_F(RedisWrapperPrivateServerTest, StoppedAndRestartedServer) {
  testsupport::PrivateRedisServer server("pw");
  if (!StartServer(&server)) GTEST_SKIP() << "no redis-server";
  LogCapture log;
  CRedisWrapper redis;
  redis_cfg cfg = Config(server, "pw");
  redis.Init(cfg);
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "(INFO) operator()|successful authentication"));
  bool flag = false;
  ASSERT_EQ(0, redis.sadd("s", "m", flag));

  server.Stop();
  const std::string where = "127.0.0.1:" + std::to_string(server.port());
  ASSERT_TRUE(Eventually([&] {
    return log.Count(google::GLOG_ERROR,
                     "(ERROR) operator()|redis_client_ disconnected from " + where) == 1;
  })) << log.Dump();
  std::string value = "unchanged";
  Strings values;
  EXPECT_EQ(-24, redis.hget("h", "f", value));
  EXPECT_EQ(-24, redis.smembers("s", values));
  EXPECT_EQ(-24, redis.sismember("s", "m", flag));
  EXPECT_EQ(-24, redis.set_asyn("k", "v"));
  // Failing fast: "not connected", never a reply time-out.
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) hget|key:h,exception:"));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) set_asyn|key:k,exception:not connected"));

  ASSERT_TRUE(StartServer(&server));
  EXPECT_TRUE(Eventually([&] { return redis.sadd("s", "back", flag) == 0; }));
  // An attempt sent while the link was being made may have added it with its answer late.
  EXPECT_EQ(0, redis.sismember("s", "back", flag));
  EXPECT_TRUE(flag);
  EXPECT_EQ(2, log.Count(google::GLOG_INFO, "(INFO) operator()|successful authentication"));
}

// What fell behind during an outage goes first once Redis is back: after a reconnection the
// catch-up runs before the next command (and again before each one until it gets through), or
// as soon as the task posted for it runs. Redis itself keeps the order it carried the commands
// out in, a list each one appends to.
TEST_F(RedisWrapperPrivateServerTest, TheCatchUpRunsBeforeAnythingElseAfterAReconnection) {
  testsupport::PrivateRedisServer server;
  if (!StartServer(&server)) GTEST_SKIP() << "no redis-server";
  CRedisWrapper redis;
  redis_cfg cfg = Config(server, "");
  redis.Init(cfg);
  auto append = [&](const std::string& what) {
    redis::Reply reply;
    return redis.eval("return redis.call('RPUSH', KEYS[1], ARGV[1])", {"order"}, {what},
                      reply) == 0;
  };
  auto order = [&] {
    Strings values;
    redis.GetRedisClient()->Call({"LRANGE", "order", "0", "-1"}).AppendStrings(&values);
    return values;
  };
  // Its own commands do not start it again.
  redis.SetCatchUp([&] { return append("catch-up"); });
  ASSERT_TRUE(append("first"));
  EXPECT_EQ(Strings{"first"}, order()) << "nothing to catch up at the start";

  {
    // The connection's thread stops before it links up again, and a command comes meanwhile:
    // it waits for the link (its caller gives up) and goes out as soon as the link is made.
    testsupport::LogGate before_the_link("redis_client_.connect status:1");
    server.Stop();
    ASSERT_TRUE(before_the_link.WaitUntilHeld());
    ASSERT_TRUE(StartServer(&server));  // empty again
    EXPECT_FALSE(append("sent while linking"));
  }
  ASSERT_TRUE(Eventually([&] { return append("after"); }));
  // The catch-up that the waiting command started got no answer in time either, so it ran again
  // before the next command.
  const Strings carried_out = order();
  const std::string seen = ::testing::PrintToString(carried_out);
  ASSERT_GE(carried_out.size(), 2u) << seen;
  EXPECT_EQ((Strings{"catch-up", "sent while linking"}),
            Strings(carried_out.begin(), carried_out.begin() + 2))
      << seen;
  EXPECT_EQ((Strings{"catch-up", "after"}), Strings(carried_out.end() - 2, carried_out.end()))
      << seen;

  // A catch-up that does not get through (a server still loading its data) is tried again
  // before each command until it does, and not after.
  int tries = 0;
  redis.SetCatchUp([&] { return ++tries >= 3; });
  server.Stop();
  ASSERT_TRUE(StartServer(&server));
  ASSERT_TRUE(Eventually([&] { return redis.GetRedisClient()->IsConnected(); }));
  ASSERT_TRUE(Eventually([&] { return append("one") && tries >= 3; }));
  const int settled = tries;
  ASSERT_TRUE(append("two"));
  EXPECT_EQ(settled, tries);

  // With a place to post it, the catch-up needs no command to run.
  std::mutex mu;
  std::vector<std::function<void()>> posted;
  redis.SetCatchUp([&] { return append("posted catch-up"); },
                   [&](std::function<void()> task) {
                     std::lock_guard<std::mutex> lock(mu);
                     posted.push_back(std::move(task));
                   });
  server.Stop();
  ASSERT_TRUE(StartServer(&server));
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard<std::mutex> lock(mu);
    return redis.GetRedisClient()->IsConnected() && !posted.empty();
  }));
  std::vector<std::function<void()>> tasks;
  {
    std::lock_guard<std::mutex> lock(mu);
    tasks.swap(posted);
  }
  for (auto& task : tasks) task();
  EXPECT_EQ(Strings{"posted catch-up"}, order());
}

// Given another Redis, Init moves the link there, while another thread sends on the client and
// the watch is on: each command sent meanwhile is answered by one of the two or gets an error
// reply at once, and from then on they reach the new one, watched there.
TEST_F(RedisWrapperPrivateServerTest, InitWithAnotherRedisMovesTheLinkThere) {
  testsupport::PrivateRedisServer first;
  testsupport::PrivateRedisServer second;
  if (!StartServer(&first) || !StartServer(&second)) GTEST_SKIP() << "no redis-server";
  CRedisWrapper redis;
  redis_cfg cfg = Config(first, "");
  redis.Init(cfg);
  redis.WatchAvailability([] {});
  const auto port = [&] {
    const redis::Reply reply = redis.GetRedisClient()->Call({"CONFIG", "GET", "port"});
    return reply.IsArray() && reply.AsArray().size() == 2 ? reply.AsArray()[1].AsString() : "";
  };
  ASSERT_EQ(std::to_string(first.port()), port());

  std::vector<redis::Reply> replies;
  {
    CallsFromAnotherThread calls(redis.GetRedisClient(), {"PING"});
    ASSERT_TRUE(calls.AwaitMore(10));
    cfg = Config(second, "");
    redis.Init(cfg);
    ASSERT_TRUE(calls.AwaitMore(10));
    replies = calls.Stop();
  }
  for (const redis::Reply& reply : replies) {
    ASSERT_TRUE((reply.IsStatus() && reply.AsString() == "PONG") || reply.IsError())
        << reply.ToString();
  }
  EXPECT_TRUE(replies.back().IsStatus()) << replies.back().ToString();
  EXPECT_EQ(std::to_string(second.port()), port());
  EXPECT_TRUE(redis.Answering());
  redis.WatchAvailability(nullptr);
}

TEST_F(RedisWrapperPrivateServerTest, ServerDownAtStartIsReachedLater) {
  testsupport::PrivateRedisServer server;
  LogCapture log;
  CRedisWrapper redis;
  redis_cfg cfg = Config(server, "");
  redis.Init(cfg);
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR,
                         "(ERROR) Init|redis_client_.connect failed,exception:Connection refused"))
      << log.Dump();
  bool flag = true;
  EXPECT_EQ(-24, redis.del({"a", "b"}, flag));
  EXPECT_FALSE(flag);
  EXPECT_EQ(1,
            log.Count(google::GLOG_ERROR, "(ERROR) del|keys: [ a, b,  ],exception:not connected"))
      << log.Dump();

  if (!StartServer(&server)) GTEST_SKIP() << "no redis-server";
  EXPECT_TRUE(Eventually([&] { return redis.sadd("s", "m", flag) == 0; }));
}

}  // namespace
