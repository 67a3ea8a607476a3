// What the event loop no longer waits for, against the real services: the fund records of a
// hand written together and each checked, and the fund a guarded change leaves known from the
// change itself.
#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>
#include <string>
#include <vector>

#include "Common/RedisWrapper.h"
#include "player_fixture.h"
#include "db/DataLayer.h"
#include "src/money/AccountStore.h"
#include "src/RecordWorker.h"
#include "support/log_capture.h"
#include "vantor2/blocking_calls.h"

namespace playertest {
namespace {

using vantor2::BlockingCalls;

class AccountRoundTripsTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    BlockingCalls::MarkLoopThread();
    // The records' own work (marking a change recorded) runs off the loop, as in the server.
    ASSERT_TRUE(RecordWorker::Get().Start(loop_, DataLayer::getInstance()->OpenConnection()));
  }
  void TearDown() override {
    RecordWorker::Get().Stop();
    PlayerTest::TearDown();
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

  boost::asio::io_service loop_;
};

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
    MoneyOutcome answer;
    const char* fund;
  } cases[] = {{-15, MoneyOutcome::kApplied, "25.0"},
               {2.5, MoneyOutcome::kApplied, "27.5"},
               {-30, MoneyOutcome::kRefused, "27.5"}};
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
    ASSERT_TRUE(RecordWorker::Get().Drain());
    EXPECT_EQ(c.fund,
              QueryScalar("SELECT `club_fund` FROM `club_members` WHERE `mid` = " +
                          std::to_string(Id(0)) + " AND `club_id` = " + std::to_string(Id(2))));
    if (c.answer == MoneyOutcome::kApplied) {
      EXPECT_EQ(c.fund, after.str(1));
    }
  }
  // The text left no transaction open: a later change by another connection is not held up.
  EXPECT_EQ("", ExecSql("UPDATE `club_members` SET `club_fund` = 1 WHERE `mid` = " +
                        std::to_string(Id(0))));
}

}  // namespace
}  // namespace playertest
