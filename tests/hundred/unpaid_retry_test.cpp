// What the hundred-player room owes a member and could not pay at once (a store refused the
// credit or its record, Redis answered the round's records late) is paid by the money retry as
// soon as the stores take it, while the process lives on: after the member left and the room
// closed, or opened again for a new session, as well as while it plays. Each path ends with the
// retry's rounds; its statement there meets every fate, and the paths stop at each of their
// steps from the moment a next start would leave every account as opened: the retry pays once,
// whichever of it, the room and the start-up refund comes first.
#include <gtest/gtest.h>

#include "paid_once_fixture.h"
#include "src/money/MoneyChanges.h"

namespace hundredtest {
namespace {

using T = HundredPaidOnceTest;

// The player stakes 20 on the aces, which win it back twice, and the other 20 on a nine-high,
// which loses it: the system banker neither wins nor loses. `fault` and `healed` bracket the
// round's settlement; the player leaves and an administrator closes the room.
void PayoutThenTheRoomCloses(T& t, void (*fault)(T&), void (*healed)(T&)) {
  FakePlayer* player = t.Open();
  FakePlayer* other = t.Other();
  t.AdvanceTo(t.RoundAt(1, T::kBetting));
  t.StopsFromHere();
  ASSERT_EQ(0, t.Bet(player, 20, {{2, "20"}}).err());
  ASSERT_EQ(0, t.Bet(other, 20, {{3, "20"}}).err());
  fault(t);
  t.AdvanceTo(t.RoundAt(1, 30));  // settled, and the round cleaned up
  healed(t);
  t.LeaveRoom(player);
  t.Dismiss();
}

void DatabaseAway(T& t) { t.DatabaseAway(true); }
void DatabaseBack(T& t) { t.DatabaseAway(false); }
void RedisRefuses(T& t) { t.RedisRefusesWrites(true); }
void RedisTakesWrites(T& t) { t.RedisRefusesWrites(false); }

void OtherLost20(T& t) { EXPECT_EQ(fund_type(980), t.Fund(kOther)); }

// Credits the retry makes out of a member's fund record.
const Path kRetriedCredits[] = {
    {"APayoutWhileTheDatabaseIsAway", "`ChangeClubFund`(40.0,", "`ChangeClubFund`(40.0,", true,
     [](T& t) {
       ASSERT_NO_FATAL_FAILURE(PayoutThenTheRoomCloses(t, DatabaseAway, DatabaseBack));
       t.FateFromHere();
       t.Retried();
     },
     1020, 1000, OtherLost20},
    {"APayoutWhileRedisRefusesWrites", "`ChangeClubFund`(40.0,", "`ChangeClubFund`(40.0,", true,
     [](T& t) {
       ASSERT_NO_FATAL_FAILURE(PayoutThenTheRoomCloses(t, RedisRefuses, RedisTakesWrites));
       t.FateFromHere();
       t.Retried();
     },
     1020, 1000, OtherLost20},
    // The room is given to a new session before the retry runs: that session's table owes him
    // nothing, and its settlement pays him nothing.
    {"APayoutOwedWhenTheRoomOpensAgain", "`ChangeClubFund`(40.0,", "`ChangeClubFund`(40.0,", true,
     [](T& t) {
       ASSERT_NO_FATAL_FAILURE(PayoutThenTheRoomCloses(t, RedisRefuses, RedisTakesWrites));
       t.OpenAgain();
       t.AdvanceTo(t.RoundAt(1, T::kResults));
       t.FateFromHere();
       t.Retried();
     },
     1020, 1000, OtherLost20},
    // An administrator closes the room while it takes stakes, and Redis refuses the write that
    // names the stake's refund.
    {"AStakeTheDismissalCouldNotGiveBack", "`ChangeClubFund`(20.0,", "`ChangeClubFund`(20.0,", true,
     [](T& t) {
       FakePlayer* player = t.Open();
       t.AdvanceTo(t.RoundAt(1, T::kBetting));
       t.StopsFromHere();
       ASSERT_EQ(0, t.Bet(player, 20, {{2, "20"}}).err());
       t.RedisRefusesWrites(true);
       t.Dismiss();
       t.RedisRefusesWrites(false);
       t.FateFromHere();
       t.Retried();
     },
     1000, 1000},
};

// Rounds whose records Redis answered late: whether they name the pools' payment is found out
// once it answers again, and the payment is made then, by the retry.
const Path kRetriedPoolPayments[] = {
    {"JackpotPrizesWhileRedisAnswersLate", kPoolStatement, kPoolStatement, true,
     [](T& t) {
       t.StakeOnTwoFoursOfAKind();
       t.RedisAnswersLate();
       t.AdvanceTo(t.RoundAt(2, T::kResults));
       t.RedisAnswersAgain();
       t.StopsFromHere();
       t.FateFromHere();
       t.Retried();
     },
     950, 1000, [](T& t) { t.ExpectTwoFoursOfAKindPaid(); }},
    {"JackpotPrizeAndAReservoirPaymentWhileRedisAnswersLate", kPoolStatement, kPoolStatement, true,
     [](T& t) {
       t.DealFourTensAgainstTheSystemBanker();
       t.StakeAgainstTheSystemBanker();
       t.RedisAnswersLate();
       t.AdvanceTo(t.RoundAt(1, T::kResults));
       t.RedisAnswersAgain();
       t.StopsFromHere();
       t.FateFromHere();
       t.Retried();
     },
     1070, 990,
     [](T& t) {
       EXPECT_EQ(fund_type(990), t.Fund(kOther));
       EXPECT_EQ(fund_type(950), t.Pools().first);
     }},
};

// What the path leaves, read straight from the stores.
void ExpectLeft(T& t, const Path& path) {
  EXPECT_EQ(path.player_after, t.Fund(kPlayer));
  EXPECT_EQ(path.reservoir_after, t.Pools().second);
  if (path.check != nullptr) path.check(t);
}

class UnpaidRetryTest : public T {};

// With its statement answered (its answer lost and looked up at once), the retry has paid
// everything before any restart: no record claims anything, and the next start pays nothing.
TEST_P(UnpaidRetryTest, PaysWithoutARestart) {
  const Path& path = std::get<0>(GetParam());
  ASSERT_NO_FATAL_FAILURE(path.run(*this));
  ExpectLeft(*this, path);
  EXPECT_EQ(0, Records()) << "no fund record is left claimed";
  EXPECT_EQ(0u, MoneyChanges::Count()) << "nothing is left to the retry";
  EXPECT_EQ(0, money_->Restart()) << "the next start has nothing to pay";
  ExpectLeft(*this, path);
}

INSTANTIATE_TEST_SUITE_P(CreditsLive, UnpaidRetryTest,
                         ::testing::Combine(::testing::ValuesIn(kRetriedCredits),
                                            ::testing::Values(roomtest::Fate::kLookedUp)),
                         roomtest::PathAndFateName<Path>);
INSTANTIATE_TEST_SUITE_P(PoolPaymentsLive, UnpaidRetryTest,
                         ::testing::Combine(::testing::ValuesIn(kRetriedPoolPayments),
                                            ::testing::Values(roomtest::Fate::kLookedUp)),
                         roomtest::PathAndFateName<Path>);

class RetriedOnceTest : public T {};

TEST_P(RetriedOnceTest, MovesMoneyOnceWhateverBecomesOfTheRetrysStatement) {
  const Path& path = std::get<0>(GetParam());
  Play([&] { path.run(*this); }, [&] { ExpectLeft(*this, path); });
}

INSTANTIATE_TEST_SUITE_P(CreditsAndFates, RetriedOnceTest,
                         ::testing::Combine(::testing::ValuesIn(kRetriedCredits),
                                            ::testing::ValuesIn(roomtest::kFates)),
                         roomtest::PathAndFateName<Path>);
INSTANTIATE_TEST_SUITE_P(CreditsStopped, RetriedOnceTest,
                         ::testing::Combine(::testing::ValuesIn(kRetriedCredits),
                                            ::testing::Values(roomtest::Fate::kStopped)),
                         roomtest::PathAndFateName<Path>);
// The pools' statement has no completion: found not made, every stake goes back.
INSTANTIATE_TEST_SUITE_P(
    PoolPaymentsAndFates, RetriedOnceTest,
    ::testing::Combine(::testing::ValuesIn(kRetriedPoolPayments),
                       ::testing::Values(roomtest::Fate::kLookedUp, roomtest::Fate::kStalled,
                                         roomtest::Fate::kRetried, roomtest::Fate::kCrash,
                                         roomtest::Fate::kLateRedis)),
    roomtest::PathAndFateName<Path>);
INSTANTIATE_TEST_SUITE_P(PoolPaymentsStopped, RetriedOnceTest,
                         ::testing::Combine(::testing::ValuesIn(kRetriedPoolPayments),
                                            ::testing::Values(roomtest::Fate::kStopped)),
                         roomtest::PathAndFateName<Path>);

// The process stops while the retry's pools' statement is on its way: the next start finds it
// not made, and every stake and the banker's cover go back. Nothing of the round is booked.
class RetriedPoolPaymentNeverMadeTest : public T {};

TEST_P(RetriedPoolPaymentNeverMadeTest, GivesEveryStakeBack) {
  const Path& path = std::get<0>(GetParam());
  Play([&] { path.run(*this); },
       [&] {
         ExpectNothingMoved();
         ExpectNothingBooked();
       });
}

INSTANTIATE_TEST_SUITE_P(PoolPayments, RetriedPoolPaymentNeverMadeTest,
                         ::testing::Combine(::testing::ValuesIn(kRetriedPoolPayments),
                                            ::testing::Values(roomtest::Fate::kInFlight)),
                         roomtest::PathAndFateName<Path>);

}  // namespace
}  // namespace hundredtest
