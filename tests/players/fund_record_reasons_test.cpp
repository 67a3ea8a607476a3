// A fund record Redis did not store is logged with the reason, in one line for a record written
// alone and in one line for records written together, whatever kept Redis from it: a refused
// command, a reply that did not come in time, a server out of memory, a lost link, a Redis the
// availability watch holds away. The store writes to a Redis server of the test's own, which the
// test freezes, stops and fills up.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Common/RedisWrapper.h"
#include "player_fixture.h"
#include "src/money/AccountStore.h"
#include "support/eventually.h"
#include "support/log_capture.h"
#include "support/private_redis_server.h"

namespace playertest {
namespace {

// The store's bound where a case means a late answer (a paused server); elsewhere one no loaded
// machine reaches, so that a case never turns into one of a late answer.
constexpr int kImpatientMs = 300;
constexpr int kPatientMs = 30000;

class FundRecordReasonsTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    redis_ = std::make_unique<testsupport::PrivateRedisServer>(endpoints().redis_password);
    std::string error;
    ASSERT_TRUE(redis_->Start(&error)) << error;
    redis::ConnectOptions options;
    options.password = endpoints().redis_password;
    options.reply_timeout = std::chrono::milliseconds(kPatientMs);
    ASSERT_TRUE(setup_.Connect("127.0.0.1", redis_->port(), options, &error)) << error;
  }

  static bool Connected() { return CRedisWrapper::getInstance()->GetRedisClient()->IsConnected(); }
  std::string Key(int n) const { return AccountStore::TableFundKey(Id(5), Id(n), 0); }
  AccountStore::TableFund Record(int n, bool remove = false) const {
    AccountStore::TableFund record = AccountStore::TableFund::Of(Id(5), Id(n), 20, 0, 0);
    record.remove = remove;
    return record;
  }

  std::unique_ptr<testsupport::PrivateRedisServer> redis_;
  redis::Client setup_;  // the test's own client, for what each case sets up
};

TEST_F(FundRecordReasonsTest, EveryReasonReachesTheLine) {
  const std::string not_connected = "not connected to 127.0.0.1:" + std::to_string(redis_->port());
  const std::string no_reply = "no reply within " + std::to_string(kImpatientMs) + " ms";
  const std::string oom = "OOM command not allowed when used memory > 'maxmemory'.";
  const struct {
    const char* name;
    int reply_ms;  // the store's bound
    std::function<void()> before, after;
    // The reason of record 1 written alone (a line's text goes on past what is given here).
    std::string alone;
    // How many of record 1 written and record 2 removed together fail, and their line.
    int failed_together;
    std::string together;
    // The reason of record 2 removed alone; empty: Redis removes it.
    std::string removed_alone;
  } cases[] = {
      {"a refused command", kPatientMs,
       [this] {
         ASSERT_EQ("OK", setup_.Call({"SET", Key(1), "not a record"}).ToString());
       },
       [] {}, "WRONGTYPE Operation against a key holding the wrong kind of value", 1,
       "failed:1 of 2,first key:" + Key(1) +
           ",reason:WRONGTYPE Operation against a key holding the wrong kind of value",
       ""},
      {"no reply in time", kImpatientMs, [this] { redis_->Pause(); }, [this] { redis_->Resume(); },
       no_reply, 2, "failed:2 of 2,first key:" + Key(1) + ",reason:" + no_reply, no_reply},
      {"out of memory", kPatientMs, [this] { ASSERT_TRUE(redis_->RefuseWrites(true)); },
       [this] { ASSERT_TRUE(redis_->RefuseWrites(false)); }, oom, 2,
       // In a transaction the removal is refused as well.
       "failed:2 of 2,first key:" + Key(1) + ",reason:" + oom, ""},
      {"a lost link", kPatientMs,
       [this] {
         redis_->Stop();
         ASSERT_TRUE(testsupport::Eventually([] { return !Connected(); }));
       },
       [this] {
         std::string error;
         ASSERT_TRUE(redis_->Start(&error)) << error;
         ASSERT_TRUE(testsupport::Eventually([this] { return setup_.IsConnected(); }));
       },
       not_connected, 2, "failed:2 of 2,first key:" + Key(1) + ",reason:" + not_connected,
       not_connected},
      {"Redis away", kImpatientMs,
       [this, no_reply] {
         CRedisWrapper::getInstance()->WatchAvailability([] {});
         redis_->Pause();
         // The watch takes Redis for away.
         ASSERT_EQ(no_reply,
                   CRedisWrapper::getInstance()->GetRedisClient()->Call({"PING"}).ToString());
       },
       [this] {
         redis_->Resume();
         ASSERT_TRUE(
             testsupport::Eventually([] { return CRedisWrapper::getInstance()->Answering(); }));
       },
       "not sent: Redis is away (", 2,
       "failed:2 of 2,first key:" + Key(1) + ",reason:not sent: Redis is away (",
       "not sent: Redis is away ("},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConnectRedis(redis_->port(), c.reply_ms);
    ASSERT_TRUE(Connected());
    ASSERT_EQ(1, setup_.Call({"HSET", Key(2), "fund", "5.0"}).AsInteger());
    c.before();
    testsupport::LogCapture log;
    EXPECT_EQ(-1, AccountStore::Get().WriteTableFund(Id(5), Id(1), 20, 0));
    EXPECT_EQ(c.failed_together, AccountStore::Get().WriteTableFunds({Record(1), Record(2, true)}));
    EXPECT_EQ(c.removed_alone.empty() ? 0 : 1,
              AccountStore::Get().WriteTableFunds({Record(2, true)}));
    c.after();
    EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "SetRedisPlayerFund|fund record not stored,key:" +
                                                   Key(1) + ",reason:" + c.alone))
        << log.Dump();
    EXPECT_EQ(
        1, log.Count(google::GLOG_ERROR, "WriteTableFunds|fund records not stored," + c.together))
        << log.Dump();
    EXPECT_EQ(c.removed_alone.empty() ? 0 : 1,
              log.Count(google::GLOG_ERROR, "DelRedisPlayerFundKey|fund record not deleted,key:" +
                                                Key(2) + ",reason:" + c.removed_alone))
        << log.Dump();
    setup_.Call({"DEL", Key(1), Key(2)});
  }
}

}  // namespace
}  // namespace playertest
