// Every money change that committed has exactly one gold_log or card_log record, whichever run
// finds it made: the one that made it, a table of the next run settling a record the dead run
// left, or the next start reading the rows of applied changes the dead run did not record.
// Checked against the real MariaDB (behind a relay), a Redis of the test's own and a stand-in
// logger running every record on a copy of the log tables (MoneyRecords).
#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>
#include <chrono>
#include <functional>
#include <string>

#include "Common/Tracer.h"
#include "db/DataLayer.h"
#include "harness/fake_player.h"
#include "harness/money_fates.h"
#include "harness/money_records.h"
#include "harness/money_test.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "src/OrderlyStop.h"
#include "src/RecordWorker.h"
#include "support/mysql_relay.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

class RecordedOnceTest : public MoneyTest<> {
 protected:
  void SetUp() override {
    MoneyTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(records_.Started()) << records_.error();
    from_ = records_.Now();
  }

  // What the records sent since the test began say `name` ("fund <mid>", "cards <mid>") moved.
  fund_type Logged(const std::string& name) {
    return records_.Logged({{from_, records_.Now()}})[name];
  }

  // `mid` pays 30 of his club fund for a gift, a change outside the tables.
  MoneyOutcome PayForAGift(int mid) {
    fund_type after = 0;
    return AccountStore::Get().ChangeClubFund(
        FundChange::Of(mid, -30, money_.club(), 0, 0, 23, 0, Tracer::emGiftGivingCost, "room", "0",
                       "0"),
        &after);
  }

  MoneyFates fates_{&money_};
  MoneyRecords records_{&money_, {}};
  MoneyRecords::Mark from_;
};

// A change nothing durable names (no fund record, no credit owed: a room-card cost, a change
// of a fund outside the tables) whose answer is lost and the process stops before anybody finds
// it out: the next start records it from its row of applied changes. One the run found out and
// recorded itself is not recorded again, however often the server starts.
TEST_F(RecordedOnceTest, AChangeNamedNowhereIsRecordedOnceWhicheverRunFindsItMade) {
  struct Unit {
    const char* what;
    bool fund;           // a club-fund change; otherwise one of room cards
    const char* marker;  // the change's statement
    std::function<MoneyOutcome(int mid)> change;
  };
  const Unit units[] = {
      {"a club-fund change", true, "`ChangeClubFund`(-30.0,",
       [this](int mid) { return PayForAGift(mid); }},
      {"room cards with the short record", false, "CALL `ChangeCard`",
       [](int mid) {
         int count = 0;
         return AccountStore::Get().ChangeCards(
             CardChange::Short(mid, -3, Tracer::emChatCost, "room", ""), &count);
       }},
      {"room cards with the full record", false, "CALL `ChangeCard`",
       [this](int mid) {
         int count = 0;
         return AccountStore::Get().ChangeCards(
             CardChange::Full(money_.club(), mid, -3, 0, 1, Tracer::emDelayTime, "room", ""),
             &count);
       }},
  };
  int i = 0;
  for (const Unit& unit : units) {
    for (Fate fate : {Fate::kLookedUp, Fate::kCrash}) {
      SCOPED_TRACE(std::string(unit.what) + ", " + Describe(fate));
      const int mid = money_.Mid(i++);
      money_.Open(mid, 1000, 10);
      fates_.Arm(fate, unit.marker);
      EXPECT_EQ(fate == Fate::kCrash ? MoneyOutcome::kUnknown : MoneyOutcome::kApplied,
                unit.change(mid));
      fates_.Afterwards(fate);
      money_.Restart();
      const MoneyFaults::Account now = money_.Accounts().at(mid);
      const fund_type moved = unit.fund ? now.fund - fund_type(1000) : fund_type(now.gold - 10);
      EXPECT_NE(fund_type(0), moved) << "the change committed";
      const std::string name = (unit.fund ? "fund " : "cards ") + std::to_string(mid);
      EXPECT_EQ(moved, Logged(name)) << "after the next start\n" << records_.Failures();
      money_.Restart();
      EXPECT_EQ(moved, Logged(name)) << "after one more start";
    }
  }
}

// A change the dead run left unrecorded is found made by the next start, whose look-up of the
// change's record (whether a run sent it) has its answer lost, or given up, the database going
// on or ceasing to answer for a while. The run that lives on looks the row up again and records
// the change then, once; a next start, knowing nothing of this run, does not record it again.
TEST_F(RecordedOnceTest, AChangeFoundMadeWhoseRecordsLookUpIsLostIsRecordedOnce) {
  struct Way {
    const char* what;
    MySqlRelay::Fault fault;
    bool away;  // the database cannot be reached for a while once the answer is lost
  };
  const Way ways[] = {
      {"the answer is lost", MySqlRelay::Fault::kLoseAnswer, false},
      {"the answer comes after the time-out", MySqlRelay::Fault::kStallAnswer, false},
      {"the answer is lost through an outage", MySqlRelay::Fault::kLoseAnswer, true},
  };
  int i = 0;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    const int mid = money_.Mid(i++);
    money_.Open(mid, 1000);
    fates_.Arm(Fate::kCrash, "`ChangeClubFund`(-30.0,");
    EXPECT_EQ(MoneyOutcome::kUnknown, PayForAGift(mid));
    fates_.Afterwards(Fate::kCrash);
    money_.RestoreDatabase();

    money_.relay().Arm(way.fault, "`param` FROM `money_changes`", 1, way.away);
    EXPECT_EQ(0, money_.RefundAtStart());
    EXPECT_TRUE(money_.relay().Hit()) << "the look-up of its record was sent";
    if (way.away) {
      MoneyFaults::RetryRounds();
      money_.RestoreDatabase();
    }
    MoneyFaults::RetryRounds();
    const std::string name = "fund " + std::to_string(mid);
    EXPECT_EQ(fund_type(-30), Logged(name)) << "by the run that found it\n" << records_.Failures();

    EXPECT_EQ(0, money_.RestartInANewProcess(records_.database())) << money_.error();
    EXPECT_EQ(fund_type(-30), Logged(name)) << "not again by the next start";
  }
}

// A buy-in's debit of a dead run, whose answer was lost before it stopped, is named by the
// player's fund record; the next start cannot settle that record (the database does not answer
// yet) and leaves it. A table of this run then takes the record over before writing over it:
// it finds the debit made, settles the claim, and the debit is recorded then, once.
TEST_F(RecordedOnceTest, ADeadRunsChangeFoundByATableTakingItsRecordOverIsRecordedOnce) {
  const int mid = money_.Mid(0);
  money_.Open(mid, 1000);
  FakePlayer player(static_cast<uid_type>(mid), 1);
  std::string room = "room", agent = "0";
  fates_.Arm(Fate::kCrash, "`ChangeClubFund`(-200.0,");
  EXPECT_EQ(MoneyOutcome::kUnknown,
            player.update_club_fund(-200, money_.club(), 200, 23, 0, 3, room, agent));
  EXPECT_EQ(0, money_.RefundAtStart()) << "the database does not answer the next start";
  ASSERT_NE("", money_.Pending(mid)) << "the record left names the debit";
  money_.RestoreDatabase();

  ASSERT_EQ(MoneyOutcome::kApplied,
            player.update_club_fund(-300, money_.club(), 300, 23, 0, 3, room, agent));
  EXPECT_EQ(fund_type(700), money_.Fund(mid)) << "the dead run's 200 refunded, 300 bought in";
  EXPECT_EQ(fund_type(-300), Logged("fund " + std::to_string(mid)))
      << "the dead run's debit, its refund and the buy-in\n"
      << records_.Failures();
  money_.Restart();
  EXPECT_EQ(fund_type(1000), money_.Fund(mid));
  EXPECT_EQ(fund_type(0), Logged("fund " + std::to_string(mid))) << "nothing recorded twice";
}

// The start-up refund's credit, whose answer is lost while the database does not answer, is
// found made twice in this run: by a table writing the player's record (which settles the record
// naming it first) and by the retry that tracks it. Only the first records it.
TEST_F(RecordedOnceTest, ARefundFoundMadeByATableAndByTheRetryIsRecordedOnce) {
  const int mid = money_.Mid(0);
  money_.Open(mid, 1000);
  ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 200, 0));  // left by the earlier run
  fates_.Arm(Fate::kRetried, "`ChangeClubFund`(200.0,");
  EXPECT_EQ(0, money_.RefundAtStart());
  EXPECT_EQ(fund_type(1200), money_.Fund(mid)) << "refunded, though nobody knows";
  money_.RestoreDatabase();

  ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 100, 0, FundRecords::NewTable()));
  EXPECT_EQ(fund_type(100), money_.Claim(mid)) << "the refund found made first";
  EXPECT_TRUE(MoneyChanges::SettleAll());
  EXPECT_EQ(fund_type(200), Logged("fund " + std::to_string(mid))) << records_.Failures();
}

// A change recorded with its answer heard whose mark (its row saying the record went out) never
// reaches the database: the run that lives on sends the mark again until it lands, and one that
// stops in order waits for it, so that the next start, a process that knows nothing of what
// this one sent, does not record the change again: its records add up to what the fund moved.
TEST_F(RecordedOnceTest, AChangeWhoseMarkIsLostIsNotRecordedAgainByTheNextStart) {
  struct Way {
    const char* what;
    bool away;  // the database cannot be reached for a while once the mark is lost
    bool stop;  // the run stops in order, its records built on the record worker
  };
  const Way ways[] = {{"the run lives on", false, false},
                      {"the run lives on through an outage", true, false},
                      {"the run stops in order", false, true}};
  int i = 0;
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    const int mid = money_.Mid(i++);
    money_.Open(mid, 1000);
    money_.relay().Arm(MySqlRelay::Fault::kHoldQuery, "SET `recorded` = 1", 1, way.away);
    boost::asio::io_service loop;
    if (way.stop) {
      ASSERT_TRUE(RecordWorker::Get().Start(loop, DataLayer::getInstance()->OpenConnection()));
    }
    ASSERT_EQ(MoneyOutcome::kApplied, PayForAGift(mid));
    if (way.stop) {
      OrderlyStop stop(loop);
      stop.Begin(nullptr, std::chrono::seconds(20));
      loop.run();
      RecordWorker::Get().Stop(std::chrono::milliseconds(0));
    } else {
      if (way.away) {
        MoneyFaults::RetryRounds();
        money_.RestoreDatabase();
      }
      MoneyFaults::RetryRounds();
    }
    EXPECT_TRUE(money_.relay().Hit()) << "the mark was held back";

    EXPECT_EQ(0, money_.RestartInANewProcess(records_.database())) << money_.error();
    EXPECT_EQ(fund_type(-30), Logged("fund " + std::to_string(mid))) << records_.Failures();
  }
}

}  // namespace
}  // namespace roomtest
