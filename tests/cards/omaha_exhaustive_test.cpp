// Random-deal checks of the Omaha evaluator and its integer key against a plain search
// over every two hole cards with every three board cards.
#include <gtest/gtest.h>

#include "card_test_util.h"
#include "dezhou/DeZhou_Compare.h"
#include "dezhou/OmahaCompare.h"
#include "poker/EvaluatorFactory.h"

using cardtest::CardsOf;
using cardtest::Dealer;
using cardtest::Names;

namespace {

HandStrengthDZ EvaluateFive(Cards five) {
  HsBasePtr hs = HsFactory::Create(23);
  GameLogicFactory::GetLogic(23)->getStrength(&five, hs);
  return *std::static_pointer_cast<HandStrengthDZ>(hs);
}

HsBasePtr EvaluateOmaha(const Cards& hole, const Cards& board) {
  HsBasePtr hs = HsFactory::Create(24);
  GameLogicFactory::GetLogic(24)->getStrength(&hole, &board, hs);
  return hs;
}

// Calls `visit(i, j, a, b, c)` for every hole pair i < j and board triple a < b < c.
template <typename Visit>
void ForEachTwoPlusThree(int hole_count, int board_count, Visit visit) {
  for (int i = 0; i < hole_count; ++i)
    for (int j = i + 1; j < hole_count; ++j)
      for (int a = 0; a < board_count; ++a)
        for (int b = a + 1; b < board_count; ++b)
          for (int c = b + 1; c < board_count; ++c) visit(i, j, a, b, c);
}

HandStrengthDZ BruteForce(const Cards& hole, const Cards& board) {
  HandStrengthDZ best;
  ForEachTwoPlusThree(
      static_cast<int>(hole.size()), static_cast<int>(board.size()),
      [&](int i, int j, int a, int b, int c) {
        const HandStrengthDZ hand = EvaluateFive({hole[i], hole[j], board[a], board[b], board[c]});
        if (hand > best) best = hand;
      });
  return best;
}

uint32_t BruteForceKey(const uint8_t* hole, const uint8_t* board, int board_count) {
  uint32_t best = 0;
  ForEachTwoPlusThree(4, board_count, [&](int i, int j, int a, int b, int c) {
    const uint8_t five[5] = {hole[i], hole[j], board[a], board[b], board[c]};
    best = std::max(best, HoldemKey(five, 5));
  });
  return best;
}

// The evaluator finds the best legal hand, reports five cards that obey the rule and make
// it, and its key orders two players on one board as Compare does.
TEST(OmahaExhaustiveTest, DealsAgreeWithTheTwoPlusThreeSearch) {
  Dealer dealer(24);
  for (int board_count = 3; board_count <= 5; ++board_count) {
    for (int deal = 0; deal < 15000; ++deal) {
      const uint8_t* cards = dealer.Deal(8 + board_count);
      const Cards board = CardsOf(cards, board_count);
      const Cards hole = CardsOf(cards + board_count, 4);
      const Cards other_hole = CardsOf(cards + board_count + 4, 4);
      const std::string deal_text = Names(hole) + " / " + Names(board);

      const HsBasePtr hs = EvaluateOmaha(hole, board);
      const HandStrengthDZ best = BruteForce(hole, board);
      ASSERT_EQ(best.getRanking(), hs->getRanking()) << deal_text;
      ASSERT_TRUE(hs->CheckTowAndThree(&hs->GetRank())) << deal_text;
      ASSERT_EQ(0, EvaluateFive(hs->GetRank()).Compare(best)) << deal_text;

      const HsBasePtr other = EvaluateOmaha(other_hole, board);
      const uint32_t key = GameLogicFactory::GetLogic(24)->StrengthKey(&hole, &board);
      const uint32_t other_key = GameLogicFactory::GetLogic(24)->StrengthKey(&other_hole, &board);
      ASSERT_EQ(hs->getRanking(), KeyRanking(key)) << deal_text;
      ASSERT_EQ(hs->Compare(*other), (key > other_key) - (key < other_key))
          << deal_text << " against " << Names(other_hole);
    }
  }
}

// Millions of deals: the table-driven key equals the best five-card key over all sixty
// (or fewer) two-plus-three hands.
TEST(OmahaExhaustiveTest, KeyEqualsTheBestTwoPlusThreeKey) {
  Dealer dealer(2409);
  for (int deal = 0; deal < 1200000; ++deal) {
    const int board_count = 3 + deal % 3;
    const uint8_t* cards = dealer.Deal(4 + board_count);
    ASSERT_EQ(BruteForceKey(cards, cards + 4, board_count),
              OmahaKey(cards, 4, cards + 4, board_count))
        << Names(CardsOf(cards, 4)) << " / " << Names(CardsOf(cards + 4, board_count));
  }
}

TEST(OmahaKeyTest, StrengthKeyChecksItsCards) {
  const GameLogicBase* logic = GameLogicFactory::GetLogic(24);
  const Cards hole = cardtest::Hand("Ah Kh 2c 3d"), board = cardtest::Hand("Qh Jh Th 9s 8s");
  EXPECT_EQ(HandStrengthBase::RoyalFlush, KeyRanking(logic->StrengthKey(&hole, &board)));
  const Cards two_board = cardtest::Hand("Qh Jh"), six_board = cardtest::Hand("Qh Jh Th 9s 8s 7s");
  const Cards repeated = cardtest::Hand("Qh Jh Ah");
  EXPECT_EQ(0u, logic->StrengthKey(&hole, &two_board));
  EXPECT_EQ(0u, logic->StrengthKey(&hole, &six_board));
  EXPECT_EQ(0u, logic->StrengthKey(&hole, &repeated));
}

}  // namespace
