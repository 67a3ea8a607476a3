// The money arithmetic of settlement: a pot's shares and the service fee.

#include "src/PotShares.h"

#include <gtest/gtest.h>

namespace {

// Gold is shared in whole units and fund money in tenths. Fund 100 among seats 1, 4 and 7 gives
// 33.3 each and leaves 0.1, which goes to seat 4, the first winner after dealer 1.
TEST(SplitPotTest, RemaindersGoUnitByUnitFromTheSeatAfterTheDealer) {
  struct Case {
    double amount;
    std::vector<int> seats;
    // Need not be a winner: after dealer 9 the order wraps round, so seat 1 takes the odd unit of
    // gold 100.
    int dealer;
    bool gold;
    std::map<int, double> shares;
    const char* why;
  };
  const Case cases[] = {
      {5, {2, 6}, 1, true, {{2, 3}, {6, 2}}, "gold 5 two ways"},
      {5, {2, 6}, 4, true, {{2, 2}, {6, 3}}, "seat 6 comes first after dealer 4"},
      {5, {2, 6}, 6, true, {{2, 3}, {6, 2}}, "the dealer himself comes last"},
      {0.5, {3, 1}, 1, false, {{1, 0.2}, {3, 0.3}}, "fund 0.5 two ways"},
      {100, {1, 4, 7}, 9, true, {{1, 34}, {4, 33}, {7, 33}}, "gold 100 three ways"},
      {100, {1, 4, 7}, 1, false, {{1, 33.3}, {4, 33.4}, {7, 33.3}}, "fund 100 three ways"},
      {7, {4}, 4, true, {{4, 7}}, "a lone winner takes all"},
      {0.1, {1, 2, 3}, 0, false, {{1, 0.1}, {2, 0}, {3, 0}}, "less than a unit each"},
  };
  for (const Case& c : cases) {
    const std::map<int, score_value_type> shares = SplitPot(c.amount, c.seats, c.dealer, c.gold);
    // Equal sizes, with each expected seat found below, rule out extra seats; a winner whose share
    // is 0 still has an entry.
    ASSERT_EQ(c.shares.size(), shares.size()) << c.why;
    for (const auto& [seat, share] : c.shares) {
      EXPECT_EQ(score_value_type(share), shares.at(seat)) << c.why << " seat " << seat;
    }
  }
  EXPECT_TRUE(SplitPot(10, {}, 1, false).empty());
}

TEST(ServiceFeeTest, RateMinimumAndRounding) {
  struct Case {
    // The net result of the hand, stake already taken off, so it can be zero or negative.
    double win;
    // In percent: 5 on a gold win of 139 is 6.95, charged as 6.
    int rate;
    bool gold;
    double fee;
    const char* why;
  };
  const Case cases[] = {
      {10, 5, true, 1, "gold: 0.5 rises to the one-unit minimum"},
      {1, 5, true, 0, "gold: no minimum on a net of 1"},
      {3, 0, true, 1, "gold: the minimum even at 0 %"},
      {100, 5, true, 5, "gold: 5 % of 100"},
      {139, 5, true, 6, "gold: 6.95 floored to whole units"},
      {7.3, 5, false, 0.3, "fund: 0.365 truncated to a tenth"},
      {3, 5, false, 0.1, "fund: 0.15 truncated"},
      {1, 5, false, 0, "fund: 0.05 is no fee"},
      {0, 5, true, 0, "won back exactly the stake"},
      {-20, 5, false, 0, "a net loss pays nothing"},
      {-20, 5, true, 0, "nor in gold"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(score_value_type(c.fee), ServiceFee(c.win, c.rate, c.gold)) << c.why;
  }
}

// Half the fee is cut down to a tenth: 0.3 gives 0.15, so 0.1, and 0.1 gives 0.05, so nothing.
TEST(ServiceFeeTest, LosersBearHalfTruncated) {
  EXPECT_EQ(fund_type(0.1), LosersPartOfFee(0.3));
  EXPECT_EQ(fund_type(0.2), LosersPartOfFee(0.5));
  EXPECT_EQ(fund_type(0), LosersPartOfFee(0.1));
}

}  // namespace
