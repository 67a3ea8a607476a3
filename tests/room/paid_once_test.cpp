// The money paths of the tables against the real MariaDB (behind a relay) and a Redis of the
// test's own, with the answer of each path's money statement lost (looked up at once, stalled
// past the time-out, found out later by the retry, or never found out before the process stops)
// or its Redis writes carried out after the wrapper gave them up. Whatever happens, the start-up
// refund of the next start leaves every account where the path began, less or more exactly what
// the path was to move: nothing created, lost or paid twice.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "Common/Tracer.h"
#include "harness/fake_player.h"
#include "harness/money_fates.h"
#include "harness/money_steps.h"
#include "harness/money_test.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "src/money/ParkedFunds.h"
#include "src/money/SettledChanges.h"
#include "support/eventually.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

class PaidOnceTest : public MoneyTest<> {
 protected:
  FundChange Refund(int mid, fund_type amount) {
    return FundChange::Of(mid, amount, money_.club(), 0, 0, 23, 1, 4, "room", "0", "0");
  }

  // Players Mid(0) and Mid(1) hold 1000 each, and records an earlier run left claim 200 and 300
  // of them: what the next start owes them.
  void TwoRecordsLeft() {
    for (int i : {0, 1}) {
      money_.Open(money_.Mid(i), 1000);
      ASSERT_TRUE(FundRecords::Store(money_.club(), money_.Mid(i), 200 + 100 * i, 0));
    }
  }
  // Each of the two was paid his record's claim exactly once.
  void ExpectTwoRecordsPaid() {
    EXPECT_EQ(fund_type(1200), money_.Fund(money_.Mid(0)));
    EXPECT_EQ(fund_type(1300), money_.Fund(money_.Mid(1)));
  }

  MoneyFates fates_{&money_};
};

// Every path with its money statement's answer lost every way (one test each, for they wait out
// time-outs), the process stopping at each step, and Redis taking no record through it (until
// the process stops, or not): afterwards, and after a start that refunds
// every record, each account holds what it held plus exactly what the path moved for good (a
// stake bought in and refunded nets 0; a fee moves from the winner to the creator; room cards
// bought are spent), and no record is left. The stakes, payouts and banker covers of the
// hundred-player and lottery rooms, and a league table's fee, run the same fates through the
// rooms and the game manager themselves.
class EveryPathTest : public PaidOnceTest, public ::testing::WithParamInterface<Fate> {};

TEST_P(EveryPathTest, MovesMoneyOnceWhateverBecomesOfItsAnswer) {
  const Fate fate = GetParam();
  struct Path {
    const char* name;
    // What the tables hold of the player when the path begins: his record claims `held` of the
    // 1000 of his fund (of his 10 room cards at a gold table).
    fund_type held;
    const char* marker;  // the path's money statement
    // Runs the path for player `mid`; the creator of the room is `creator` (fund 1000 and 10
    // room cards).
    std::function<void(int mid, int creator)> run;
    // The statement that completes the path once its statement is found out (a debit taken for
    // nothing given back, a credit not made made again): the marker itself for a credit; none
    // when only the next start completes it.
    const char* completion;
    int gold_type = 0;  // the record's: 0 club fund, 1 room cards (a gold table)
    // Whether a stop between its steps leaves it done or not done: false for two moves in a row
    // that each stand for themselves here, which the rooms make as one (a fee paid out of the
    // creator's claim written with the hand's records, an insured out paid in with the claims,
    // a cut hand's stake paid out of its seat's record).
    bool stops_as_one = true;
  };
  int spent = 0;  // room cards the path spent for good (below 0: gave for good)
  const auto buy_in = [&](int mid, int amount) {
    FakePlayer player(static_cast<uid_type>(mid), 1);
    std::string room = "room", agent = "0";
    const fund_type held = money_.Claim(mid).value_or(0);
    player.update_club_fund(-amount, money_.club(), held + amount, 23, 0, 3, room, agent);
  };
  const Path paths[] = {
      {"buy-in of 200", 0, "`ChangeClubFund`(-200.0,", [&](int mid, int) { buy_in(mid, 200); },
       "`ChangeClubFund`(200.0,"},
      {"buy-in of 5 room cards at a gold table", 0, ",-5);",
       [&](int mid, int) {
         FakePlayer player(static_cast<uid_type>(mid), 1);
         std::string room = "room";
         player.UpdateCardGold(-5, money_.club(), 5, 0, 3, room);
       },
       ",5);", 1},
      {"stand-up paying a gold seat of 5 room cards", 5, ",5);",
       [&](int mid, int) {
         FundRecords::PayBack(money_.club(), mid, 1, 5,
                              FundRecords::CreditOf(
                                  CardChange::Full(money_.club(), mid, 5, 0, 1, 4, "room", "0")));
       },
       ",5);", 1},
      {"top-up of 100 on a seat of 200", 200, "`ChangeClubFund`(-100.0,",
       [&](int mid, int) { buy_in(mid, 100); }, "`ChangeClubFund`(100.0,"},
      {"stand-up paying a seat of 200", 200, "`ChangeClubFund`(200.0,",
       [&](int mid, int) {
         FundRecords::PayBack(money_.club(), mid, 0, 200, FundRecords::CreditOf(Refund(mid, 200)));
       },
       "`ChangeClubFund`(200.0,"},
      {"a fee of 10 to the creator from a seat of 100", 100, "`ChangeClubFund`(10.0,",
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
       "`ChangeClubFund`(10.0,", 0, false},
      {"a departed seat's share of 150 from his record of 300", 300, "`ChangeClubFund`(150.0,",
       [&](int mid, int) {
         FundRecords::PayOut(money_.club(), mid, 0, 300, 150,
                             FundRecords::CreditOf(Refund(mid, 150)));
       },
       "`ChangeClubFund`(150.0,"},
      {"a fee of 10 the creator's record of fund owed claims with the hand's records", 100,
       "`ChangeClubFund`(10.0,",
       [&](int mid, int creator) {
         // As a settled hand pays its creator: the winner's record claims his chips less the
         // fee, the creator's record of fund owed claims the fee, in one round trip; once it is
         // written the fee is paid out of that claim.
         AccountStore::TableFund owed =
             AccountStore::TableFund::Of(money_.club(), creator, 10, ParkedFunds::kClubFundOwed,
                                         FundRecords::kAddedClaim);
         FundRecords::StoreAll({AccountStore::TableFund::Of(money_.club(), mid, 90, 0, 0), owed});
         const FundChange fee = Refund(creator, 10);
         FundRecords::PayWhenWritten([fee] {
           fund_type after = 0;
           SettledChanges::PayClaimed(fee, &after);
         });
       },
       "`ChangeClubFund`(10.0,"},
      {"an insured out of 50 the creator's fund pays into a seat's record of 100", 100,
       "`ChangeClubFund`(-50.0,",
       [&](int mid, int creator) {
         // The seat's 100 is his table's claim, beside which the payout is claimed.
         const int64_t table = FundRecords::NewTable();
         FundRecords::Store(money_.club(), mid, 100, 0, table);
         FundChange debit = Refund(creator, -50);
         debit.id = MoneyChanges::NewId();
         FundRecords::PayIn(money_.club(), 0, table, {{mid, fund_type(50)}}, debit.id, [&debit] {
           fund_type after = 0;
           return AccountStore::Get().ChangeClubFund(debit, &after);
         });
       },
       nullptr},
      {"insurance of 50 the creator pays to a seat of 100", 100, "`ChangeClubFund`(-50.0,",
       [&](int mid, int creator) {
         fund_type after = 0;
         // Counted as not debited, nothing is paid to the seat (the system would pay it).
         if (SettledChanges::ChangeClubFund(Refund(creator, -50), &after)) {
           FundRecords::Store(money_.club(), mid, 150, 0);
         }
       },
       "`ChangeClubFund`(50.0,", 0, false},
      {"start-up refund of a record of 200", 200, "`ChangeClubFund`(200.0,",
       [&](int, int) { money_.RefundAtStart(); }, nullptr},
      {"a purchase of 5 room cards (a chat, a gift)", 0, ",-5);",
       [&](int mid, int) {
         int count = 0;
         if (Player::ChangeCardCount_(mid, -5, count, Tracer::emChatCost, "", "")) spent = 5;
       },
       ",5);"},
      {"a share reward of 5 room cards", 0, ",5);",
       [&](int mid, int) {
         int count = 0;
         Player::ChangeCardCount_(mid, 5, count, Tracer::emShareAward, "", "");
         spent = -5;  // owed to him whatever becomes of its answer
       },
       ",5);"},
      {"a cut hand's stake of 40 credited apart from its seat's record", 40,
       "`ChangeClubFund`(40.0,",
       [&](int mid, int) {
         // Claimed in his record of fund owed before it is made; the seat's claim goes.
         fund_type after = 0;
         SettledChanges::ChangeClubFund(Refund(mid, 40), &after);
         FundRecords::Drop(money_.club(), mid, 0);
       },
       "`ChangeClubFund`(40.0,", 0, false},
  };
  int n = 0;
  for (const Path& path : paths) {
    if (Completes(fate) && path.completion == nullptr) continue;
    if (StopsMidPath(fate) && !path.stops_as_one) continue;
    SCOPED_TRACE(std::string(path.name) + ", " + Describe(fate));
    const int mid = money_.Mid(n % 5);
    const int creator = money_.Mid(5 + n % 5);
    ++n;
    spent = 0;
    const bool cards = path.gold_type != 0;
    std::unique_ptr<MoneySteps> steps;
    if (fate == Fate::kStopped) {
      // Every account as the next start would leave it before the path, the earlier paths'
      // included.
      for (int i = 0; i < 10; ++i) money_.Open(money_.Mid(i), 1000, 10);
    }
    money_.Open(mid, fund_type(1000) - (cards ? fund_type(0) : path.held),
                10 - (cards ? static_cast<int>(path.held.GetValue()) : 0));
    money_.Open(creator, 1000, 10);
    if (fate == Fate::kStopped) {
      steps = std::make_unique<MoneySteps>(&money_);
      steps->Begin();
    }
    if (path.held > fund_type(0)) {
      ASSERT_TRUE(FundRecords::Store(money_.club(), mid, path.held, path.gold_type));
    }
    const auto total = [&] {
      return money_.Fund(mid) + money_.Fund(creator) +
             fund_type(money_.Gold(mid) + money_.Gold(creator) + spent);
    };
    if (steps != nullptr) {
      // Stopped before and after each of its steps, each stop followed by the next start.
      steps->Mark("the tables hold what they hold");
      path.run(mid, creator);
      steps->End();
      steps->ExpectEachStopAsAQuietOne(MoneySteps::Total::kMayChange);
      EXPECT_EQ(fund_type(2020), total()) << "the path's end";
      EXPECT_EQ(0, money_.Records()) << "every record settled";
      continue;
    }
    const bool credit = path.completion != nullptr && std::string(path.marker) == path.completion;
    ASSERT_NO_FATAL_FAILURE(fates_.Arm(fate, path.marker, credit));
    path.run(mid, creator);
    ASSERT_NO_FATAL_FAILURE(
        fates_.Afterwards(fate, path.completion != nullptr ? path.completion : ""));
    money_.Restart();
    EXPECT_EQ(fund_type(2020), total());
    EXPECT_EQ(0, money_.Records()) << "every record settled";
    fates_.LateStatementsArrive();
    EXPECT_EQ(0, money_.Restart()) << "nothing is left to pay twice";
    EXPECT_EQ(fund_type(2020), total());
  }
}

std::string FateName(const ::testing::TestParamInfo<Fate>& info) {
  return TestNameOf(info.param);
}
INSTANTIATE_TEST_SUITE_P(Fates, EveryPathTest, ::testing::ValuesIn(kFates), FateName);
INSTANTIATE_TEST_SUITE_P(Stopped, EveryPathTest, ::testing::Values(Fate::kStopped), FateName);
INSTANTIATE_TEST_SUITE_P(RedisFaults, EveryPathTest, ::testing::ValuesIn(kRedisFaults), FateName);

// A credit that committed without its answer is not put back into the record, so the start-up
// refund does not pay it again: 1000 + 200 owed ends at 1200, not 1400.
TEST_F(PaidOnceTest, APaymentWhoseAnswerIsLostIsNotPutBackIntoTheRecord) {
  const int mid = money_.Mid(0);
  money_.Open(mid, 1000);
  ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 200, 0));
  money_.relay().Arm(MySqlRelay::Fault::kLoseAnswer, "`ChangeClubFund`(200.0,");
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
    money_.relay().Arm(c.fault, "`ChangeClubFund`(200.0,", 1, true);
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
    SCOPED_TRACE(Describe(fate));
    const int mid = money_.Mid(fate == Fate::kCrash ? 1 : 0);
    money_.Open(mid, 1000);
    FakePlayer player(static_cast<uid_type>(mid), 1);
    std::string room = "room", agent = "0";
    fates_.Arm(fate, "`ChangeClubFund`(-200.0,");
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
    SCOPED_TRACE(Describe(c.fate));
    const int mid = money_.Mid(c.bought ? 0 : 1);
    money_.Open(mid, 0, 10);
    fates_.Arm(c.fate, "CALL `ChangeCard`");
    int count = 0;
    EXPECT_EQ(c.bought, Player::ChangeCardCount_(mid, -5, count, Tracer::emChatCost, "room", ""));
    fates_.Afterwards(c.fate);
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

// A record the start-up refund could not settle (its listing or its refund got no answer) is
// still owed when this run's player buys in: it is paid before his buy-in's record is written
// over it, so that after his stand-up and the next start he holds the left claim exactly once.
// While it cannot be paid, the buy-in is refused and the record stays as it was.
TEST_F(PaidOnceTest, ARecordTheStartUpRefundLeftIsPaidOnceBeforeThisRunWritesOverIt) {
  enum class Left { kNotListed, kRefundNotFoundOut };
  struct Case {
    const char* what;
    Left left;
    bool database_back;  // when the player buys in
  };
  const Case cases[] = {
      {"Redis down through the listing", Left::kNotListed, true},
      {"the refund's answer lost", Left::kRefundNotFoundOut, true},
      {"the refund still not found out at the buy-in", Left::kRefundNotFoundOut, false},
  };
  int i = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int mid = money_.Mid(i++);
    money_.Open(mid, 1000);
    ASSERT_TRUE(FundRecords::Store(money_.club(), mid, 200, 0));  // left by the earlier run
    if (c.left == Left::kNotListed) {
      money_.redis().Stop();
      EXPECT_EQ(0, money_.RefundAtStart());
      std::string error;
      ASSERT_TRUE(money_.redis().Start(&error)) << error;
      ASSERT_TRUE(testsupport::Eventually([&] { return money_.Records() >= 0; }));
    } else {
      money_.CutDatabase();
      EXPECT_EQ(0, money_.RefundAtStart());
      if (c.database_back) money_.RestoreDatabase();
    }
    ASSERT_EQ(fund_type(200), money_.Claim(mid)) << "left for later";
    const std::string left_pending = money_.Pending(mid);

    FakePlayer player(static_cast<uid_type>(mid), 1);
    std::string room = "room", agent = "0";
    const MoneyOutcome bought =
        player.update_club_fund(-300, money_.club(), 300, 23, 0, 3, room, agent);
    if (c.database_back) {
      ASSERT_EQ(MoneyOutcome::kApplied, bought);
      EXPECT_EQ(fund_type(900), money_.Fund(mid)) << "the left claim paid, the buy-in taken";
      EXPECT_EQ(fund_type(300), money_.Claim(mid)) << "his buy-in alone";
      EXPECT_EQ(FundRecords::Payout::kPaid,
                FundRecords::PayBack(money_.club(), mid, 0, 300,
                                     FundRecords::CreditOf(Refund(mid, 300))));
    } else {
      EXPECT_EQ(MoneyOutcome::kRefused, bought);
      EXPECT_EQ(fund_type(200), money_.Claim(mid)) << "the record as it was";
      EXPECT_EQ(left_pending, money_.Pending(mid));
    }
    money_.Restart();
    EXPECT_EQ(fund_type(1200), money_.Fund(mid));
    EXPECT_EQ(std::nullopt, money_.Claim(mid));
  }
}

// Club fund owed outside the tables whose start-up refund was made but not found out: a credit
// claimed in the same record later in this run finds the refund out first, instead of naming
// itself in the record over it (which left the refund to be paid again at the next start).
TEST_F(PaidOnceTest, MoneyOwedThatTheStartUpRefundPaidUnheardIsNotPaidAgain) {
  const int mid = money_.Mid(0);
  money_.Open(mid, 1000);
  ASSERT_TRUE(FundRecords::Add(money_.club(), mid, 50, ParkedFunds::kClubFundOwed));
  fates_.Arm(Fate::kRetried, "`ChangeClubFund`(50.0,");
  EXPECT_EQ(0, money_.RefundAtStart());
  EXPECT_EQ(fund_type(1050), money_.Fund(mid)) << "refunded, though nobody knows";
  money_.RestoreDatabase();
  fund_type after = 0;
  EXPECT_TRUE(SettledChanges::ChangeClubFund(Refund(mid, 40), &after));
  money_.Restart();
  EXPECT_EQ(fund_type(1090), money_.Fund(mid));
  EXPECT_EQ(std::nullopt, money_.Claim(mid, ParkedFunds::kClubFundOwed));
}

// Two credits claimed in one record of money owed (a creator's fees of two hands): the first
// commits with its answer lost while nobody can ask the database; the second, once it can, finds
// the first out before it is paid, and the record then claims what neither paid, not the first
// one again: 300 owed ends at 1300, not 1400 after the next start.
TEST_F(PaidOnceTest, ACreditFoundPaidBeforeTheNextOneOfItsRecordIsNotClaimedAgain) {
  const int mid = money_.Mid(0);
  money_.Open(mid, 1000);
  ASSERT_TRUE(FundRecords::Add(money_.club(), mid, 300, ParkedFunds::kClubFundOwed));
  fund_type after = 0;
  money_.relay().Arm(MySqlRelay::Fault::kLoseAnswer, "`ChangeClubFund`(100.0,", 1, true);
  EXPECT_TRUE(SettledChanges::PayClaimed(Refund(mid, 100), &after)) << "named until found out";
  EXPECT_EQ(fund_type(300), money_.Claim(mid, ParkedFunds::kClubFundOwed));
  money_.RestoreDatabase();
  EXPECT_TRUE(SettledChanges::PayClaimed(Refund(mid, 50), &after));
  EXPECT_EQ(fund_type(1150), money_.Fund(mid)) << "both paid";
  EXPECT_EQ(fund_type(150), money_.Claim(mid, ParkedFunds::kClubFundOwed)) << "the rest";
  money_.Restart();
  EXPECT_EQ(fund_type(1300), money_.Fund(mid)) << "every unit owed paid once";
  EXPECT_EQ(std::nullopt, money_.Claim(mid, ParkedFunds::kClubFundOwed));
}

// Redis answering after the wrapper's time-out while the start-up refund lists the records is
// waited out, not taken for "no records": every record is still refunded.
TEST_F(PaidOnceTest, TheStartUpRefundWaitsOutARedisThatAnswersLate) {
  ASSERT_NO_FATAL_FAILURE(TwoRecordsLeft());
  ASSERT_TRUE(money_.GiveRedisRepliesUpSoon());
  money_.redis().Pause();
  std::thread resume([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    money_.redis().Resume();
  });
  const int refunded = money_.RefundAtStart();
  resume.join();
  ASSERT_TRUE(money_.WaitForRedisReplies());
  EXPECT_EQ(2, refunded);
  ExpectTwoRecordsPaid();
  EXPECT_EQ(0, money_.Records());
}

// Redis failing for longer than the start-up refund keeps at its records: whether it refused the
// writes that name each refund or could not even list the records, what the refund left is paid
// by the money retry once Redis takes writes again, once, instead of waiting for the players'
// next buy-in or the next start.
TEST_F(PaidOnceTest, RecordsTheStartUpRefundLeftArePaidOnceRedisTakesWritesAgain) {
  struct Case {
    const char* what;
    bool down;  // Redis is down (nothing listed), else it refuses writes (every record listed)
  };
  const Case cases[] = {
      {"Redis refuses writes through the refund", false},
      {"Redis down through the listing", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(TwoRecordsLeft());
    if (c.down) {
      money_.RedisGoesDown();
    } else {
      ASSERT_TRUE(money_.redis().RefuseWrites(true));
    }
    EXPECT_EQ(0, money_.RefundAtStart());
    MoneyChanges::SettleAll();
    EXPECT_EQ(fund_type(1000), money_.Fund(money_.Mid(0))) << "nothing paid while Redis fails";

    if (c.down) {
      ASSERT_TRUE(money_.RedisComesBack()) << money_.error();
    } else {
      ASSERT_TRUE(money_.redis().RefuseWrites(false));
    }
    EXPECT_EQ(fund_type(200), money_.Claim(money_.Mid(0))) << "still claimed";
    money_.RetryRounds();
    ExpectTwoRecordsPaid();
    EXPECT_EQ(0, money_.Records());
    EXPECT_EQ(0, money_.Restart());
    ExpectTwoRecordsPaid();
  }
}

}  // namespace
}  // namespace roomtest
