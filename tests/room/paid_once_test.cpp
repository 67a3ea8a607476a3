// The money paths of the tables against the real MariaDB (behind a relay) and a Redis of the
// test's own, with the answer of each path's money statement lost: looked up at once, stalled
// past the time-out, found out later by the retry, or never found out before the process stops.
// Whatever happens, the start-up refund of the next start leaves every account where the path
// began, less or more exactly what the path was to move: nothing created, lost or paid twice.
#include <gtest/gtest.h>

#include <functional>

#include "Common/Tracer.h"
#include "harness/fake_player.h"
#include "harness/money_faults.h"
#include "src/FundRecords.h"
#include "src/ParkedFunds.h"
#include "src/MoneyChanges.h"
#include "src/SettledChanges.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

// How the answer of the path's money statement is lost.
enum class Loss {
  kLookedUp,  // the link is cut once the statement committed; the look-up answers at once
  kStalled,   // the answer comes after the read time-out; the look-up answers at once
  kRetried,   // nobody can look it up until the database is back and the retry runs
  kCrash,     // nobody can look it up before the process stops
};

const char* Name(Loss loss) {
  switch (loss) {
    case Loss::kLookedUp:
      return "looked up at once";
    case Loss::kStalled:
      return "stalled past the time-out";
    case Loss::kRetried:
      return "found out by the retry";
    case Loss::kCrash:
      return "the process stops first";
  }
  return "?";
}

class PaidOnceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (money_.Started()) return;
    if (testsupport::RunningInCi()) GTEST_FAIL() << money_.error();
    GTEST_SKIP() << money_.error();
  }

  // Arms the loss of the next statement that contains `marker`.
  void Lose(Loss loss, const char* marker) {
    const bool stall = loss == Loss::kStalled;
    money_.relay().Arm(stall ? MySqlRelay::Fault::kStallAnswer : MySqlRelay::Fault::kLoseAnswer,
                       marker, 1, loss == Loss::kRetried || loss == Loss::kCrash);
  }

  // After the path: the database answers again and the retry runs, unless the process stops.
  void Afterwards(Loss loss) {
    EXPECT_TRUE(money_.relay().Hit());
    if (loss != Loss::kRetried) return;
    money_.RestoreDatabase();
    EXPECT_TRUE(MoneyChanges::SettleAll());
  }

  FundChange Refund(int mid, fund_type amount) {
    return FundChange::Of(mid, amount, money_.club(), 0, 0, 23, 1, 4, "room", "0", "0");
  }

  MoneyFaults money_;
  Ledger ledger_;
};

// Every path with its money statement's answer lost every way: afterwards, and after a start
// that refunds every record, each account holds what it held plus exactly what the path moved
// for good (a stake bought in and refunded nets 0; a fee moves from the winner to the creator).
TEST_F(PaidOnceTest, EveryPathMovesMoneyOnceWhateverBecomesOfItsAnswer) {
  struct Path {
    const char* name;
    const char* marker;  // the path's money statement
    // Runs the path for player `mid`, whose fund is 1000 and whose record claims `held`; the
    // creator of the room is `creator` (fund 1000).
    std::function<void(int mid, int creator)> run;
    bool survives_crash;  // a credit owed only in memory is lost with the process
  };
  const Path paths[] = {
      {"buy-in of 200", "+ -200.0",
       [&](int mid, int) {
         FakePlayer player(static_cast<uid_type>(mid), 1, &ledger_);
         std::string room = "room", agent = "0";
         player.update_club_fund(-200, money_.club(), 200, 23, 0, 3, room, agent);
       },
       true},
      {"top-up of 100 on a seat of 200", "+ -100.0",
       [&](int mid, int) {
         ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 200, 0));
         money_.Sql("UPDATE `club_members` SET `club_fund` = 800 WHERE `mid` = " +
                    std::to_string(mid));
         FakePlayer player(static_cast<uid_type>(mid), 1, &ledger_);
         std::string room = "room", agent = "0";
         player.update_club_fund(-100, money_.club(), 300, 23, 0, 3, room, agent);
       },
       true},
      {"stand-up paying a seat of 200", "+ 200.0",
       [&](int mid, int) {
         ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 200, 0));
         money_.Sql("UPDATE `club_members` SET `club_fund` = 800 WHERE `mid` = " +
                    std::to_string(mid));
         FundRecords::PayBack(money_.club(), mid, 0, 200, FundRecords::CreditOf(Refund(mid, 200)));
       },
       true},
      {"a fee of 10 to the creator from a seat of 100", "+ 10.0",
       [&](int mid, int creator) {
         ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 100, 0));
         money_.Sql("UPDATE `club_members` SET `club_fund` = 900 WHERE `mid` = " +
                    std::to_string(mid));
         // The hand's records go first: the winner's claims his chips less the fee; then the
         // fee is credited through the creator's record of club fund owed.
         ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 90, 0));
         ParkedFunds::CreditClubFund(Refund(creator, 10));
       },
       true},
      {"a stake of 300 booked in the fund record (hundred stake, lottery bet, banker cover)",
       "+ -300.0",
       [&](int mid, int) {
         FundChange debit = Refund(mid, -300);
         debit.id = MoneyChanges::NewId();
         TableFundBooking record(money_.club(), mid, 0);
         ASSERT_TRUE(record.Write(300, debit.id));
         fund_type after = 0;
         record.Settle(AccountStore::Get().ChangeClubFund(debit, &after),
                       FundRecords::CreditOf(Refund(mid, 300)));
       },
       true},
      {"a return of 150 from a stake record of 300 (hundred payout, lottery return, a departed "
       "seat's share)",
       "+ 150.0",
       [&](int mid, int) {
         ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 300, 0));
         money_.Sql("UPDATE `club_members` SET `club_fund` = 700 WHERE `mid` = " +
                    std::to_string(mid));
         FundRecords::PayOut(money_.club(), mid, 0, 300, 150,
                             FundRecords::CreditOf(Refund(mid, 150)));
       },
       true},
      {"insurance of 50 the creator pays to a seat of 100", "+ -50.0",
       [&](int mid, int creator) {
         ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 100, 0));
         money_.Sql("UPDATE `club_members` SET `club_fund` = 900 WHERE `mid` = " +
                    std::to_string(mid));
         fund_type after = 0;
         // Counted as not debited, nothing is paid to the seat (the system would pay it).
         if (SettledChanges::ChangeClubFund(Refund(creator, -50), &after)) {
           ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 150, 0));
         }
       },
       false},
      {"start-up refund of a record of 200", "+ 200.0",
       [&](int mid, int) {
         ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 200, 0));
         money_.Sql("UPDATE `club_members` SET `club_fund` = 800 WHERE `mid` = " +
                    std::to_string(mid));
         money_.RefundAtStart();
       },
       true},
  };
  int n = 0;
  for (const Path& path : paths) {
    for (Loss loss : {Loss::kLookedUp, Loss::kStalled, Loss::kRetried, Loss::kCrash}) {
      if (loss == Loss::kCrash && !path.survives_crash) continue;
      SCOPED_TRACE(std::string(path.name) + ", " + Name(loss));
      const int mid = money_.Mid(n % 5);
      const int creator = money_.Mid(5 + n % 5);
      ++n;
      money_.Open(mid, 1000);
      money_.Open(creator, 1000);
      Lose(loss, path.marker);
      path.run(mid, creator);
      Afterwards(loss);
      money_.Restart();
      EXPECT_EQ(fund_type(2000), money_.Fund(mid) + money_.Fund(creator));
      EXPECT_EQ(std::nullopt, money_.Claim(mid)) << "every record settled";
      EXPECT_EQ(0, money_.Restart()) << "nothing is left to pay twice";
      EXPECT_EQ(fund_type(2000), money_.Fund(mid) + money_.Fund(creator));
    }
  }
}

// A credit that committed without its answer is not put back into the record, so the start-up
// refund does not pay it again: 1000 + 200 owed ends at 1200, not 1400.
TEST_F(PaidOnceTest, APaymentWhoseAnswerIsLostIsNotPutBackIntoTheRecord) {
  const int mid = money_.Mid(0);
  money_.Open(mid, 1000);
  ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 200, 0));
  money_.relay().Arm(MySqlRelay::Fault::kLoseAnswer, "+ 200.0");
  EXPECT_EQ(
      FundRecords::Payout::kPaid,
      FundRecords::PayBack(money_.club(), mid, 0, 200, FundRecords::CreditOf(Refund(mid, 200))));
  EXPECT_EQ(std::nullopt, money_.Claim(mid));
  EXPECT_EQ(0, money_.Restart());
  EXPECT_EQ(fund_type(1200), money_.Fund(mid));
}

// The window between a record and its credit: the record names the payment in progress, so a
// process that stops there leaves the next start to pay exactly what was not paid: the rest
// when the credit committed, all of it when it did not, even when the dead process's credit
// reaches the database after that start looked it up.
TEST_F(PaidOnceTest, AStopBetweenTheRecordAndTheCreditLeavesTheNextStartToPayTheRest) {
  struct Case {
    const char* what;
    MySqlRelay::Fault fault;
    fund_type fund_before_restart;
  };
  const Case cases[] = {
      {"the credit committed", MySqlRelay::Fault::kLoseAnswer, 1200},
      {"the credit is still on its way", MySqlRelay::Fault::kHoldQuery, 1000},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int mid = money_.Mid(i++);
    money_.Open(mid, 1000);
    ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 300, 0));
    money_.relay().Arm(c.fault, "+ 200.0", 1, true);
    EXPECT_EQ(FundRecords::Payout::kPending,
              FundRecords::PayOut(money_.club(), mid, 0, 300, 200,
                                  FundRecords::CreditOf(Refund(mid, 200))));
    EXPECT_EQ(fund_type(300), money_.Claim(mid)) << "the claim stands";
    EXPECT_NE("", money_.Pending(mid)) << "the record names the payment";
    EXPECT_EQ(c.fund_before_restart, money_.Fund(mid));
    // The process stops here; the next start pays what the credit did not.
    EXPECT_EQ(1, money_.Restart());
    if (c.fault == MySqlRelay::Fault::kHoldQuery) {
      money_.relay().ReleaseHeld();
      ASSERT_TRUE(money_.relay().AwaitAnswered());
    }
    EXPECT_EQ(fund_type(1300), money_.Fund(mid)) << "the late credit changed nothing";
    EXPECT_EQ(std::nullopt, money_.Claim(mid));
  }
}

// A buy-in's debit whose answer is lost seats nothing; its record names the debit, so that a
// debit that was taken is given back, by the retry or by the next start, and never kept.
TEST_F(PaidOnceTest, ABuyInWhoseDebitIsNotFoundOutSeatsNothingAndIsGivenBack) {
  for (Loss loss : {Loss::kRetried, Loss::kCrash}) {
    SCOPED_TRACE(Name(loss));
    const int mid = money_.Mid(loss == Loss::kCrash ? 1 : 0);
    money_.Open(mid, 1000);
    FakePlayer player(static_cast<uid_type>(mid), 1, &ledger_);
    std::string room = "room", agent = "0";
    Lose(loss, "+ -200.0");
    EXPECT_EQ(MoneyOutcome::kUnknown,
              player.update_club_fund(-200, money_.club(), 200, 23, 0, 3, room, agent));
    EXPECT_EQ(fund_type(800), money_.Fund(mid)) << "taken, though nobody knows";
    EXPECT_EQ(fund_type(0), money_.Claim(mid)) << "the claim as it stood";
    EXPECT_NE("", money_.Pending(mid)) << "the record names the debit";
    if (loss == Loss::kRetried) {
      // Anything else of his account waits until it is found out.
      EXPECT_EQ(MoneyOutcome::kRefused,
                player.update_club_fund(-50, money_.club(), 50, 23, 0, 3, room, agent));
      money_.RestoreDatabase();
      EXPECT_TRUE(MoneyChanges::SettleAll());
      EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "given back";
      EXPECT_EQ(std::nullopt, money_.Claim(mid));
    }
    money_.Restart();
    EXPECT_EQ(fund_type(1000), money_.Fund(mid));
  }
}

// Room cards spent outside the tables (a purchase) when the debit's answer is lost: found made,
// the purchase is made; not found out, it is refused, and the cards come back if they were taken.
TEST_F(PaidOnceTest, APurchaseWhoseDebitIsNotFoundOutIsRefusedAndGivenBackIfTaken) {
  struct Case {
    Loss loss;
    bool bought;
  };
  for (const Case& c : {Case{Loss::kLookedUp, true}, Case{Loss::kRetried, false}}) {
    SCOPED_TRACE(Name(c.loss));
    const int mid = money_.Mid(c.bought ? 0 : 1);
    money_.Open(mid, 0, 10);
    Lose(c.loss, "CALL `ChangeCard`");
    int count = 0;
    EXPECT_EQ(c.bought, Player::ChangeCardCount_(mid, -5, count, Tracer::emChatCost, "room", ""));
    Afterwards(c.loss);
    EXPECT_EQ(c.bought ? 5 : 10, money_.Gold(mid));
  }
}

}  // namespace
}  // namespace roomtest
