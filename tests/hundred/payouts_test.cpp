// The money arithmetic of a round: fees, jackpot prizes and shares, a system banker's
// profit split and the system gain by country.

#include <gtest/gtest.h>

#include "hundred/HundredPayouts.h"

namespace {

// Checks the money functions of a round on literal amounts, with no room or database behind them.
// The fees run as a table of FeeCase rows through one parameterized test, in which `banker` picks
// the function; the other tests call a function directly and compare its parts. Amounts are cut
// down, not rounded, to tenths, or to whole units where `gold` is set. Where a whole amount is
// divided, one party also takes what the cuts leave, so the parts still add up to it.
struct FeeCase {
  const char* name;
  bool banker;  // the player banker's fee, else a player's
  fund_type net;
  int rate;
  bool gold;
  fund_type fee;
};

class HundredFeeTest : public ::testing::TestWithParam<FeeCase> {};

TEST_P(HundredFeeTest, ChargesTheRoomsRateOnTheNetWin) {
  const FeeCase& c = GetParam();
  // The two roles have separate functions because their small fees differ: at 5 % on a gold net of
  // 15 the banker's 0.75 is cut to 0, while a player's 0.5 on a net of 10 is raised to 1.
  EXPECT_EQ(c.banker ? HundredBankerFee(c.net, c.rate, c.gold)
                     : HundredPlayerFee(c.net, c.rate, c.gold),
            c.fee);
}

// Each row is net times rate over 100, then the cut: 9.9 at 5 % is 0.495 and gives 0.4; a gold 210
// gives 10.5 and then 10. The minimum of 1 needs a win above 1, so nets of 1 and -20 sit on its
// free side. The names become test names and must stay unique, in letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, HundredFeeTest,
    ::testing::Values(FeeCase{"gold_half_raised_to_one", false, 10, 5, true, 1},
                      FeeCase{"gold_one_and_a_half_floored", false, 30, 5, true, 1},
                      FeeCase{"gold_net_of_one_is_free", false, 1, 5, true, 0},
                      FeeCase{"gold_large_net", false, 210, 5, true, 10},
                      FeeCase{"fund_half", false, 10, 5, false, 0.5},
                      FeeCase{"fund_cut_to_tenths", false, 9.9, 5, false, 0.4},
                      FeeCase{"fund_small_net_is_free", false, 1, 5, false, 0},
                      FeeCase{"a_loss_is_free", false, -20, 5, false, 0},
                      FeeCase{"gold_loss_is_free", false, -20, 5, true, 0},
                      FeeCase{"rate_zero_fund", false, 100, 0, false, 0},
                      // A banker pays at least 1 on a win above 1, whatever the rate.
                      FeeCase{"banker_rate_zero_net_five", true, 5, 0, false, 1},
                      FeeCase{"banker_rate_zero_net_one", true, 1, 0, false, 0},
                      FeeCase{"banker_loss", true, -20, 0, false, 0},
                      FeeCase{"banker_fund_rate_five", true, 15, 5, false, 0.7},
                      // Unlike a player's, a banker's small fee is not raised to 1.
                      FeeCase{"banker_small_fee_kept", true, 3, 5, false, 0.1},
                      FeeCase{"banker_gold_floored", true, 30, 5, true, 1},
                      FeeCase{"banker_gold_below_one_floored", true, 15, 5, true, 0}),
    [](const ::testing::TestParamInfo<FeeCase>& info) { return info.param.name; });

TEST(HundredFeeSplit, HalfGoesToTheLosersPoolCutToTenths) {
  // Half of 0.5 is 0.25, cut to 0.2 for the losers' pool; the booked part is the remainder, 0.3,
  // and not a second cut half, which would lose 0.1.
  const HundredFeeSplit split = SplitHundredFee(0.5);
  EXPECT_EQ(split.losers_pool, fund_type(0.2));
  EXPECT_EQ(split.booked, fund_type(0.3));
  const HundredFeeSplit even = SplitHundredFee(5);
  EXPECT_EQ(even.losers_pool, fund_type(2.5));
  EXPECT_EQ(even.booked, fund_type(2.5));
}

// Percentages for rankings 18, 19 and 20, in that order; a lower ranking wins no prize.
const HundredJackpotRates kRates{5, 7, 10};

TEST(HundredJackpot, EachStrongHandTakesItsPercentOfTheSamePool) {
  // Each percentage is taken of the full 1000, not of what earlier prizes leave: position 2 gets
  // 50 although position 1 has already taken 70. Position 3, with ranking 17, has no entry at all,
  // so position 4 follows at index 2.
  const auto prizes =
      HundredJackpotPrizes({{1, 19}, {2, 18}, {3, 17}, {4, 18}, {5, 20}}, 1000, kRates, false);
  ASSERT_EQ(prizes.size(), 4u);
  EXPECT_EQ(prizes[0].position, 1);
  EXPECT_EQ(prizes[0].amount, fund_type(70));
  EXPECT_EQ(prizes[1].position, 2);
  EXPECT_EQ(prizes[1].amount, fund_type(50));
  EXPECT_EQ(prizes[2].position, 4);
  EXPECT_EQ(prizes[2].amount, fund_type(50));
  EXPECT_EQ(prizes[3].ranking, 20);
  EXPECT_EQ(prizes[3].amount, fund_type(100));
}

TEST(HundredJackpot, PrizesAreCutToTheGridOfTheRoom) {
  // 5 % of 123.4 is 6.17, cut to 6.1 in tenths and to 6 in whole units.
  EXPECT_EQ(HundredJackpotPrizes({{2, 18}}, 123.4, kRates, false)[0].amount, fund_type(6.1));
  EXPECT_EQ(HundredJackpotPrizes({{2, 18}}, 123.4, kRates, true)[0].amount, fund_type(6));
}

TEST(HundredJackpot, ATotalAboveThePoolIsCutToIt) {
  // These rates come to 210 % of the pool, so the prizes cannot all be paid.
  const HundredJackpotRates greedy{60, 70, 80};
  const auto prizes = HundredJackpotPrizes({{1, 18}, {3, 19}, {5, 20}}, 100, greedy, false);
  // Prizes are granted in the order of the hands: 60 for the first, then the second's 70 is cut to
  // the 40 still there. Nothing remains for position 5, which is left out instead of being listed
  // with a zero.
  ASSERT_EQ(prizes.size(), 2u);
  EXPECT_EQ(prizes[0].amount, fund_type(60));
  EXPECT_EQ(prizes[1].amount, fund_type(40));
}

TEST(HundredJackpot, AnEmptyOrNegativePoolPaysNothing) {
  EXPECT_TRUE(HundredJackpotPrizes({{1, 20}}, 0, kRates, false).empty());
  EXPECT_TRUE(HundredJackpotPrizes({{1, 20}}, -50, kRates, false).empty());
}

TEST(HundredPrizeShares, SharesAddUpToThePrizeWithLeftoversToTheLargestStakes) {
  // 10 over stakes 10/10/10: 3.3 each, the 0.1 left to the lowest id among the largest.
  auto shares = ShareHundredPrize(10, {{7, 10}, {3, 10}, {9, 10}}, false);
  EXPECT_EQ(shares[3], fund_type(3.4));
  EXPECT_EQ(shares[7], fund_type(3.3));
  EXPECT_EQ(shares[9], fund_type(3.3));

  // Gold: 7 over stakes 50/30/20 gives 3, 2, 1 and the unit left to the stake of 50.
  shares = ShareHundredPrize(7, {{1, 20}, {2, 50}, {3, 30}}, true);
  EXPECT_EQ(shares[2], fund_type(4));
  EXPECT_EQ(shares[3], fund_type(2));
  EXPECT_EQ(shares[1], fund_type(1));
}

TEST(HundredPrizeShares, SharesOfManyUnevenStakesAlwaysAddUp) {
  std::map<int, fund_type> stakes;
  for (int mid = 1; mid <= 40; ++mid) stakes[mid] = fund_type(mid * 1.7);
  for (bool gold : {false, true}) {
    // The prize itself has to lie on the grid of its room, whole for gold and in tenths otherwise;
    // shares cut to that grid could not add up to it if it did not.
    const fund_type prize = gold ? fund_type(97) : fund_type(97.3);
    fund_type sum = 0;
    for (const auto& [mid, share] : ShareHundredPrize(prize, stakes, gold)) {
      // Zero is a valid share: in gold, id 1 holds 1 part in 820 of the stakes, about 0.12 of the
      // 97, which is cut to 0. A negative share would mean that more than the prize had been
      // handed out elsewhere.
      EXPECT_GE(share, fund_type(0));
      sum += share;
    }
    EXPECT_EQ(sum, prize) << "gold " << gold;
  }
}

TEST(HundredProfitSplit, SplitsIntoReservoirJackpotAgentsAndSystem) {
  // The percentages are for the reservoir, the jackpot and the agents, in that order; the system
  // has no rate of its own and gets the remainder, here 30 %.
  const HundredProfitRates rates{50, 10, 10};
  HundredProfitSplit split = SplitHundredProfit(10, rates);
  EXPECT_EQ(split.reservoir, fund_type(5));
  EXPECT_EQ(split.jackpot, fund_type(1));
  EXPECT_EQ(split.agents, fund_type(1));
  EXPECT_EQ(split.system, fund_type(3));

  split = SplitHundredProfit(60, rates);
  EXPECT_EQ(split.reservoir, fund_type(30));
  EXPECT_EQ(split.system, fund_type(18));

  // Fractional percentages: each part cut to tenths, the system keeps the rest.
  split = SplitHundredProfit(33.3, HundredProfitRates{90, 5, 2.5});
  // The cuts give 29.9 of 29.97, 1.6 of 1.665 and 0.8 of 0.8325, so the system keeps 1.0, more
  // than its nominal 2.5 %.
  EXPECT_EQ(split.reservoir + split.jackpot + split.agents + split.system, fund_type(33.3));
  EXPECT_EQ(split.reservoir, fund_type(29.9));
  EXPECT_EQ(split.agents, fund_type(0.8));

  // A loss is not split: a negative profit must not draw money out of the reservoir through this
  // function.
  EXPECT_EQ(SplitHundredProfit(-5, rates).reservoir, fund_type(0));
}

TEST(HundredGainByCountry, LosersShareByLossAndTheLargestTakesTheRemainder) {
  // Losses 20 (CN) and 10 (VN) of 30; a winner (US) takes nothing.
  auto shares = SplitHundredGainByCountry({{"CN", -20}, {"US", 15}, {"VN", -10}}, 10);
  // The winning country has no entry, not even a zero one.
  ASSERT_EQ(shares.size(), 2u);
  EXPECT_EQ(shares["VN"], fund_type(3.3));
  // Two thirds of 10 is cut to 6.6, and the 0.1 that both cuts leave makes it 6.7.
  EXPECT_EQ(shares["CN"], fund_type(6.7));

  // Equal losses: the first in text order is the largest loser.
  shares = SplitHundredGainByCountry({{"B", -5}, {"A", -5}}, 1);
  EXPECT_EQ(shares["A"], fund_type(0.5));
  EXPECT_EQ(shares["B"], fund_type(0.5));

  // The even split above leaves no remainder, so this one shows the tie: 0.3 over two equal losses
  // is 0.15 each, cut to 0.1, and the 0.1 left goes to the first in text order.
  shares = SplitHundredGainByCountry({{"", -5}, {"B", -5}}, 0.3);
  EXPECT_EQ(shares[""], fund_type(0.2));
  EXPECT_EQ(shares["B"], fund_type(0.1));
}

TEST(HundredGainByCountry, NoLosingCountryNeverDividesByZero) {
  // With no loser the sum of losses, the divisor of the shares, is zero; the whole gain of 4 then
  // stays together in one entry.
  auto shares = SplitHundredGainByCountry({{"US", 15}}, 4);
  ASSERT_EQ(shares.size(), 1u);
  EXPECT_EQ(shares[""], fund_type(4));
  // A gain of zero gives no entries even where a country has lost.
  EXPECT_TRUE(SplitHundredGainByCountry({{"US", -15}}, 0).empty());
}

}  // namespace
