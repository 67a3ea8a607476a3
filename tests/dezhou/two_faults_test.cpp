// Two faults at once on a hold'em table's money, on the real MariaDB (behind a relay) and a Redis
// of the test's own: one payment's outcome is still unknown (its answer and its look-up's came
// past the client's patience, as from a stalled server) when a second fault strikes: another
// payment held before the server sees it, Redis refusing writes, the database away again. Found
// out by the money retry while the process lives on, or only by the start-up refund of the next
// start, every unit of the table is paid once: nothing created, lost or frozen.
#include <string>

#include "money_hand_fixture.h"
#include "src/money/FundRecords.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

constexpr char kLookUp[] = "INSERT IGNORE INTO `money_changes`";

// The second fault's store, struck once the first payment's outcome is open and lasting until
// the database answers again (the retry's first round then meets it too).
enum class Store { kAnswers, kRedisRefusesWrites, kDatabaseAway };

class TwoFaultsTest : public MoneyHandTest {
 protected:
  // Arms the faults met in this order: the payment `unknown` (its text's marker) is made and
  // its answer comes late, and so does its look-up's; then the payment `held` (none when null)
  // is held before the server sees it, nobody able to ask after it.
  void Arm(const char* unknown, const char* held) {
    MySqlRelay& relay = money_.relay();
    relay.Arm(MySqlRelay::Fault::kStallAnswer, unknown);
    relay.ThenArm(MySqlRelay::Fault::kStallAnswer, kLookUp);
    if (held != nullptr) relay.ThenArm(MySqlRelay::Fault::kHoldQuery, held, 1, true);
  }

  // The second store fault begins (or ends).
  void Strike(Store store) {
    if (store == Store::kRedisRefusesWrites) {
      ASSERT_TRUE(money_.BeginRefusal(MoneyFaults::Refusal::kRedisRefusesWrites)) << money_.error();
    }
    if (store == Store::kDatabaseAway) money_.CutDatabase();
  }
  void Lift(Store store) {
    if (store == Store::kRedisRefusesWrites) {
      ASSERT_TRUE(money_.EndRefusal(MoneyFaults::Refusal::kRedisRefusesWrites)) << money_.error();
    }
  }

  // What is open is found out: by the money retry, the database answering again while the
  // store fault lasts one round more; or only by the next start; or found out while the store
  // fault lasts, the process then stopping before the retry could finish what it left.
  void FindEverythingOut(Store store, bool held, bool by_the_retry,
                         bool stops_once_found = false) {
    if (stops_once_found) {
      money_.RestoreDatabase();
      MoneyChanges::SettleAll();
      if (held) ReleaseHeld();
      Lift(store);
      money_.Restart();
      return;
    }
    if (by_the_retry) {
      money_.RestoreDatabase();
      if (store == Store::kDatabaseAway) money_.CutDatabase();
      MoneyChanges::SettleAll();
      money_.RestoreDatabase();
      Lift(store);
      if (held) ReleaseHeld();
      MoneyFaults::RetryRounds();
      return;
    }
    Lift(store);
    money_.Restart();
    if (held) ReleaseHeld();
  }

  // Every unit of the table is somebody's again, the departed player (`leaver`) holding
  // `his_fund`, nothing claimed; with the retry, settled without a restart.
  void ExpectEveryUnitOnce(fund_type before, int leaver, fund_type his_fund, bool by_the_retry) {
    if (by_the_retry) {
      EXPECT_EQ(before, Funds()) << "paid once while the process lives on";
      money_.ExpectSettledWithoutARestart();
    }
    for (int no = 1; no <= 3; ++no) {
      EXPECT_EQ(std::nullopt, money_.Claim(Mid(no))) << "seat " << no;
    }
    EXPECT_EQ(before, Funds()) << "every unit of the table is somebody's again";
    EXPECT_EQ(his_fund, money_.Fund(Mid(leaver))) << "what the table owed him, once";
  }
};

// A GM dismissal cuts off a hand in which a seat folded and stood up, paid his 190, his 10 in
// the pot: each seat still there is refunded 200 ("`ChangeClubFund`(200.0,", the first one's met),
// then the departed player his 10 ("`ChangeClubFund`(10.0,").
struct DismissalCase {
  const char* what;
  const char* unknown;  // the payment whose outcome stays open
  const char* held;     // a later payment held, or null
  Store store;
  bool by_the_retry;  // otherwise found out only at the next start
};

class DismissalTwoFaultsTest : public TwoFaultsTest,
                               public ::testing::WithParamInterface<DismissalCase> {};

TEST_P(DismissalTwoFaultsTest, EveryUnitTheCutOffHandHeldIsPaidOnce) {
  const DismissalCase& c = GetParam();
  TestDeZhouRoom* room = ClubDealt({{1, 200}, {2, 200}, {3, 200}});
  const fund_type before = Everything(room);
  const int leaver = FoldOnTheFlopWithTenInThePot(room);
  Send(At(leaver), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
  ASSERT_EQ(0, At(leaver)->GetSeat());

  Arm(c.unknown, c.held);
  room->GmDismiss();
  ASSERT_TRUE(money_.relay().Hit()) << "every fault met its statement";
  ASSERT_NO_FATAL_FAILURE(Strike(c.store));
  FindEverythingOut(c.store, c.held != nullptr, c.by_the_retry);
  ExpectEveryUnitOnce(before, leaver, 1000, c.by_the_retry);
}

INSTANTIATE_TEST_SUITE_P(
    OneOutcomeOpen, DismissalTwoFaultsTest,
    ::testing::Values(
        DismissalCase{"seat_refund_open_stake_held_found_by_the_retry", "`ChangeClubFund`(200.0,",
                      "`ChangeClubFund`(10.0,", Store::kAnswers, true},
        DismissalCase{"seat_refund_open_stake_held_found_at_the_next_start",
                      "`ChangeClubFund`(200.0,", "`ChangeClubFund`(10.0,", Store::kAnswers, false},
        DismissalCase{"seat_refund_open_redis_refuses_found_by_the_retry",
                      "`ChangeClubFund`(200.0,", nullptr, Store::kRedisRefusesWrites, true},
        DismissalCase{"seat_refund_open_redis_refuses_found_at_the_next_start",
                      "`ChangeClubFund`(200.0,", nullptr, Store::kRedisRefusesWrites, false},
        DismissalCase{"seat_refund_open_database_away_again", "`ChangeClubFund`(200.0,", nullptr,
                      Store::kDatabaseAway, true},
        DismissalCase{"stake_open_redis_refuses_found_by_the_retry", "`ChangeClubFund`(10.0,",
                      nullptr, Store::kRedisRefusesWrites, true},
        DismissalCase{"stake_open_database_away_again", "`ChangeClubFund`(10.0,", nullptr,
                      Store::kDatabaseAway, true}),
    [](const ::testing::TestParamInfo<DismissalCase>& info) {
      return std::string(info.param.what);
    });

// A seat folds and stands up during a hand (10 in the pot) and the payment of his 190 stays
// open; the seat waits out of play. Then the hand settles, with a 10 % fee for the creator, or
// a GM dismissal cuts it off, while the second fault strikes.
enum class Then { kSettles, kSettlesFeeHeld, kDismissed };

struct StandUpCase {
  const char* what;
  Then then;
  Store store;
  bool by_the_retry;
  bool stops_once_found = false;  // found out while the store fault lasts, then a stop
};

class StandUpTwoFaultsTest : public TwoFaultsTest,
                             public ::testing::WithParamInterface<StandUpCase> {};

TEST_P(StandUpTwoFaultsTest, HisStackIsPaidOnceAndTheHandsMoneyGoesWhereItShould) {
  const StandUpCase& c = GetParam();
  TestDeZhouRoom* room = ClubDealt({{1, 200}, {2, 200}, {3, 200}}, ClubOptions(10));
  const fund_type before = Everything(room);
  const int leaver = FoldOnTheFlopWithTenInThePot(room);
  // The creator's fund change: his id and the club follow the amount in its call.
  const std::string fee =
      ", " + std::to_string(CreatorMid()) + ", " + std::to_string(money_.club()) + ", ";
  Arm("`ChangeClubFund`(190.0,", c.then == Then::kSettlesFeeHeld ? fee.c_str() : nullptr);
  Send(At(leaver), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
  EXPECT_EQ(leaver, At(leaver)->GetSeat()) << "the seat waits out of play";

  ASSERT_NO_FATAL_FAILURE(Strike(c.store));
  if (c.then == Then::kDismissed) {
    room->GmDismiss();
  } else {
    Fold(Turn(room));
    ASSERT_NO_FATAL_FAILURE(UntilSettled(room));
  }
  if (c.then == Then::kSettlesFeeHeld) {
    ASSERT_NO_FATAL_FAILURE(Lift(c.store));
    MoneyChanges::SettleAll();  // the hand's records written, the fee's credit then held
  }
  ASSERT_TRUE(money_.relay().Hit()) << "every fault met its statement";
  FindEverythingOut(c.store, c.then == Then::kSettlesFeeHeld, c.by_the_retry,
                    c.stops_once_found);
  if (c.then != Then::kDismissed && c.by_the_retry) {
    EXPECT_EQ(before, Everything(room)) << "the table plays on, its seats claimed";
    room->GmDismiss();
    EXPECT_TRUE(MoneyChanges::SettleAll());
  }
  // His stack, and his 10 in the pot when the hand was cut off, or undone: stopped while its
  // records were not written.
  const bool undone = c.store == Store::kRedisRefusesWrites && !c.by_the_retry;
  ExpectEveryUnitOnce(before, leaver, c.then == Then::kDismissed || undone ? 1000 : 990,
                      c.by_the_retry);
}

INSTANTIATE_TEST_SUITE_P(
    OneOutcomeOpen, StandUpTwoFaultsTest,
    ::testing::Values(
        StandUpCase{"settles_while_redis_refuses_found_by_the_retry", Then::kSettles,
                    Store::kRedisRefusesWrites, true},
        StandUpCase{"settles_while_redis_refuses_found_at_the_next_start", Then::kSettles,
                    Store::kRedisRefusesWrites, false},
        StandUpCase{"settles_while_redis_refuses_found_then_a_stop", Then::kSettles,
                    Store::kRedisRefusesWrites, false, true},
        StandUpCase{"settles_fee_held_found_by_the_retry", Then::kSettlesFeeHeld, Store::kAnswers,
                    true},
        StandUpCase{"settles_fee_held_found_at_the_next_start", Then::kSettlesFeeHeld,
                    Store::kAnswers, false},
        StandUpCase{"dismissed_while_redis_refuses_found_by_the_retry", Then::kDismissed,
                    Store::kRedisRefusesWrites, true},
        StandUpCase{"dismissed_while_redis_refuses_found_at_the_next_start", Then::kDismissed,
                    Store::kRedisRefusesWrites, false},
        StandUpCase{"dismissed_with_the_database_away_again", Then::kDismissed,
                    Store::kDatabaseAway, true}),
    [](const ::testing::TestParamInfo<StandUpCase>& info) {
      return std::string(info.param.what);
    });

// A debit whose outcome stays open: a player not seated yet buying in for 200 (no seat
// meanwhile), or a seat in a running hand topping up 100 (not added meanwhile; the hand then
// settles and the table writes his record). The second fault strikes as it is found out.
// Taken, he is seated or paid back; not taken, his money is where it was; either way, once the
// table is dismissed, every unit is somebody's.
enum class Debit { kBuyIn, kTopUp };

struct DebitCase {
  const char* what;
  Debit debit;
  Store store;
  bool by_the_retry;
  bool stops_once_found = false;  // found out while the store fault lasts, then a stop
};

class DebitTwoFaultsTest : public TwoFaultsTest, public ::testing::WithParamInterface<DebitCase> {
};

TEST_P(DebitTwoFaultsTest, TheDebitIsFoundOutAndEveryUnitIsSomebodysOnce) {
  const DebitCase& c = GetParam();
  const bool buy_in = c.debit == Debit::kBuyIn;
  const int seats = buy_in ? 3 : 2;
  TestDeZhouRoom* room = buy_in ? ClubTable({{1, 200}, {2, 200}}) : ClubDealt({{1, 200}, {2, 200}});
  FakePlayer* payer = At(1);
  if (buy_in) {
    OpenFor(ClubOptions(), Mid(3));
    payer = Player(SeatedMid(3));
    Enter(payer, room);
  }
  const fund_type before = Everything(room, seats);
  Arm(buy_in ? "`ChangeClubFund`(-200.0," : "`ChangeClubFund`(-100.0,", nullptr);
  proto::CProtoReqApplyScoreBoard request;
  request.set_gold(buy_in ? 200 : 100);
  Send(payer, proto::ReqApplyScoreBoard, request);
  ASSERT_TRUE(money_.relay().Hit()) << "every fault met its statement";
  if (buy_in) {
    EXPECT_EQ(0, payer->GetSeat()) << "no seat on a debit not found out";
  } else {
    EXPECT_EQ(fund_type(0), room->GetSeatData(1)->add_score_) << "nothing added meanwhile";
  }

  ASSERT_NO_FATAL_FAILURE(Strike(c.store));
  if (!buy_in) {
    Fold(Turn(room));
    ASSERT_NO_FATAL_FAILURE(UntilSettled(room));
  }
  FindEverythingOut(c.store, false, c.by_the_retry, c.stops_once_found);
  if (c.by_the_retry) {
    EXPECT_EQ(before, Everything(room, seats)) << "his chips, or paid back, while he plays on";
    room->GmDismiss();
    EXPECT_TRUE(MoneyChanges::SettleAll());
    EXPECT_EQ(before, Funds(seats)) << "paid once while the process lives on";
    money_.ExpectSettledWithoutARestart();
  }
  for (int no = 1; no <= seats; ++no) {
    EXPECT_EQ(std::nullopt, money_.Claim(Mid(no))) << "seat " << no;
  }
  EXPECT_EQ(before, Funds(seats)) << "every unit of the table is somebody's again";
  if (buy_in) {
    EXPECT_EQ(fund_type(1000), money_.Fund(Mid(3))) << "his 1000, once";
  }
}

INSTANTIATE_TEST_SUITE_P(
    OneOutcomeOpen, DebitTwoFaultsTest,
    ::testing::Values(
        DebitCase{"buy_in_redis_refuses_found_by_the_retry", Debit::kBuyIn,
                  Store::kRedisRefusesWrites, true},
        DebitCase{"buy_in_redis_refuses_found_at_the_next_start", Debit::kBuyIn,
                  Store::kRedisRefusesWrites, false},
        DebitCase{"buy_in_redis_refuses_found_then_a_stop", Debit::kBuyIn,
                  Store::kRedisRefusesWrites, false, true},
        DebitCase{"buy_in_database_away_again", Debit::kBuyIn, Store::kDatabaseAway, true},
        DebitCase{"top_up_redis_refuses_found_by_the_retry", Debit::kTopUp,
                  Store::kRedisRefusesWrites, true},
        DebitCase{"top_up_redis_refuses_found_at_the_next_start", Debit::kTopUp,
                  Store::kRedisRefusesWrites, false},
        DebitCase{"top_up_redis_refuses_found_then_a_stop", Debit::kTopUp,
                  Store::kRedisRefusesWrites, false, true},
        DebitCase{"top_up_database_away_again", Debit::kTopUp, Store::kDatabaseAway, true}),
    [](const ::testing::TestParamInfo<DebitCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace roomtest
