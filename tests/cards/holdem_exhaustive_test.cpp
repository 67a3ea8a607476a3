// Whole-population checks of the hold'em evaluator and its integer key.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <unordered_map>

#include "card_test_util.h"
#include "dezhou/DeZhou_Compare.h"
#include "poker/EvaluatorFactory.h"

using cardtest::CardsOf;
using cardtest::Dealer;
using cardtest::Names;

namespace {

typedef HandStrengthBase HS;

HandStrengthDZ Evaluate(Cards cards) {
  HsBasePtr hs = HsFactory::Create(23);
  GameLogicFactory::GetLogic(23)->getStrength(&cards, hs);
  return *std::static_pointer_cast<HandStrengthDZ>(hs);
}

// Every five-card hand: the standard number of hands per category, 7462 distinct
// strengths, and a key that orders all of them exactly as Compare does.
TEST(HoldemExhaustiveTest, EveryFiveCardHand) {
  std::map<int, int> per_ranking;
  std::unordered_map<uint32_t, HandStrengthDZ> by_key;
  uint8_t c[5];
  for (c[0] = 0; c[0] < 52; ++c[0]) {
    for (c[1] = c[0] + 1; c[1] < 52; ++c[1]) {
      for (c[2] = c[1] + 1; c[2] < 52; ++c[2]) {
        for (c[3] = c[2] + 1; c[3] < 52; ++c[3]) {
          for (c[4] = c[3] + 1; c[4] < 52; ++c[4]) {
            const HandStrengthDZ hs = Evaluate(CardsOf(c, 5));
            ++per_ranking[hs.getRanking()];
            const uint32_t key = HoldemKey(c, 5);
            ASSERT_EQ(hs.getRanking(), KeyRanking(key)) << Names(CardsOf(c, 5));
            auto found = by_key.emplace(key, hs);
            if (!found.second) {
              ASSERT_EQ(0, hs.Compare(found.first->second))
                  << Names(hs.GetRank()) << " vs " << Names(found.first->second.GetRank());
            }
          }
        }
      }
    }
  }
  const std::map<int, int> expected = {{HS::RoyalFlush, 4},       {HS::StraightFlush, 36},
                                       {HS::FourOfAKind, 624},    {HS::FullHouse, 3744},
                                       {HS::Flush, 5108},         {HS::Straight, 10200},
                                       {HS::ThreeOfAKind, 54912}, {HS::TwoPair, 123552},
                                       {HS::OnePair, 1098240},    {HS::HighCard, 1302540}};
  EXPECT_EQ(expected, per_ranking);
  EXPECT_EQ(7462u, by_key.size());

  // Keys in increasing order must be hands in strictly increasing Compare order.
  std::vector<uint32_t> keys;
  for (const auto& entry : by_key) keys.push_back(entry.first);
  std::sort(keys.begin(), keys.end());
  for (size_t i = 1; i < keys.size(); ++i) {
    ASSERT_EQ(-1, by_key[keys[i - 1]].Compare(by_key[keys[i]]))
        << Names(by_key[keys[i - 1]].GetRank()) << " / " << Names(by_key[keys[i]].GetRank());
  }
}

// The best of seven equals the best of its twenty-one five-card hands, and the five
// cards it reports make that hand.
TEST(HoldemExhaustiveTest, SevenCardsAgreeWithBestOfTwentyOne) {
  Dealer dealer(71);
  for (int deal = 0; deal < 20000; ++deal) {
    const Cards seven = CardsOf(dealer.Deal(7), 7);
    const HandStrengthDZ hs = Evaluate(seven);
    HandStrengthDZ best;
    for (int skip1 = 0; skip1 < 7; ++skip1) {
      for (int skip2 = skip1 + 1; skip2 < 7; ++skip2) {
        Cards five;
        for (int i = 0; i < 7; ++i) {
          if (i != skip1 && i != skip2) five.push_back(seven[i]);
        }
        const HandStrengthDZ candidate = Evaluate(five);
        if (candidate > best) best = candidate;
      }
    }
    ASSERT_EQ(best.getRanking(), hs.getRanking()) << Names(seven);
    ASSERT_EQ(0, hs.Compare(best)) << Names(seven);
    ASSERT_EQ(0, Evaluate(Cards(hs.GetRank().begin(), hs.GetRank().begin() + 5)).Compare(best))
        << Names(seven);
  }
}

// Millions of random hands of five to seven cards: the key orders every neighbouring
// pair as Compare does and names the same ranking.
TEST(HoldemExhaustiveTest, KeyAgreesWithCompareOnRandomHands) {
  Dealer dealer(2026);
  HandStrengthDZ previous;
  uint32_t previous_key = 0;
  for (int deal = 0; deal < 1500000; ++deal) {
    const int count = deal % 10 == 0 ? 5 + deal / 10 % 2 : 7;
    const uint8_t* cards = dealer.Deal(count);
    const uint32_t key = HoldemKey(cards, count);
    const HandStrengthDZ hs = Evaluate(CardsOf(cards, count));
    ASSERT_EQ(hs.getRanking(), KeyRanking(key)) << Names(CardsOf(cards, count));
    const int by_key = (key > previous_key) - (key < previous_key);
    ASSERT_EQ(hs.Compare(previous), by_key)
        << Names(hs.GetRank()) << " / " << Names(previous.GetRank());
    previous = hs;
    previous_key = key;
  }
}

TEST(HoldemKeyTest, StrengthKeyChecksItsCards) {
  const GameLogicBase* logic = GameLogicFactory::GetLogic(23);
  const Cards hole = cardtest::Hand("Ah Kh"), board = cardtest::Hand("Qh Jh Th 2c 3d");
  EXPECT_EQ(HS::RoyalFlush, KeyRanking(logic->StrengthKey(&hole, &board)));
  const Cards short_board = cardtest::Hand("Qh Jh"), repeated = cardtest::Hand("Qh Jh Ah");
  const Cards eight = cardtest::Hand("Qh Jh Th 2c 3d 4d");
  EXPECT_EQ(0u, logic->StrengthKey(&hole, &short_board));
  EXPECT_EQ(0u, logic->StrengthKey(&hole, &repeated));
  EXPECT_EQ(0u, logic->StrengthKey(&hole, &eight));
  EXPECT_EQ(-1, KeyRanking(0));
}

}  // namespace
