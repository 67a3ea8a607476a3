// The hundred-player room's money on the players' real accounts (MariaDB behind a relay, fund
// records in a Redis of the test's own), each money statement meeting every fate: its answer
// lost and looked up, stalled, found out by the retry or never before the process stops, the
// process stopping with it on its way or with what completes it, or the room's Redis writes
// carried out late. Players act through the room as they would; after the stop, the next
// start's refund leaves every account, and the reservoir, with exactly what the round moved
// for good. The same paths, their statements answered, also stop between every two of their
// steps: each stop's next start leaves the accounts and the pools as the path's start or its
// end does.
#include <gtest/gtest.h>

#include "paid_once_fixture.h"

namespace hundredtest {
namespace {

const Path kPaths[] = {
    {"AStake", "`ChangeClubFund`(-20.0,", "`ChangeClubFund`(20.0,", false,
     [](HundredPaidOnceTest& t) {
       FakePlayer* player = t.Open();
       t.AdvanceTo(t.RoundAt(1, HundredPaidOnceTest::kBetting));
       t.Arm();
       t.Bet(player, 20, {{2, "20"}});
     },
     1000, 1000},
    // The aces pay the stake of 20 twice over, the reservoir the 20 won.
    {"APayout", "`ChangeClubFund`(40.0,", "`ChangeClubFund`(40.0,", true,
     [](HundredPaidOnceTest& t) {
       FakePlayer* player = t.Open();
       t.AdvanceTo(t.RoundAt(1, HundredPaidOnceTest::kBetting));
       ASSERT_EQ(0, t.Bet(player, 20, {{2, "20"}}).err());
       t.Arm();
       t.AdvanceTo(t.RoundAt(1, HundredPaidOnceTest::kResults));
     },
     1020, 980},
    // The payout meets the fate and the player stakes again in the next round, before the
    // stop: his stake is claimed beside what is still owed him, never instead of it.
    {"APayoutThenAStake", "`ChangeClubFund`(40.0,", "`ChangeClubFund`(40.0,", true,
     [](HundredPaidOnceTest& t) {
       FakePlayer* player = t.Open();
       t.AdvanceTo(t.RoundAt(1, HundredPaidOnceTest::kBetting));
       ASSERT_EQ(0, t.Bet(player, 20, {{2, "20"}}).err());
       t.Arm();
       t.AdvanceTo(t.RoundAt(2, HundredPaidOnceTest::kBetting));
       // Redis has carried out what it held, if it did: the stake's record is written.
       ASSERT_NO_FATAL_FAILURE(t.LateWritesLand());
       t.Bet(player, 50, {{2, "20"}, {3, "30"}});
     },
     1020, 980},
    // His whole fund is the cover of the round he banks.
    {"ABankersCover", "`ChangeClubFund`(-1000.0,", "`ChangeClubFund`(1000.0,", false,
     [](HundredPaidOnceTest& t) {
       FakePlayer* banker = t.Open();
       t.Send(banker, proto_hundred::ReqApplyUpDeal, proto_hundred::CProtoReqApplyUpDeal());
       t.Arm();
       t.AdvanceTo(t.RoundAt(2, HundredPaidOnceTest::kBetting));
     },
     1000, 1000},
    // He banks the second round with his 1000, and pays the 20 another player wins on the aces.
    {"ABankersReturn", "`ChangeClubFund`(980.0,", "`ChangeClubFund`(980.0,", true,
     [](HundredPaidOnceTest& t) {
       FakePlayer* banker = t.Open();
       t.Send(banker, proto_hundred::ReqApplyUpDeal, proto_hundred::CProtoReqApplyUpDeal());
       t.AdvanceTo(t.RoundAt(2, HundredPaidOnceTest::kBetting));
       FakePlayer* other = t.Other();
       ASSERT_EQ(0, t.Bet(other, 20, {{2, "20"}}).err());
       t.Arm();
       t.AdvanceTo(t.RoundAt(2, HundredPaidOnceTest::kResults));
     },
     980, 1000},
};

// Rounds in which the pools pay members in one statement (the jackpot's prizes, the reservoir's
// payment of a system banker's loss): whatever becomes of it, and each stop between it and the
// round's records, must leave every member either his stakes with the pools untouched, or the
// round's result.
const Path kPoolPayments[] = {
    {"JackpotPrizes", kPoolStatement, kPoolStatement, true,
     [](HundredPaidOnceTest& t) {
       t.StakeOnTwoFoursOfAKind();
       t.Arm();
       t.AdvanceTo(t.RoundAt(2, HundredPaidOnceTest::kResults));
     },
     950, 1000, [](HundredPaidOnceTest& t) { t.ExpectTwoFoursOfAKindPaid(); }},
    // The system banker loses 10: the aces win the player's 20, the other's 10 are lost; the
    // reservoir pays the difference.
    {"AReservoirPayment", kPoolStatement, kPoolStatement, true,
     [](HundredPaidOnceTest& t) { t.SystemBankerLoses10(); }, 1020, 990,
     [](HundredPaidOnceTest& t) { EXPECT_EQ(fund_type(990), t.Fund(kOther)); }},
    // Both in one round.
    {"JackpotPrizeAndAReservoirPayment", kPoolStatement, kPoolStatement, true,
     [](HundredPaidOnceTest& t) {
       t.DealFourTensAgainstTheSystemBanker();
       t.SystemBankerLoses10();
     },
     1020, 990,
     [](HundredPaidOnceTest& t) {
       EXPECT_EQ(fund_type(990), t.Fund(kOther));
       EXPECT_EQ(fund_type(1000) - 50, t.Pools().first);
     },
     50},
    // The system banker wins 30: 15 of it goes into the reservoir and 6 into the jackpot as the
    // round's records stop claiming it as stakes.
    {"ASystemBankersWin", kPoolStatement, kPoolStatement, true,
     [](HundredPaidOnceTest& t) { t.SystemBankerWins30(); }, 980, 1015,
     [](HundredPaidOnceTest& t) {
       EXPECT_EQ(fund_type(990), t.Fund(kOther));
       EXPECT_EQ(fund_type(1006), t.Pools().first);
     }},
};

TEST_P(HundredPaidOnceTest, MovesMoneyOnceWhateverBecomesOfItsStatement) {
  const Path& path = std::get<0>(GetParam());
  Play([&] { path.run(*this); },
       [&] {
         EXPECT_EQ(path.player_after + path.player_prize, money_->Fund(static_cast<int>(kPlayer)));
         EXPECT_EQ(path.reservoir_after, Pools().second);
         if (path.check != nullptr) path.check(*this);
       });
}

INSTANTIATE_TEST_SUITE_P(PathsAndFates, HundredPaidOnceTest,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::ValuesIn(roomtest::kFates)),
                         roomtest::PathAndFateName<Path>);
INSTANTIATE_TEST_SUITE_P(PathsStopped, HundredPaidOnceTest,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::Values(roomtest::Fate::kStopped)),
                         roomtest::PathAndFateName<Path>);
// The pools' statement answered late, or lost and found out at once, by the retry or by the
// next start; or every Redis write of the round carried out late.
INSTANTIATE_TEST_SUITE_P(
    PoolPaymentsAndFates, HundredPaidOnceTest,
    ::testing::Combine(::testing::ValuesIn(kPoolPayments),
                       ::testing::Values(roomtest::Fate::kLookedUp, roomtest::Fate::kStalled,
                                         roomtest::Fate::kRetried, roomtest::Fate::kCrash,
                                         roomtest::Fate::kLateRedis)),
    roomtest::PathAndFateName<Path>);

// The process stops while the pools' statement is on its way: the next start finds it not made
// (and it can no longer be), so every member's record gives his stakes back, a player banker's
// his cover, and the pools stay as they were. Nothing of the round is booked.
class PoolPaymentNeverMadeTest : public HundredPaidOnceTest {};

TEST_P(PoolPaymentNeverMadeTest, GivesEveryStakeBack) {
  const Path& path = std::get<0>(GetParam());
  Play([&] { path.run(*this); },
       [&] {
         ExpectNothingMoved();
         ExpectNothingBooked();
       });
}

INSTANTIATE_TEST_SUITE_P(PoolPayments, PoolPaymentNeverMadeTest,
                         ::testing::Combine(::testing::ValuesIn(kPoolPayments),
                                            ::testing::Values(roomtest::Fate::kInFlight)),
                         roomtest::PathAndFateName<Path>);
INSTANTIATE_TEST_SUITE_P(PoolPaymentsStopped, HundredPaidOnceTest,
                         ::testing::Combine(::testing::ValuesIn(kPoolPayments),
                                            ::testing::Values(roomtest::Fate::kStopped)),
                         roomtest::PathAndFateName<Path>);

// The process lives on with the pools' statement on its way: the database answers again, the
// money retry finds the statement not made, and the stakes go back while the room plays on.
// Nothing of the round is booked either.
class PoolPaymentFoundNotMadeTest : public HundredPaidOnceTest {};

TEST_P(PoolPaymentFoundNotMadeTest, GivesEveryStakeBackWhileTheRoomPlaysOn) {
  const Path& path = std::get<0>(GetParam());
  Play(
      [&] {
        path.run(*this);
        DatabaseAway(false);
        Retried();
      },
      [&] {
        ExpectNothingMoved();
        ExpectNothingBooked();
      });
}

INSTANTIATE_TEST_SUITE_P(PoolPayments, PoolPaymentFoundNotMadeTest,
                         ::testing::Combine(::testing::ValuesIn(kPoolPayments),
                                            ::testing::Values(roomtest::Fate::kInFlight)),
                         roomtest::PathAndFateName<Path>);

}  // namespace
}  // namespace hundredtest
