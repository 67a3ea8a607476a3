// What the event loop no longer waits for, against the real services: the fund records of a
// hand written together and each checked, and the fund a guarded change leaves known from the
// change itself.
#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>
#include <string>
#include <vector>

#include "Common/RedisWrapper.h"
#include "Common/Tracer.h"
#include "player_fixture.h"
#include "db/DataLayer.h"
#include "src/money/AccountStore.h"
#include "src/money/FundRecords.h"
#include "src/money/ParkedFunds.h"
#include "src/money/SettledChanges.h"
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
  // The loop's waits while `action` runs. The stand-in logger runs each record the action sends
  // on this thread too; that wait is its own, not counted.
  struct Waits {
    uint64_t mysql;
    uint64_t redis;
  };
  template <typename Action>
  Waits WaitsOf(Action action) {
    const BlockingCalls::Figures before = BlockingCalls::Read();
    const size_t records = Records().size();
    action();
    const BlockingCalls::Figures after = BlockingCalls::Read();
    return Waits{after.mysql - before.mysql - (Records().size() - records),
                 after.redis - before.redis};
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
  EXPECT_EQ(1u, WaitsOf([&] { failed = AccountStore::Get().WriteTableFunds(funds); }).redis);
  EXPECT_EQ(1, failed);
  fund_type removed = 0;
  EXPECT_EQ(0, AccountStore::Get().ReadTableFund(Id(5), Id(3), 0, &removed));
  EXPECT_EQ(FundRecord(Id(5), Id(0), 0),
            std::to_string(Id(0)) + "," + std::to_string(Id(5)) + ",12.5,0");
  EXPECT_EQ(FundRecord(Id(5), Id(2), 0),
            std::to_string(Id(2)) + "," + std::to_string(Id(5)) + ",7.0,0");
  // One line for the records written together, naming the one not stored and why.
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "fund records not stored,failed:1 of 4,first key:" +
                                                 blocked + ",reason:WRONGTYPE"))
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
    const Waits waits = WaitsOf(
        [&] { EXPECT_EQ(c.answer, AccountStore::Get().ChangeClubFund(change, &after)); });
    EXPECT_EQ(1u, waits.mysql);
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

// Room cards spent outside the tables: his record of room cards owed names the debit (claiming
// it back should it be taken unheard), the debit, the record put back. Read once; from then on
// the record is as this process wrote it.
TEST_F(AccountRoundTripsTest, ARoomCardPurchaseWaitsForItsNamedRecordTheDebitAndThePutBack) {
  Account(Id(0), "`NumsCard2` = 100");
  int count = 0;
  const auto purchase = [&] {
    EXPECT_TRUE(Player::ChangeCardCount_(Id(0), -5, count, Tracer::emChatCost, "", ""));
  };
  const Waits first = WaitsOf(purchase);
  EXPECT_EQ(1u, first.mysql);
  EXPECT_EQ(3u, first.redis);
  const Waits next = WaitsOf(purchase);
  EXPECT_EQ(1u, next.mysql);
  EXPECT_EQ(2u, next.redis);
  EXPECT_EQ(90, count);
  EXPECT_EQ(FundRecord(0, Id(0), ParkedFunds::kRoomCardsOwed), "") << "nothing owed back";
}

// A credit his record of club fund owed claims (a fee or a premium owed to a room's creator):
// the record names it beside the claim, the credit, the rest claimed without waiting.
TEST_F(AccountRoundTripsTest, AClaimedCreditWaitsForItsNamedRecordAndTheCredit) {
  Account(Id(0));
  Member(Id(0), Id(2), "40.0");
  ASSERT_TRUE(FundRecords::Add(Id(2), Id(0), 5, ParkedFunds::kClubFundOwed));
  const FundChange fee = FundChange::Of(Id(0), 2, Id(2), 0, 0, 23, 1, 17, "r", "0", "0");
  fund_type after = 0;
  const Waits waits = WaitsOf([&] { EXPECT_TRUE(SettledChanges::PayClaimed(fee, &after)); });
  EXPECT_EQ(1u, waits.mysql);
  EXPECT_EQ(1u, waits.redis);
  EXPECT_EQ("42.0", after.str(1));
  EXPECT_EQ(FundRecord(Id(2), Id(0), ParkedFunds::kClubFundOwed),
            std::to_string(Id(0)) + "," + std::to_string(Id(2)) + ",3.0,3");
}

}  // namespace
}  // namespace playertest
