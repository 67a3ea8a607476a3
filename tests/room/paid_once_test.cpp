// The money paths of the tables against the real MariaDB (behind a relay) and a Redis of the
// test's own, with the answer of each path's money statement lost (looked up at once, stalled
// past the time-out, found out later by the retry, or never found out before the process stops)
// or its Redis writes carried out after the wrapper gave them up. Whatever happens, the start-up
// refund of the next start leaves every account where the path began, less or more exactly what
// the path was to move: nothing created, lost or paid twice.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Common/Tracer.h"
#include "harness/fake_player.h"
#include "harness/money_faults.h"
#include "harness/redis_outage.h"
#include "src/FundRecords.h"
#include "src/MoneyChanges.h"
#include "src/SettledChanges.h"
#include "support/eventually.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

// What becomes of the answer of the path's money statement, or of its Redis writes.
enum class Fate {
  kLookedUp,  // the link is cut once the statement committed; the look-up answers at once
  kStalled,   // the answer comes after the read time-out; the look-up answers at once
  kRetried,   // nobody can look it up until the database is back and the retry runs
  kCrash,     // nobody can look it up before the process stops
  kInFlight,  // the process stops while the statement is on its way, not run yet
  // The retry finds it out, and the process stops while what completes it (a debit given back,
  // a credit made again) has its answer lost, or is still on its way.
  kCompletionLost,
  kCompletionInFlight,
  // Every Redis write of the path is carried out after the wrapper gave it up (its answer came
  // past the time-out); the statements are answered.
  kLateRedis,
};

const char* Name(Fate fate) {
  switch (fate) {
    case Fate::kLookedUp:
      return "looked up at once";
    case Fate::kStalled:
      return "stalled past the time-out";
    case Fate::kRetried:
      return "found out by the retry";
    case Fate::kCrash:
      return "the process stops first";
    case Fate::kInFlight:
      return "the process stops while it is on its way";
    case Fate::kCompletionLost:
      return "found out, then the process stops with its completion's answer lost";
    case Fate::kCompletionInFlight:
      return "found out, then the process stops with its completion on its way";
    case Fate::kLateRedis:
      return "Redis carries its writes out late";
  }
  return "?";
}

bool Completes(Fate fate) {
  return fate == Fate::kCompletionLost || fate == Fate::kCompletionInFlight;
}

class PaidOnceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (money_.Started()) return;
    if (testsupport::RunningInCi()) GTEST_FAIL() << money_.error();
    GTEST_SKIP() << money_.error();
  }

  // Arms the fate of the next statement that contains `marker`, or of every Redis write from
  // now on. A credit that is to be completed must be found not made, so it is held back until
  // the look-up has voided it.
  void Lose(Fate fate, const char* marker, bool credit = false) {
    held_ = false;
    if (fate == Fate::kLateRedis) {
      // Past the wrapper's time-out of 300 ms, and over every write of the path.
      ASSERT_TRUE(money_.HoldRedisWrites(700));
      return;
    }
    MySqlRelay::Fault fault = MySqlRelay::Fault::kLoseAnswer;
    if (fate == Fate::kStalled) fault = MySqlRelay::Fault::kStallAnswer;
    if (fate == Fate::kInFlight || (Completes(fate) && credit))
      fault = MySqlRelay::Fault::kHoldQuery;
    held_ = fault == MySqlRelay::Fault::kHoldQuery;
    money_.relay().Arm(fault, marker, 1, fate != Fate::kLookedUp && fate != Fate::kStalled);
  }

  // After the path: the database answers again and the retry runs, unless the process stops;
  // or the retry runs and the statement `completion` that completes the path meets the fate;
  // or Redis has carried out every write and the next one catches the records up.
  void Afterwards(Fate fate, const char* completion = nullptr) {
    if (fate == Fate::kLateRedis) {
      ASSERT_TRUE(WrapperAnswersAgain());
      EXPECT_TRUE(FundRecords::CatchUp());
      return;
    }
    EXPECT_TRUE(money_.relay().Hit());
    if (fate != Fate::kRetried && !Completes(fate)) return;
    money_.RestoreDatabase();
    if (fate == Fate::kRetried) {
      EXPECT_TRUE(MoneyChanges::SettleAll());
      return;
    }
    const bool in_flight = fate == Fate::kCompletionInFlight;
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
class EveryPathTest : public PaidOnceTest, public ::testing::WithParamInterface<Fate> {};

TEST_P(EveryPathTest, MovesMoneyOnceWhateverBecomesOfItsAnswer) {
  const Fate fate = GetParam();
  struct Path {
    const char* name;
    // What the tables hold of the player when the path begins: his record claims `held` of the
    // 1000 of his fund, and `cards_held` of his 10 room cards are paid (a league's fee).
    fund_type held;
    int cards_held;
    const char* marker;  // the path's money statement
    // Runs the path for player `mid`; the creator of the room is `creator` (fund 1000 and 10
    // room cards).
    std::function<void(int mid, int creator)> run;
    // The statement that completes the path once its statement is found out (a debit taken for
    // nothing given back, a credit not made made again): the marker itself for a credit; none
    // when only the next start completes it.
    const char* completion;
  };
  int spent = 0;  // room cards the path spent for good
  const auto buy_in = [&](int mid, int amount) {
    FakePlayer player(static_cast<uid_type>(mid), 1, &ledger_);
    std::string room = "room", agent = "0";
    const fund_type held = money_.Claim(mid).value_or(0);
    player.update_club_fund(-amount, money_.club(), held + amount, 23, 0, 3, room, agent);
  };
  const Path paths[] = {
      {"buy-in of 200", 0, 0, "+ -200.0", [&](int mid, int) { buy_in(mid, 200); }, "+ 200.0"},
      {"top-up of 100 on a seat of 200", 200, 0, "+ -100.0",
       [&](int mid, int) { buy_in(mid, 100); }, "+ 100.0"},
      {"stand-up paying a seat of 200", 200, 0, "+ 200.0",
       [&](int mid, int) {
         FundRecords::PayBack(money_.club(), mid, 0, 200, FundRecords::CreditOf(Refund(mid, 200)));
       },
       "+ 200.0"},
      {"a fee of 10 to the creator from a seat of 100", 100, 0, "+ 10.0",
       [&](int mid, int creator) {
         // The hand's records go first: the winner's claims his chips less the fee; once it is
         // written, the fee is credited through the creator's record of club fund owed.
         FundRecords::Store(money_.club(), mid, 90, 0);
         const FundChange fee = Refund(creator, 10);
         FundRecords::PayWhenWritten([fee] {
           fund_type after = 0;
           SettledChanges::ChangeClubFund(fee, &after);
         });
       },
       "+ 10.0"},
      {"a stake of 300 booked in the fund record (hundred stake, lottery bet, banker cover)", 0, 0,
       "+ -300.0",
       [&](int mid, int) {
         FundChange debit = Refund(mid, -300);
         debit.id = MoneyChanges::NewId();
         TableFundBooking record(money_.club(), mid, 0);
         if (!record.Write(300, debit.id)) return;  // the stake is refused
         fund_type after = 0;
         record.Settle(AccountStore::Get().ChangeClubFund(debit, &after),
                       FundRecords::CreditOf(Refund(mid, 300)));
       },
       "+ 300.0"},
      {"a return of 150 from a stake record of 300 (hundred payout, lottery return, a departed "
       "seat's share)",
       300, 0, "+ 150.0",
       [&](int mid, int) {
         FundRecords::PayOut(money_.club(), mid, 0, 300, 150,
                             FundRecords::CreditOf(Refund(mid, 150)));
       },
       "+ 150.0"},
      {"insurance of 50 the creator pays to a seat of 100", 100, 0, "+ -50.0",
       [&](int mid, int creator) {
         fund_type after = 0;
         // Counted as not debited, nothing is paid to the seat (the system would pay it).
         if (SettledChanges::ChangeClubFund(Refund(creator, -50), &after)) {
           FundRecords::Store(money_.club(), mid, 150, 0);
         }
       },
       "+ 50.0"},
      {"start-up refund of a record of 200", 200, 0, "+ 200.0",
       [&](int, int) { money_.RefundAtStart(); }, nullptr},
      {"a purchase of 5 room cards (a league fee, a chat, a gift)", 0, 0, ",-5);",
       [&](int mid, int) {
         int count = 0;
         if (Player::ChangeCardCount_(mid, -5, count, Tracer::emCreateCost, "", "")) spent = 5;
       },
       ",5);"},
      {"a league fee of 5 room cards given back when its room cannot open", 0, 5, ",5);",
       [&](int mid, int) {
         int count = 0;
         Player::ChangeCardCount_(mid, 5, count, Tracer::emCreateReturn, "", "");
       },
       ",5);"},
      {"a cut hand's stake of 40 credited apart from its seat's record", 40, 0, "+ 40.0",
       [&](int mid, int) {
         // Claimed in his record of fund owed before it is made; the seat's claim goes.
         fund_type after = 0;
         SettledChanges::ChangeClubFund(Refund(mid, 40), &after);
         FundRecords::Drop(money_.club(), mid, 0);
       },
       "+ 40.0"},
  };
  int n = 0;
  for (const Path& path : paths) {
    if (Completes(fate) && path.completion == nullptr) continue;
    SCOPED_TRACE(std::string(path.name) + ", " + Name(fate));
    const int mid = money_.Mid(n % 5);
    const int creator = money_.Mid(5 + n % 5);
    ++n;
    spent = 0;
    money_.Open(mid, fund_type(1000) - path.held, 10 - path.cards_held);
    money_.Open(creator, 1000, 10);
    if (path.held > fund_type(0)) {
      ASSERT_TRUE(FundRecords::Store(money_.club(), mid, path.held, 0));
    }
    const auto total = [&] {
      return money_.Fund(mid) + money_.Fund(creator) +
             fund_type(money_.Gold(mid) + money_.Gold(creator) + spent);
    };
    const bool credit = path.completion != nullptr && std::string(path.marker) == path.completion;
    ASSERT_NO_FATAL_FAILURE(Lose(fate, path.marker, credit));
    path.run(mid, creator);
    ASSERT_NO_FATAL_FAILURE(Afterwards(fate, path.completion));
    money_.Restart();
    EXPECT_EQ(fund_type(2020), total());
    EXPECT_EQ(0, money_.Records()) << "every record settled";
    LateStatementsArrive();
    EXPECT_EQ(0, money_.Restart()) << "nothing is left to pay twice";
    EXPECT_EQ(fund_type(2020), total());
  }
}

std::string TestName(const ::testing::TestParamInfo<Fate>& info) {
  static const char* const kNames[] = {
      "LookedUp",           "Stalled",  "Retried", "Crash", "InFlight", "CompletionLost",
      "CompletionInFlight", "LateRedis"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Fates, EveryPathTest,
                         ::testing::Values(Fate::kLookedUp, Fate::kStalled, Fate::kRetried,
                                           Fate::kCrash, Fate::kInFlight, Fate::kCompletionLost,
                                           Fate::kCompletionInFlight, Fate::kLateRedis),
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
  for (Fate fate : {Fate::kRetried, Fate::kCrash}) {
    SCOPED_TRACE(Name(fate));
    const int mid = money_.Mid(fate == Fate::kCrash ? 1 : 0);
    money_.Open(mid, 1000);
    FakePlayer player(static_cast<uid_type>(mid), 1, &ledger_);
    std::string room = "room", agent = "0";
    Lose(fate, "+ -200.0");
    EXPECT_EQ(MoneyOutcome::kUnknown,
              player.update_club_fund(-200, money_.club(), 200, 23, 0, 3, room, agent));
    EXPECT_EQ(fund_type(800), money_.Fund(mid)) << "taken, though nobody knows";
    EXPECT_EQ(fund_type(0), money_.Claim(mid)) << "the claim as it stood";
    EXPECT_NE("", money_.Pending(mid)) << "the record names the debit";
    if (fate == Fate::kRetried) {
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
    Fate fate;
    bool bought;
  };
  for (const Case& c : {Case{Fate::kLookedUp, true}, Case{Fate::kRetried, false}}) {
    SCOPED_TRACE(Name(c.fate));
    const int mid = money_.Mid(c.bought ? 0 : 1);
    money_.Open(mid, 0, 10);
    Lose(c.fate, "CALL `ChangeCard`");
    int count = 0;
    EXPECT_EQ(c.bought, Player::ChangeCardCount_(mid, -5, count, Tracer::emChatCost, "room", ""));
    Afterwards(c.fate);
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
