// The money paths of the tables against the real MariaDB (behind a relay) and a Redis of the
// test's own, with the answer of each path's money statement lost: looked up at once, stalled
// past the time-out, found out later by the retry, or never found out before the process stops.
// Whatever happens, the start-up refund of the next start leaves every account where the path
// began, less or more exactly what the path was to move: nothing created, lost or paid twice.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Common/Tracer.h"
#include "harness/fake_player.h"
#include "harness/money_faults.h"
#include "src/FundRecords.h"
#include "src/MoneyChanges.h"
#include "src/SettledChanges.h"
#include "support/eventually.h"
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
  kInFlight,  // the process stops while the statement is on its way, not run yet
  // The retry finds it out, and the process stops while what completes it (a debit given back,
  // a credit made again) has its answer lost, or is still on its way.
  kCompletionLost,
  kCompletionInFlight,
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
    case Loss::kInFlight:
      return "the process stops while it is on its way";
    case Loss::kCompletionLost:
      return "found out, then the process stops with its completion's answer lost";
    case Loss::kCompletionInFlight:
      return "found out, then the process stops with its completion on its way";
  }
  return "?";
}

bool Completes(Loss loss) {
  return loss == Loss::kCompletionLost || loss == Loss::kCompletionInFlight;
}

class PaidOnceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (money_.Started()) return;
    if (testsupport::RunningInCi()) GTEST_FAIL() << money_.error();
    GTEST_SKIP() << money_.error();
  }

  // Arms the loss of the next statement that contains `marker`. A credit that is to be
  // completed must be found not made, so it is held back until the look-up has voided it.
  void Lose(Loss loss, const char* marker, bool credit = false) {
    MySqlRelay::Fault fault = MySqlRelay::Fault::kLoseAnswer;
    if (loss == Loss::kStalled) fault = MySqlRelay::Fault::kStallAnswer;
    if (loss == Loss::kInFlight || (Completes(loss) && credit)) fault = MySqlRelay::Fault::kHoldQuery;
    held_ = fault == MySqlRelay::Fault::kHoldQuery;
    money_.relay().Arm(fault, marker, 1, loss != Loss::kLookedUp && loss != Loss::kStalled);
  }

  // After the path: the database answers again and the retry runs, unless the process stops;
  // or the retry runs and the statement `completion` that completes the path meets the loss.
  void Afterwards(Loss loss, const char* completion = nullptr) {
    EXPECT_TRUE(money_.relay().Hit());
    if (loss != Loss::kRetried && !Completes(loss)) return;
    money_.RestoreDatabase();
    if (loss == Loss::kRetried) {
      EXPECT_TRUE(MoneyChanges::SettleAll());
      return;
    }
    const bool in_flight = loss == Loss::kCompletionInFlight;
    money_.relay().Arm(in_flight ? MySqlRelay::Fault::kHoldQuery : MySqlRelay::Fault::kLoseAnswer,
                       completion, 1, true);
    held_ = held_ || in_flight;
    EXPECT_FALSE(MoneyChanges::SettleAll());
    EXPECT_TRUE(money_.relay().Hit()) << "completed";
  }

  // After the next start: statements of the dead process still on their way reach the
  // database, too late to change anything.
  void LateStatementsArrive() {
    if (!held_) return;
    money_.relay().ReleaseHeld();
    EXPECT_TRUE(money_.relay().AwaitAnswered());
    held_ = false;
  }

  FundChange Refund(int mid, fund_type amount) {
    return FundChange::Of(mid, amount, money_.club(), 0, 0, 23, 1, 4, "room", "0", "0");
  }

  MoneyFaults money_;
  Ledger ledger_;
  bool held_ = false;  // a statement is held back on its way
};

// Every path with its money statement's answer lost every way (one test each, for they wait out
// time-outs), and the process stopping at each step: afterwards, and after a start that refunds
// every record, each account holds what it held plus exactly what the path moved for good (a
// stake bought in and refunded nets 0; a fee moves from the winner to the creator; room cards
// bought are spent), and no record is left.
class EveryPathTest : public PaidOnceTest, public ::testing::WithParamInterface<Loss> {};

TEST_P(EveryPathTest, MovesMoneyOnceWhateverBecomesOfItsAnswer) {
  const Loss loss = GetParam();
  struct Path {
    const char* name;
    const char* marker;  // the path's money statement
    // Runs the path for player `mid`, whose fund is 1000 and who holds 10 room cards; the
    // creator of the room is `creator` (the same).
    std::function<void(int mid, int creator)> run;
    // The statement that completes the path once its statement is found out (a debit taken for
    // nothing given back, a credit not made made again): the marker itself for a credit; none
    // when only the next start completes it.
    const char* completion;
  };
  int spent = 0;  // room cards the path spent for good
  const Path paths[] = {
      {"buy-in of 200", "+ -200.0",
       [&](int mid, int) {
         FakePlayer player(static_cast<uid_type>(mid), 1, &ledger_);
         std::string room = "room", agent = "0";
         player.update_club_fund(-200, money_.club(), 200, 23, 0, 3, room, agent);
       },
       "+ 200.0"},
      {"top-up of 100 on a seat of 200", "+ -100.0",
       [&](int mid, int) {
         ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 200, 0));
         money_.Sql("UPDATE `club_members` SET `club_fund` = 800 WHERE `mid` = " +
                    std::to_string(mid));
         FakePlayer player(static_cast<uid_type>(mid), 1, &ledger_);
         std::string room = "room", agent = "0";
         player.update_club_fund(-100, money_.club(), 300, 23, 0, 3, room, agent);
       },
       "+ 100.0"},
      {"stand-up paying a seat of 200", "+ 200.0",
       [&](int mid, int) {
         ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 200, 0));
         money_.Sql("UPDATE `club_members` SET `club_fund` = 800 WHERE `mid` = " +
                    std::to_string(mid));
         FundRecords::PayBack(money_.club(), mid, 0, 200, FundRecords::CreditOf(Refund(mid, 200)));
       },
       "+ 200.0"},
      {"a fee of 10 to the creator from a seat of 100", "+ 10.0",
       [&](int mid, int creator) {
         ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 100, 0));
         money_.Sql("UPDATE `club_members` SET `club_fund` = 900 WHERE `mid` = " +
                    std::to_string(mid));
         // The hand's records go first: the winner's claims his chips less the fee; then the
         // fee is credited through the creator's record of club fund owed.
         ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 90, 0));
         fund_type after = 0;
         SettledChanges::ChangeClubFund(Refund(creator, 10), &after);
       },
       "+ 10.0"},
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
       "+ 300.0"},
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
       "+ 150.0"},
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
       "+ 50.0"},
      {"start-up refund of a record of 200", "+ 200.0",
       [&](int mid, int) {
         ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 200, 0));
         money_.Sql("UPDATE `club_members` SET `club_fund` = 800 WHERE `mid` = " +
                    std::to_string(mid));
         money_.RefundAtStart();
       },
       nullptr},
      {"a purchase of 5 room cards (a league fee, a chat, a gift)", ",-5);",
       [&](int mid, int) {
         int count = 0;
         if (Player::ChangeCardCount_(mid, -5, count, Tracer::emCreateCost, "", "")) spent = 5;
       },
       ",5);"},
      {"a league fee of 5 room cards given back when its room cannot open", ",5);",
       [&](int mid, int) {
         int count = 0;
         ASSERT_TRUE(Player::ChangeCardCount_(mid, -5, count, Tracer::emCreateCost, "", ""));
         Player::ChangeCardCount_(mid, 5, count, Tracer::emCreateReturn, "", "");
       },
       ",5);"},
      {"a cut hand's stake of 40 credited apart from its seat's record", "+ 40.0",
       [&](int mid, int) {
         ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 40, 0));
         money_.Sql("UPDATE `club_members` SET `club_fund` = 960 WHERE `mid` = " +
                    std::to_string(mid));
         // Claimed in his record of fund owed before it is made; the seat's claim goes.
         fund_type after = 0;
         SettledChanges::ChangeClubFund(Refund(mid, 40), &after);
         ASSERT_TRUE(FundRecords::Drop(money_.club(), mid, 0));
       },
       "+ 40.0"},
  };
  int n = 0;
  for (const Path& path : paths) {
    if (Completes(loss) && path.completion == nullptr) continue;
    SCOPED_TRACE(std::string(path.name) + ", " + Name(loss));
    const int mid = money_.Mid(n % 5);
    const int creator = money_.Mid(5 + n % 5);
    ++n;
    spent = 0;
    money_.Open(mid, 1000, 10);
    money_.Open(creator, 1000, 10);
    const auto total = [&] {
      return money_.Fund(mid) + money_.Fund(creator) +
             fund_type(money_.Gold(mid) + money_.Gold(creator) + spent);
    };
    const bool credit = path.completion != nullptr && std::string(path.marker) == path.completion;
    Lose(loss, path.marker, credit);
    path.run(mid, creator);
    Afterwards(loss, path.completion);
    money_.Restart();
    EXPECT_EQ(fund_type(2020), total());
    EXPECT_EQ(0, money_.Records()) << "every record settled";
    LateStatementsArrive();
    EXPECT_EQ(0, money_.Restart()) << "nothing is left to pay twice";
    EXPECT_EQ(fund_type(2020), total());
  }
}

std::string TestName(const ::testing::TestParamInfo<Loss>& info) {
  static const char* const kNames[] = {"LookedUp", "Stalled",        "Retried",
                                       "Crash",    "InFlight",       "CompletionLost",
                                       "CompletionInFlight"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Losses, EveryPathTest,
                         ::testing::Values(Loss::kLookedUp, Loss::kStalled, Loss::kRetried,
                                           Loss::kCrash, Loss::kInFlight, Loss::kCompletionLost,
                                           Loss::kCompletionInFlight),
                         TestName);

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

// While Redis cannot name a change made outside the tables, a debit is not made (the purchase
// is refused, the insurer is not charged), and a credit is made without a record: nothing of
// either is left for the next start to pay.
TEST_F(PaidOnceTest, WhileRedisIsAwayADebitIsNotMadeAndACreditIsMadeWithoutARecord) {
  const int mid = money_.Mid(0);
  money_.Open(mid, 1000, 10);
  money_.redis().Stop();
  fund_type after = 0;
  int count = 0;
  EXPECT_FALSE(SettledChanges::ChangeClubFund(Refund(mid, -50), &after));
  EXPECT_FALSE(Player::ChangeCardCount_(mid, -5, count, Tracer::emChatCost, "room", ""));
  EXPECT_TRUE(SettledChanges::ChangeClubFund(Refund(mid, 40), &after));
  EXPECT_TRUE(Player::ChangeCardCount_(mid, 5, count, Tracer::emCreateReturn, "", ""));
  EXPECT_EQ(fund_type(1040), money_.Fund(mid));
  EXPECT_EQ(15, money_.Gold(mid));
  std::string error;
  ASSERT_TRUE(money_.redis().Start(&error)) << error;
  ASSERT_TRUE(testsupport::Eventually([&] { return money_.Records() >= 0; })) << "Redis is back";
  EXPECT_EQ(0, money_.Restart());
  EXPECT_EQ(0, money_.Records());
  EXPECT_EQ(fund_type(1040), money_.Fund(mid));
  EXPECT_EQ(15, money_.Gold(mid));
}

}  // namespace
}  // namespace roomtest
