// What the event loop no longer waits for, against the real services: the country of a
// player read once per session, the fund records of a hand written together and each checked,
// the fund a guarded change leaves known from the change itself, and a record that reports
// the fund sent only once the worker has read it.
#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>
#include <string>
#include <vector>

#include "Common/RedisWrapper.h"
#include "db/DataLayer.h"
#include "player_fixture.h"
#include "src/AccountStore.h"
#include "src/PlayerCountries.h"
#include "src/RecordWorker.h"
#include "support/log_capture.h"
#include "vantor2/blocking_calls.h"
#include "vantor2/mysql_wrapper.h"

namespace playertest {
namespace {

using vantor2::BlockingCalls;

class AccountRoundTripsTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    BlockingCalls::MarkLoopThread();
  }
  void TearDown() override {
    RecordWorker::Get().Stop();
    for (int n = 0; n < 3; ++n) PlayerCountries::Forget(Id(n));
    bool ignored = false;
    CRedisWrapper::getInstance()->del({ProfileKey(Id(0)), ProfileKey(Id(1))}, ignored);
    PlayerTest::TearDown();
  }

  static std::string ProfileKey(int mid) {
    return CRedisWrapper::kKey_UserBasicInfo + std::to_string(mid);
  }
  void SetCountry(int mid, const std::string& country) {
    ASSERT_EQ(0, CRedisWrapper::getInstance()->hset(ProfileKey(mid), "parent_country", country));
  }
  // The loop's waits on `service` while `action` runs.
  template <typename Action>
  uint64_t WaitsOf(BlockingCalls::Service service, Action action) {
    const BlockingCalls::Figures before = BlockingCalls::Read();
    action();
    const BlockingCalls::Figures after = BlockingCalls::Read();
    return service == BlockingCalls::kMySql ? after.mysql - before.mysql
                                            : after.redis - before.redis;
  }
};

TEST_F(AccountRoundTripsTest, ACountryIsReadOncePerSessionOfThePlayer) {
  SetCountry(Id(0), "NZ");
  EXPECT_EQ(1u,
            WaitsOf(BlockingCalls::kRedis, [&] { EXPECT_EQ("NZ", PlayerCountries::Of(Id(0))); }));
  SetCountry(Id(0), "AU");
  EXPECT_EQ(0u,
            WaitsOf(BlockingCalls::kRedis, [&] { EXPECT_EQ("NZ", PlayerCountries::Of(Id(0))); }))
      << "the session keeps the country it started with";
  PlayerCountries::Forget(Id(0));  // a new session
  EXPECT_EQ("AU", PlayerCountries::Of(Id(0)));

  // A player without a country is known as such; no answer from Redis is not.
  EXPECT_EQ("", PlayerCountries::Of(Id(1)));
  EXPECT_EQ(0u, WaitsOf(BlockingCalls::kRedis, [&] { EXPECT_EQ("", PlayerCountries::Of(Id(1))); }));
  SetCountry(Id(2), "FR");
  ConnectRedis(1, 200);  // nothing listens there
  EXPECT_EQ("", PlayerCountries::Of(Id(2)));
  ConnectRedis(0);
  EXPECT_EQ("FR", PlayerCountries::Of(Id(2)));
  bool ignored = false;
  CRedisWrapper::getInstance()->del({ProfileKey(Id(2))}, ignored);
}

TEST_F(AccountRoundTripsTest, AHandsFundRecordsGoTogetherAndEachIsChecked) {
  // A key that holds something else than a record cannot take one.
  const std::string blocked = AccountStore::TableFundKey(Id(5), Id(1), 0);
  ASSERT_EQ(0, CRedisWrapper::getInstance()->set_asyn(blocked, "not a record"));
  std::string value;
  ASSERT_EQ(0, CRedisWrapper::getInstance()->get(blocked, value));

  // A removal goes with them.
  ASSERT_EQ(0, AccountStore::Get().WriteTableFund(Id(5), Id(3), 5, 0));

  testsupport::LogCapture log;
  int failed = -1;
  std::vector<AccountStore::TableFund> funds = {
      {Id(5), Id(0), 12.5, 0}, {Id(5), Id(1), 30, 0}, {Id(5), Id(2), 7, 0}, {Id(5), Id(3), 0, 0}};
  funds.back().remove = true;
  EXPECT_EQ(1u, WaitsOf(BlockingCalls::kRedis,
                        [&] { failed = AccountStore::Get().WriteTableFunds(funds); }));
  EXPECT_EQ(1, failed);
  fund_type removed = 0;
  EXPECT_EQ(0, AccountStore::Get().ReadTableFund(Id(5), Id(3), 0, &removed));
  EXPECT_EQ(FundRecord(Id(5), Id(0), 0),
            std::to_string(Id(0)) + "," + std::to_string(Id(5)) + ",12.5,0");
  EXPECT_EQ(FundRecord(Id(5), Id(2), 0),
            std::to_string(Id(2)) + "," + std::to_string(Id(5)) + ",7.0,0");
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "fund record not stored,key:" + blocked))
      << log.Dump();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "hmset|key:" + blocked + ",exception:WRONGTYPE"))
      << log.Dump();
  bool ignored = false;
  CRedisWrapper::getInstance()->del({blocked}, ignored);
}

TEST_F(AccountRoundTripsTest, AGuardedChangeKnowsTheFundItLeftInOneRoundTrip) {
  Account(Id(0));
  Member(Id(0), Id(2), "40.0");
  // Two changes in a row: each answers its own result, not a second reading.
  const struct {
    double change;
    int answer;
    const char* fund;
  } cases[] = {{-15, 0, "25.0"}, {2.5, 0, "27.5"}, {-30, -1, "27.5"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.change);
    fund_type after = -1;
    const FundChange change = FundChange::Of(Id(0), c.change, Id(2), 0, 0, 23, 1, 15, "r", "", "");
    const size_t records = Records().size();
    const uint64_t waits = WaitsOf(BlockingCalls::kMySql, [&] {
      EXPECT_EQ(c.answer, AccountStore::Get().ChangeClubFund(change, &after));
    });
    // The stand-in logger runs the change's record on this thread too; that wait is its own.
    EXPECT_EQ(1u, waits - (Records().size() - records));
    EXPECT_EQ(c.fund,
              QueryScalar("SELECT `club_fund` FROM `club_members` WHERE `mid` = " +
                          std::to_string(Id(0)) + " AND `club_id` = " + std::to_string(Id(2))));
    if (c.answer == 0) {
      EXPECT_EQ(c.fund, after.str(1));
    }
  }
  // The text left no transaction open: a later change by another connection is not held up.
  EXPECT_EQ("", ExecSql("UPDATE `club_members` SET `club_fund` = 1 WHERE `mid` = " +
                        std::to_string(Id(0))));
}

TEST_F(AccountRoundTripsTest, AResultRecordWaitsForTheWorkersReadingNotTheLoop) {
  Account(Id(0));
  Member(Id(0), Id(2), "64.0");
  auto player = Loaded(Id(0));
  boost::asio::io_service loop;
  ASSERT_TRUE(RecordWorker::Get().Start(loop, DataLayer::getInstance()->OpenConnection()));
  std::string room = "9", ignored;
  EXPECT_EQ(0u, WaitsOf(BlockingCalls::kMySql, [&] {
              EXPECT_EQ(0, player->insert_gold_log(4, Id(2), 60, 23, 3, 15, room, ignored));
            }));
  player.reset();  // the record does not need the player any more
  // Nothing is sent before the loop takes the worker's answer.
  EXPECT_TRUE(Records().empty());
  RecordWorker::Get().Drain();
  ASSERT_EQ(1u, Records().size());
  EXPECT_NE(std::string::npos, Records()[0].find("VALUE(" + std::to_string(Id(2)) + "," +
                                                 std::to_string(Id(0)) + ",4.0,64.0,60.0,15,"))
      << Records()[0];
}

}  // namespace
}  // namespace playertest
