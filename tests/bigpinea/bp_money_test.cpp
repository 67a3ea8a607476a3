// The money of a finished hand: pairs scored from both sides, capped losses shared exactly,
// and the fantasy level a finished hand earns.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "bigpinea/BigPineaMoney.h"
#include "cards/bp_test_util.h"

using bigpinea::Claim;
using bptest::Finished;

namespace {

// Amounts as texts with one decimal, seat by seat, for readable failures.
std::map<int, std::string> Texts(const std::map<int, fund_type>& amounts) {
  // Every seat in the input gets an entry, so comparing two maps also catches a missing or surplus
  // seat.
  std::map<int, std::string> out;
  for (const auto& [seat, amount] : amounts) out[seat] = amount.str(1);
  return out;
}

// Each row is worth 1 point and a scoop adds 3. X takes two rows of Z and loses one, for 1, and
// scoops the fouled Y for 6, which makes 7. Z gets -1 + 6 = 5, Y loses 6 twice, and the three bets
// sum to zero.
TEST(BigPineaMoneyTest, EveryPairIsScoredFromBothSidesWithScoops) {
  // X beats Z on the middle and back rows and loses the front; Y fouled (aces in front over a
  // high-card middle). No row carries a royalty.
  HandStrengthBp x = Finished("2c 3d 5h", "9h 9d 4c 6s 7s", "Kh Kd 8c Jc Qs");
  HandStrengthBp y = Finished("Ah As 4h", "Th Js 2s 3h 7d", "9c 8s 6d 4s Tc");
  HandStrengthBp z = Finished("4d 2d 6h", "8h 8d 3c 5s Ts", "Qh Qd 7c Jd 3s");
  // The expected scoops rest on Y being fouled, so the test stops here if the hand is not judged
  // so.
  ASSERT_TRUE(y.IsSelfExplode());
  DataOfBigPinea dx, dy, dz;
  for (DataOfBigPinea* d : {&dx, &dy, &dz}) d->clear(1);
  bigpinea::ScorePairs({{1, {&x, &dx}}, {2, {&y, &dy}}, {3, {&z, &dz}}}, fund_type(1));

  EXPECT_EQ("7.0", dx.bet.str(1));
  EXPECT_EQ("-12.0", dy.bet.str(1));
  EXPECT_EQ("5.0", dz.bet.str(1));
  EXPECT_EQ("7.0", dx.actual_bet.str(1));
  // Keyed by the opponent's seat, 1 for a scoop won and -1 for one lost. X and Z split their rows,
  // so neither appears in the other's map.
  EXPECT_EQ((std::map<int, int>{{2, 1}}), dx.set_all_win);
  EXPECT_EQ((std::map<int, int>{{1, -1}, {3, -1}}), dy.set_all_win);
  // X against Z row by row, and Z against X with every sign flipped.
  EXPECT_EQ(-1, dx.seat_road_win_lose[3][1].GetValue());
  EXPECT_EQ(1, dx.seat_road_win_lose[3][3].GetValue());
  EXPECT_EQ(1, dz.seat_road_win_lose[1][1].GetValue());
  EXPECT_EQ(-1, dz.seat_road_win_lose[1][3].GetValue());
}

// X nets one point from Z (two rows won, one lost), so a base score of 2.5 gives 2.5 and -2.5.
TEST(BigPineaMoneyTest, BaseScoreMultipliesThePointsAndLeftOutSeatsScoreNothing) {
  HandStrengthBp x = Finished("2c 3d 5h", "9h 9d 4c 6s 7s", "Kh Kd 8c Jc Qs");
  HandStrengthBp z = Finished("4d 2d 6h", "8h 8d 3c 5s Ts", "Qh Qd 7c Jd 3s");
  DataOfBigPinea dx, dz, dw;
  for (DataOfBigPinea* d : {&dx, &dz, &dw}) d->clear(1);
  // Seat 2 has no finished hand: nobody is compared with it.
  bigpinea::ScorePairs({{1, {&x, &dx}}, {2, {nullptr, &dw}}, {3, {&z, &dz}}}, fund_type(2.5));
  EXPECT_EQ("2.5", dx.bet.str(1));
  EXPECT_EQ("-2.5", dz.bet.str(1));
  EXPECT_TRUE(dw.seat_road_win_lose.empty());
  // Looked up with count, because operator[] would insert the very entry whose absence is checked.
  EXPECT_EQ(0u, dx.seat_road_win_lose.count(2));
}

// Losers pay their loss or their chips, whichever is less, into a pool. Each winner's share is
// pool * own bet / sum of winning bets, cut down to the unit, and the remainder goes to one
// winner. With 10 paid on bets of 20 and 10, the shares 6.66 and 3.33 become 6.6 and 3.3, and the
// last 0.1 makes the first 6.7.
TEST(BigPineaMoneyTest, CappedLossesAreSharedExactly) {
  struct Case {
    // By seat: the bet won or lost, then the chips the seat holds, which cap what it can lose.
    std::map<int, Claim> claims;
    // The unit shares are cut to: 1 when true, a tenth when false.
    bool whole_units;
    std::map<int, std::string> expected;
    const char* why;
  } cases[] = {
      {{{1, {7, 100}}, {2, {-12, 100}}, {3, {5, 100}}},
       false,
       {{1, "7.0"}, {2, "-12.0"}, {3, "5.0"}},
       "nobody capped: every seat gets its bet"},
      {{{1, {30, 100}}, {2, {-30, 10}}},
       false,
       {{1, "10.0"}, {2, "-10.0"}},
       "a loser with 10 owing 30 pays 10, all of it to the one winner"},
      {{{1, {20, 100}}, {2, {10, 100}}, {3, {-30, 10}}},
       false,
       {{1, "6.7"}, {2, "3.3"}, {3, "-10.0"}},
       "6.6 and 3.3 leave a tenth, which goes to the larger winner"},
      {{{1, {20, 100}}, {2, {10, 100}}, {3, {-30, 10}}},
       true,
       {{1, "7.0"}, {2, "3.0"}, {3, "-10.0"}},
       "gold rooms share whole units: 6 and 3, the unit left to the larger winner"},
      {{{1, {18, 100}}, {2, {-26, 20}}, {3, {8, 200}}},
       false,
       {{1, "13.9"}, {2, "-20.0"}, {3, "6.1"}},
       "13.8 and 6.1 of the 20 paid, the leftover tenth to the larger winner"},
      {{{1, {30, 100}}, {2, {-20, 5}}, {3, {-10, 100}}},
       false,
       {{1, "15.0"}, {2, "-5.0"}, {3, "-10.0"}},
       "one loser capped, the other pays in full"},
      {{{1, {10, 100}}, {2, {10, 100}}, {3, {-20, 0.5}}},
       false,
       {{1, "0.3"}, {2, "0.2"}, {3, "-0.5"}},
       "equal winners: the leftover tenth to the lower seat"},
      {{{1, {10, 100}}, {2, {-10, 0}}},
       false,
       {{1, "0.0"}, {2, "0.0"}},
       "a loser without chips pays nothing"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, Texts(bigpinea::SettleClaims(c.claims, c.whole_units))) << c.why;
  }
}

// The current level decides which rule applies: from 0 a strong front enters, while from a higher
// level only a stronger hand stays. The same queens in front therefore give 1 from level 0 and 0
// from level 3.
TEST(BigPineaMoneyTest, FantasyLevels) {
  struct Case {
    int level;
    // Built from the front, middle and back rows, in that order.
    HandStrengthBp hand;
    // The level earned for the next hand, 0 for none.
    int next;
    const char* why;
  } cases[] = {
      {0, Finished("Qh Qd 2c", "9h 9d 4c 4s 7s", "Kh Kd Kc Jc Qs"), 1, "queens in front enter"},
      {0, Finished("Ah Ad 2c", "9h 9d 4c 4s 7s", "Kh Kd Kc Jc Qs"), 3, "aces in front"},
      {0, Finished("Qh Qd 2c", "9h 8d 4c 3s 7s", "Kh Kd Kc Jc Qs"), 0,
       "a foul gives nothing, even with queens in front"},
      {2, Finished("5h 5d 5c", "9h 8d 7c 6s Ts", "Ah Jh 6h 4h 2h"), 4, "trips in front stay"},
      {1, Finished("2h 3d 4c", "9h 8d 7c 6s Ts", "Ks Kd Kc Kh 2s"), 4, "quads at the back stay"},
      {3, Finished("Qh Qd 2c", "9h 9d 4c 4s 7s", "Kh Kd Kc Jc Qs"), 0,
       "queens again are not enough to stay"},
      {2, Finished("5h 5d 5c", "9h 8d 4c 3s 7s", "Kh Kd Kc Jc Qs"), 0, "a fouled stay is lost"},
  };
  for (Case& c : cases) EXPECT_EQ(c.next, bigpinea::NextFantasyLevel(c.level, c.hand)) << c.why;
}

}  // namespace
