// The settlement arithmetic on hand-built bet books: winnings at the booked odds, fees and
// their split, the banker's result against each bettor, and the balance of a round.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lottery/LotterySettle.h"

namespace lotterytest {
namespace {

// Odds are in tenths: a bet of 10 at 15 wins 15.0, paid on top of the returned stake. Windows
// count from 0.
struct Stake {
  int window, type, mid;
  double bet;
  int odds;
};

Pots Book(const std::vector<Stake>& stakes) {
  Pots pots;
  for (const Stake& s : stakes) pots.Book(s.window, s.type, s.mid, s.bet, s.odds);
  return pots;
}

TEST(LotterySettleTest, BettorsFeesAndTheBankersResult) {
  struct Case {
    const char* what;
    std::vector<Stake> stakes;
    int final_type;
    // Of bettor 1: win, net, fee, fee to the banker, to the bettor, return, banker's result.
    double win, net, fee, to_banker, to_bettor, returned, banker_result;
  } cases[] = {
      {"winner and loser elsewhere", {{0, 2, 1, 10, 15}, {0, 5, 1, 10, 40}}, 2,
       15.0, 5.0, 0.2, 0.1, 0.1, 24.8, -5.0},
      {"loser", {{0, 3, 1, 10, 30}}, 2, 0, -10.0, 0, 0.2, 0.3, 0, 9.5},
      {"fee 0.3", {{0, 2, 1, 6, 10}}, 2, 6.0, 6.0, 0.3, 0.1, 0.2, 11.7, -6.0},
      {"fee 0.1: nothing for the banker", {{0, 2, 1, 2, 10}}, 2, 2.0, 2.0, 0.1, 0.0, 0.1, 3.9,
       -2.0},
      {"1.5 at 23 wins 3.4", {{0, 4, 1, 1.5, 23}}, 4, 3.4, 3.4, 0.1, 0.0, 0.1, 4.8, -3.4},
      {"net 0: no fee", {{0, 2, 1, 10, 10}, {1, 6, 1, 10, 50}}, 2, 10.0, 0, 0, 0, 0, 20.0, 0},
      {"royal flush never wins", {{2, 10, 1, 10, 999}}, 9, 0, -10.0, 0, 0.2, 0.3, 0, 9.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pots pots = Book(c.stakes);
    RoundSettlement s = SettleRound(pots, c.final_type, 5);
    ASSERT_EQ(1u, s.bettors.size());
    const BettorSettlement& b = s.bettors[0];
    // Both sides are compared as fund_type, so the doubles in the table don't bring binary
    // fractions into the comparison.
    EXPECT_EQ(fund_type(c.win), b.win);
    EXPECT_EQ(fund_type(c.net), b.net);
    EXPECT_EQ(fund_type(c.fee), b.fee);
    EXPECT_EQ(fund_type(c.to_banker), b.fee_to_banker);
    EXPECT_EQ(fund_type(c.to_bettor), b.fee_to_bettor);
    EXPECT_EQ(fund_type(c.returned), b.returned);
    EXPECT_EQ(fund_type(c.banker_result), b.banker_result);
    // With a single bettor, the banker's total must equal his result against that bettor.
    EXPECT_EQ(fund_type(c.banker_result), s.banker_final);
    EXPECT_EQ(fund_type(0), s.Imbalance());
  }
}

TEST(LotterySettleTest, TheBankersTotalsOverSeveralBettorsAndWindows) {
  // Type 2 wins in both windows. Bettor 2's 7.7 at 13 makes 10.01, cut to 10.0, which exactly
  // offsets the 10 he lost on type 3.
  Pots pots = Book({{0, 2, 1, 10, 15}, {0, 5, 1, 10, 40}, {0, 3, 2, 10, 30},
                    {1, 2, 2, 7.7, 13}, {1, 2, 3, 100, 13}});
  RoundSettlement s = SettleRound(pots, 2, 5);
  // Payout 15.0 + 10.0 + 130.0, takings 20.
  EXPECT_EQ(fund_type(-135.0), s.banker_gross);
  // The set holds each type once, although type 2 was bet on in both windows.
  EXPECT_EQ((std::set<int>{2, 3, 5}), s.bet_pos);
  // Per type, the banker's figure holds only that type's payout; the 20 taken from types 3 and 5
  // is not offset here.
  EXPECT_EQ(fund_type(-155.0), s.banker_per_type.at(2));
  // Settling also writes the winnings back into the booked pots, which is why pots is read again
  // after SettleRound; a losing entry stays at 0.
  EXPECT_EQ(fund_type(15.0), pots.GetPots()[0].at(2).at(1).win_score);
  EXPECT_EQ(fund_type(0), pots.GetPots()[0].at(5).at(1).win_score);
  ASSERT_EQ(3u, s.bettors.size());
  fund_type results;
  for (const BettorSettlement& b : s.bettors) results += b.banker_result;
  EXPECT_EQ(s.banker_final, results);
  EXPECT_EQ(fund_type(0), s.Imbalance());
}

// Larger amounts come first. Mids 4 and 5 tie at 15.0, so the lower mid leads, and a winner of 0
// stays in the list, last.
TEST(LotterySettleTest, TopWinnersByAmountThenMid) {
  std::vector<TopWinner> winners = {{7, "a", 9.5}, {5, "b", 15.0}, {9, "c", 100.0},
                                    {4, "d", 15.0}, {1, "e", 0}};
  SortTopWinners(winners);
  std::vector<int> order;
  for (const TopWinner& w : winners) order.push_back(w.mid);
  EXPECT_EQ((std::vector<int>{9, 4, 5, 7, 1}), order);
}

TEST(LotterySettleTest, PotsRowsAndOddsTexts) {
  Pots pots = Book({{0, 2, 1, 10, 15}, {0, 2, 3, 5, 15}, {1, 6, 1, 15.5, 25}});
  std::map<int, PotInfo> rows;
  pots.GetRows(0, rows, 0);
  ASSERT_EQ(1u, rows.size());
  // The row adds up both bettors' stakes on type 2: 10 + 5 = 15.
  EXPECT_EQ(fund_type(15), rows.at(2).bet_score);
  // The map still holds the row of window 0 here, so the empty result also shows that GetRows
  // discards earlier contents. Bettor 3 staked only in window 0.
  pots.GetRows(1, rows, 3);
  EXPECT_TRUE(rows.empty());
  // A window nobody bet in yields no rows.
  pots.GetRows(5, rows, 0);
  EXPECT_TRUE(rows.empty());
  // 15.5 at 25 makes 38.75, cut to 38.7.
  EXPECT_EQ(fund_type(38.7), pots.TypePay(6));
  EXPECT_EQ("2.5", GetOddsString(25, 10));
  EXPECT_EQ("0.8", GetOddsString(8, 10));
  // Whole odds keep their decimal: 100 over 10 reads 10.0, not 10.
  EXPECT_EQ("10.0", GetOddsString(100, 10));
}

}  // namespace
}  // namespace lotterytest
