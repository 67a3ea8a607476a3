// What a settled lottery round owes a player (a bettor's return, a real banker's cover with his
// result) when a store cannot take its payment as the round settles: Redis refusing writes, the
// database away, or the credit's answer lost and its new attempt refused. The player has left
// the room by then. Once the stores take it again the money retry pays it while the process
// lives on, exactly once, whether he stays away or comes back and stakes again; the next start
// pays nothing more. Also the bets Redis meets while it refuses writes. On the players' real
// accounts (MariaDB behind the relay, fund records in a Redis of the test's own).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "db/DataLayer.h"
#include "harness/away_for_one_read.h"
#include "harness/money_faults.h"
#include "harness/money_steps.h"
#include "harness/money_test.h"
#include "lottery_play_fixture.h"
#include "src/money/MoneyChanges.h"
#include "support/eventually.h"

namespace lotterytest {
namespace {

using roomtest::MoneyFaults;
using roomtest::MoneySteps;
using testsupport::MySqlRelay;

// What keeps the settlement's payment from being made.
enum class Fault {
  kRedisRefusesWrites,  // the record cannot name the payment: no credit is sent
  kDatabaseAway,        // the credit cannot reach the database
  // The credit's statement is held back until its look-up, with Redis refusing writes by then,
  // finds it not made: it cannot be named again, so it is not made again.
  kAnswerLostThenRedisRefuses,
};

// What the player who was owed does once the stores take writes again.
enum class Then {
  kStaysAway,
  kStakesBeforeTheRetry,  // he comes back and stakes before the retry's round
  kStakesAfterTheRetry,
};

struct Case {
  const char* name;
  Fault fault;
  bool banker;  // B banks the round (A stakes 100) and leaves too
  Then then;
};

// The room's players on real accounts: A holds 1000, B 2000.
class LotteryRealMoneyTest : public LotteryPlayTest {
 protected:
  void SetUp() override {
    LotteryPlayTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    // The ids of the changes; and the other money tables the database watch's check writes.
    CloneTables(db_, endpoints().mysql_database,
                {"money_changes", "owed_credits", "texas_100_game_config"});
    CloneProcedures(db_, endpoints().mysql_database, {"ChangeClubFund"});
    money_ = std::make_unique<MoneyFaults>(db_, kClub);
    if (!MoneyStarted(*money_)) return;
    money_->Open(kA, 1000);
    money_->Open(kB, 2000);
  }
  void TearDown() override {
    money_.reset();  // puts the fixture's account store back
    LotteryPlayTest::TearDown();
  }

  std::unique_ptr<MoneyFaults> money_;
};

class LotteryOwedRetryTest : public LotteryRealMoneyTest,
                             public ::testing::WithParamInterface<Case> {
 protected:
  // A (and B, banking) staked, left the room, and the round settled under the case's fault;
  // the room plays on into the next round's first window, with the stores taking writes again.
  // `steps` (may be null) begins once the room is open.
  void SettleUnderTheFault(MoneySteps* steps) {
    const Case& c = GetParam();
    if (c.banker) SetConfig("dealer_max_game = 1");
    Start();
    if (steps != nullptr) steps->Begin();
    if (c.banker) {
      Send(kB, proto_lottery::ReqEnterDealerList);
      RunSeconds(74);  // B banks the second round with his 2000
      ASSERT_EQ(kB, room_->dealers().front()->GetID());
      ASSERT_EQ(0, Bet(kA, "100", 2));  // wins 150.0, which B pays
      Send(kB, 2002);
    } else {
      ASSERT_EQ(0, Bet(kA, "10", 2));  // wins 15.0: 24.3 back after a fee of 0.7
    }
    Send(kA, 2002);
    if (c.fault == Fault::kRedisRefusesWrites) {
      ASSERT_TRUE(money_->redis().RefuseWrites(true));
    }
    if (c.fault == Fault::kDatabaseAway) money_->CutDatabase();
    if (c.fault == Fault::kAnswerLostThenRedisRefuses) {
      money_->relay().Arm(MySqlRelay::Fault::kHoldQuery,
                          "`ChangeClubFund`(" + Owed(kA).str(1) + ",");
    }
    RunSeconds(57);  // the settlement
    if (c.fault == Fault::kAnswerLostThenRedisRefuses) {
      ASSERT_TRUE(money_->relay().Hit());
      ASSERT_TRUE(money_->redis().RefuseWrites(true));
      MoneyChanges::SettleAll();  // found not made, and not named again
    }
    EXPECT_EQ(Staked(kA), money_->Fund(kA)) << "not paid while a store refuses";
    RunSeconds(17);  // the next round's first window: the room has moved on without them
    ASSERT_TRUE(money_->redis().RefuseWrites(false));
    money_->RestoreDatabase();
  }

  // What the round owes each player, and what he holds while it is not paid.
  fund_type Owed(int mid) const {
    if (!GetParam().banker) return mid == kA ? fund_type(24.3) : fund_type(0);
    return mid == kA ? fund_type(242.5) : fund_type(1850);
  }
  fund_type Staked(int mid) const {
    if (mid == kB) return GetParam().banker ? fund_type(0) : fund_type(2000);
    return GetParam().banker ? fund_type(900) : fund_type(990);
  }
  fund_type Paid(int mid) const { return Staked(mid) + Owed(mid); }

  // A comes back, opens the view and stakes 10 on the pair: his fund record then claims it
  // beside `owed`.
  void StakesAgain(fund_type owed) {
    OpenView(kA);
    ASSERT_EQ(0, Bet(kA, "10", 2));
    EXPECT_EQ(owed + fund_type(10), money_->Claim(kA));
  }

  // The money retry's rounds, A staking again before or after them as the case says; his
  // stake is then claimed beside what is still owed him, never instead of it.
  void Retried() {
    const Then then = GetParam().then;
    if (then == Then::kStakesBeforeTheRetry) {
      ASSERT_NO_FATAL_FAILURE(StakesAgain(Owed(kA)));
    }
    MoneyFaults::RetryRounds();
    if (then == Then::kStakesAfterTheRetry) {
      ASSERT_NO_FATAL_FAILURE(StakesAgain(0));
    }
    if (then != Then::kStaysAway) {
      EXPECT_EQ(fund_type(10), money_->Claim(kA)) << "his stake alone is left claimed";
    }
  }
  fund_type StakedAgain() const {
    return GetParam().then == Then::kStaysAway ? fund_type(0) : fund_type(10);
  }

  // The statement held back on its way, if any, reaches the database now, too late to commit.
  void HeldStatementArrives() {
    if (GetParam().fault != Fault::kAnswerLostThenRedisRefuses) return;
    money_->relay().ReleaseHeld();
    EXPECT_TRUE(money_->relay().AwaitAnswered());
  }
};

TEST_P(LotteryOwedRetryTest, IsPaidOnceTheStoresTakeItWithoutARestart) {
  ASSERT_NO_FATAL_FAILURE(SettleUnderTheFault(nullptr));
  ASSERT_NO_FATAL_FAILURE(Retried());
  EXPECT_EQ(Paid(kA) - StakedAgain(), money_->Fund(kA)) << "paid by the retry";
  EXPECT_EQ(Paid(kB), money_->Fund(kB));
  if (GetParam().then != Then::kStaysAway) {
    RunSeconds(58);  // his round settles: the pair wins again
    EXPECT_EQ(Paid(kA) - fund_type(10) + fund_type(24.3), money_->Fund(kA));
  }
  const fund_type a_after = money_->Fund(kA);
  EXPECT_EQ(0, money_->Records());
  HeldStatementArrives();
  EXPECT_EQ(0, money_->Restart()) << "nothing is left for the next start";
  EXPECT_EQ(a_after, money_->Fund(kA));
  EXPECT_EQ(Paid(kB), money_->Fund(kB));
}

// The whole path stopped between each two of its steps, the stake, the settlement under the
// fault, the retry and A's stake beside it: each stop's next start leaves every account as the
// path's start or its end does, paid once. A stop before the round's records say what it owes
// (due in memory only while Redis refused them) gives the stakes back, the round undone, so
// the total may change with the system banker's result.
TEST_P(LotteryOwedRetryTest, StoppedAtEachStepIsPaidOnce) {
  MoneySteps steps(money_.get());
  ASSERT_NO_FATAL_FAILURE(SettleUnderTheFault(&steps));
  HeldStatementArrives();
  ASSERT_NO_FATAL_FAILURE(Retried());
  steps.End();
  EXPECT_EQ(Paid(kA) - StakedAgain(), money_->Fund(kA)) << "paid by the retry";
  EXPECT_EQ(Paid(kB), money_->Fund(kB));
  steps.ExpectEachStopAsAQuietOne(MoneySteps::Total::kMayChange);
  // The last stop replayed is the path's end: a stake of his is given back by that start.
  EXPECT_EQ(Paid(kA), money_->Fund(kA));
  EXPECT_EQ(Paid(kB), money_->Fund(kB));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LotteryOwedRetryTest,
    ::testing::Values(
        Case{"RedisRefusesWrites", Fault::kRedisRefusesWrites, false, Then::kStaysAway},
        Case{"RedisRefusesWritesThenHeStakesBeforeTheRetry", Fault::kRedisRefusesWrites, false,
             Then::kStakesBeforeTheRetry},
        Case{"RedisRefusesWritesThenHeStakesAfterTheRetry", Fault::kRedisRefusesWrites, false,
             Then::kStakesAfterTheRetry},
        Case{"DatabaseAway", Fault::kDatabaseAway, false, Then::kStaysAway},
        Case{"DatabaseAwayThenHeStakesBeforeTheRetry", Fault::kDatabaseAway, false,
             Then::kStakesBeforeTheRetry},
        Case{"AnswerLostThenRedisRefuses", Fault::kAnswerLostThenRedisRefuses, false,
             Then::kStaysAway},
        Case{"BankerRedisRefusesWrites", Fault::kRedisRefusesWrites, true, Then::kStaysAway},
        Case{"BankerDatabaseAway", Fault::kDatabaseAway, true, Then::kStaysAway},
        Case{"BankerAnswerLostThenRedisRefuses", Fault::kAnswerLostThenRedisRefuses, true,
             Then::kStaysAway}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Bets while a store is away are answered "try again", never a lack of chips the bettor has (a
// fund read as 0 for want of an answer, a stake whose record Redis could not take): nothing is
// taken, and once the store is back the same bet goes through.
TEST_F(LotteryRealMoneyTest, BetsWhileAStoreIsAwayAreAnsweredTryAgain) {
  struct Away {
    const char* what;
    MoneyFaults::Refusal refusal;
  };
  const Away aways[] = {{"the database cannot be reached", MoneyFaults::Refusal::kDatabaseAway},
                        {"Redis is away", MoneyFaults::Refusal::kRedisAway}};
  DataLayer::getInstance()->WatchAvailability(
      [this](std::function<void()> task) { io_.post(std::move(task)); }, nullptr);
  Start();
  for (const Away& away : aways) {
    SCOPED_TRACE(away.what);
    ASSERT_TRUE(money_->BeginRefusal(away.refusal)) << money_->error();
    EXPECT_EQ(proto::ERROR_SERVER_ERROR, Bet(kA, "10", 2)) << "not ERROR_CHIP_NOT_ENOUGH";
    ASSERT_TRUE(money_->EndRefusal(away.refusal)) << money_->error();
    ASSERT_TRUE(testsupport::Eventually([this] {
      io_.poll();
      io_.restart();
      return DataLayer::getInstance()->Answering();
    }));
    EXPECT_EQ(fund_type(1000), money_->Fund(kA)) << "nothing taken";
    EXPECT_EQ(std::nullopt, money_->Claim(kA)) << "nothing claimed";
  }
  EXPECT_EQ(0, Bet(kA, "10", 2));
  EXPECT_EQ(fund_type(990), money_->Fund(kA));
}

// A bet or a bank application whose chips' reading the data layer refused (the database believed
// away), every store answering again by the time the room decides, is answered "try again": his
// chips were never read. Nothing is taken, and asked again, each goes through.
TEST_F(LotteryRealMoneyTest, ABetOrABankApplicationOnChipsNotReadIsTryAgain) {
  struct Request {
    const char* what;
    int mid;
    std::function<int()> ask;  // the answer's code
  };
  const Request requests[] = {
      {"a bet", kA, [this] { return Bet(kA, "10", 2); }},
      {"a bank application", kB,
       [this] {
         Send(kB, proto_lottery::ReqEnterDealerList);
         const auto replies = Of<proto_lottery::CProtoRspEnterDealerList>(
             proto_lottery::RspEnterDealerList, kB);
         EXPECT_FALSE(replies.empty());
         return replies.empty() ? 0 : replies.back().error();
       }},
  };
  Start();
  for (const Request& r : requests) {
    SCOPED_TRACE(r.what);
    const fund_type held = money_->Fund(r.mid);
    {
      roomtest::AwayForOneRead away(money_.get(), io_);
      EXPECT_EQ(proto::ERROR_SERVER_ERROR, r.ask()) << "not ERROR_CHIP_NOT_ENOUGH";
      EXPECT_TRUE(away.Met()) << away.error();
    }
    EXPECT_EQ(held, money_->Fund(r.mid)) << "nothing taken";
    EXPECT_EQ(std::nullopt, money_->Claim(r.mid)) << "nothing claimed";
    EXPECT_EQ(0, r.ask());
  }
  EXPECT_EQ(fund_type(990), money_->Fund(kA));
  EXPECT_EQ(kB, room_->dealers().back()->GetID()) << "on the banker list";
}

// Bets while Redis refuses writes: a stake the record cannot name is refused before anything
// is taken, a stake claimed before stays claimed; once Redis takes writes again the bets go
// through and the round pays each stake once. Stopped at each step, the next start gives back
// exactly what was taken.
TEST_F(LotteryRealMoneyTest, BetsWhileRedisRefusesWritesTakeNothing) {
  Start();
  MoneySteps steps(money_.get());
  steps.Begin();
  ASSERT_EQ(0, Bet(kA, "10", 2));
  ASSERT_TRUE(money_->redis().RefuseWrites(true));
  EXPECT_EQ(proto::ERROR_LOAD_DATA_FAILED, Bet(kA, "10", 2)) << "a second stake of his";
  EXPECT_EQ(proto::ERROR_LOAD_DATA_FAILED, Bet(kB, "10", 3)) << "a first stake of his";
  EXPECT_EQ(fund_type(990), money_->Fund(kA));
  EXPECT_EQ(fund_type(2000), money_->Fund(kB));
  EXPECT_EQ(fund_type(10), money_->Claim(kA));
  EXPECT_EQ(std::nullopt, money_->Claim(kB));
  EXPECT_EQ(fund_type(10), room_->pots().TotalStakes(kA));
  EXPECT_EQ(fund_type(0), room_->pots().TotalStakes(kB));
  steps.Mark("refused");

  ASSERT_TRUE(money_->redis().RefuseWrites(false));
  ASSERT_EQ(0, Bet(kA, "10", 2));
  ASSERT_EQ(0, Bet(kB, "10", 3));
  EXPECT_EQ(fund_type(20), money_->Claim(kA));
  EXPECT_EQ(fund_type(10), money_->Claim(kB));
  RunSeconds(57);  // the settlement
  steps.End();
  // A: 20 on the pair wins 30.0, less a fee of 1.5; B's 10 on two pairs is lost.
  EXPECT_EQ(fund_type(1028.5), money_->Fund(kA));
  EXPECT_EQ(fund_type(1990), money_->Fund(kB));
  EXPECT_EQ(0, money_->Records());
  steps.ExpectEachStopAsAQuietOne(MoneySteps::Total::kMayChange);
  EXPECT_EQ(fund_type(1028.5), money_->Fund(kA));
  EXPECT_EQ(fund_type(1990), money_->Fund(kB));
}

}  // namespace
}  // namespace lotterytest
