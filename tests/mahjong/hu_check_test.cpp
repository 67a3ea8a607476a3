/*
 * Checks the winning tests that work on a map from tile value to count, with and without wild
 * tiles. Counts builds such a map from a list of tiles, and the tables run it through the checks
 * for sets and a pair, for pairs alone and for either. Most checks answer 0 for success and -1 for
 * failure, while CheckCanHu_All, HasCard, SubCard and CalcTingCards answer with a bool, so the two
 * styles must not be mixed up in a condition.
 */
#include <gtest/gtest.h>

#include "poker/MaJiangHuCheck.h"
#include "tile_helpers.h"

using namespace mahjong_test;

namespace {

std::map<int, int> Counts(std::initializer_list<int> values) {
  std::map<int, int> counts;
  StatCardCount(Tiles(values), counts);
  return counts;
}

}  // namespace

TEST(HuCheckTest, SubAndHasCard) {
  std::map<int, int> counts = Counts({11, 11, 12});
  EXPECT_TRUE(HasCard(counts, 11, 2));
  EXPECT_FALSE(HasCard(counts, 12, 2));
  // Taking more tiles than are held fails and must leave the counts untouched, as the next line
  // verifies.
  EXPECT_FALSE(SubCard(counts, 12, 2));
  EXPECT_EQ(Counts({11, 11, 12}), counts);
  EXPECT_TRUE(SubCard(counts, 11, 2));
  EXPECT_EQ(Counts({12}), counts);  // a count of zero is erased
}

TEST(HuCheckTest, CheckHuListsTheSetsHighestFirstAndThePairLast) {
  const std::map<int, int> hand = Counts({11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 21, 21, 22, 22});
  Buckets melds;
  ASSERT_EQ(0, CheckHu(hand, melds));
  EXPECT_EQ(Counts({11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 21, 21, 22, 22}), hand);
  const Buckets expected{Pung(21), RunOf(17), RunOf(14), RunOf(11), Pair(22)};
  // The sizes must match before the loop, which uses the index of one list to read the other.
  ASSERT_EQ(expected.size(), melds.size());
  for (size_t i = 0; i < melds.size(); ++i) {
    EXPECT_EQ(expected[i].GetCardType(), melds[i].GetCardType()) << i;
    EXPECT_EQ(expected[i].GetCards(), melds[i].GetCards()) << i;
  }
}

struct HuRow {
  std::initializer_list<int> tiles;
  int check_hu;     // CheckHu_WithoutJiang
  int seven_pairs;  // CheckCanHu_XiaoQiDuiKind
  bool any;         // CheckCanHu_All
};

TEST(HuCheckTest, PlainChecksTable) {
  // The pairs check accepts any number of pairs, none included, and takes four equal tiles as two
  // pairs. The fourth row passes both ways: as seven pairs, or as two runs from 11, two from 14
  // and the pair 17.
  const HuRow rows[] = {
      {{41, 41, 42, 42, 43, 43}, -1, 0, true},  // honours never form runs
      {{21, 21}, 0, 0, true},
      {{}, -1, 0, true},
      {{11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 17}, 0, 0, true},
      {{11, 11, 11, 11, 12, 12, 13, 13, 41, 41, 42, 42, 43, 43}, -1, 0, true},
      {{11, 11, 11, 12, 13, 14, 22, 22}, 0, -1, true},
      {{18, 19, 21, 33, 33}, -1, -1, false},  // a run never crosses suits
      {{29, 31, 32, 33, 33}, -1, -1, false},
      {{11, 12, 13, 14, 22, 23}, -1, -1, false},
  };
  for (const HuRow& row : rows) {
    const std::map<int, int> counts = Counts(row.tiles);
    SCOPED_TRACE(Print(Tiles(row.tiles)));
    EXPECT_EQ(row.check_hu, CheckHu_WithoutJiang(counts));
    EXPECT_EQ(row.seven_pairs, CheckCanHu_XiaoQiDuiKind(counts));
    EXPECT_EQ(row.any, CheckCanHu_All(counts));
  }
}

TEST(HuCheckTest, ASmallestValueHeldFiveTimesCannotClear) {
  // A pung and the run 11-12-13 use four of the five 11s, and the last one has nowhere to go.
  std::map<int, int> counts{{11, 5}, {12, 1}, {13, 1}};
  Buckets melds;
  EXPECT_EQ(-1, CheckCanClean(counts, melds));
}

TEST(HuCheckTest, CandidateDrawsSkipTilesHeldFourTimes) {
  std::set<int> candidates;
  // Candidates are the held tiles and their neighbours. 11 is left out because its four copies are
  // used up, which leaves 12 and 13.
  CalcPossibleTingPai(Tiles({11, 11, 11, 11, 12}), candidates);
  EXPECT_EQ((std::set<int>{12, 13}), candidates);
  candidates.clear();
  CalcPossibleTingPai(Tiles({41, 19}), candidates);
  // Neighbours stay within the valid values: 19 does not lead to 20, nor 41 to 40. 42 is listed
  // although honours form no runs, so a candidate is not yet a wait.
  EXPECT_EQ((std::set<int>{18, 19, 41, 42}), candidates);
}

TEST(HuCheckTest, TingCardsOfAWinningHandListEveryDistinctTile) {
  const Cards_type hand = Tiles({11, 12, 13, 14, 15, 16, 17, 18, 19, 21, 21, 21, 22, 22});
  std::set<Card> ting;
  EXPECT_TRUE(CalcTingCards(hand, ting));
  EXPECT_EQ(std::set<Card>(hand.begin(), hand.end()), ting);
}

TEST(HuCheckTest, TingCardsNameTheDiscardsThatLeaveAWait) {
  // The 99 must be gone after the call: the function replaces the set and does not add to it.
  std::set<Card> ting{Card(99)};
  EXPECT_TRUE(CalcTingCards(Tiles({11, 12, 13, 22, 23, 24, 31, 32, 33, 41, 41, 41, 45, 47}), ting));
  // Discarding 45 leaves a single 47 to be paired, and the reverse; any other discard leaves both
  // singles in the hand.
  EXPECT_EQ((std::set<Card>{Card(45), Card(47)}), ting);

  // The set still holds the result of the call above, and failure must empty it.
  EXPECT_FALSE(
      CalcTingCards(Tiles({11, 14, 17, 21, 24, 27, 31, 34, 37, 41, 42, 43, 44, 45}), ting));
  EXPECT_TRUE(ting.empty());
}

TEST(HuCheckTest, SevenPairsWithWildTiles) {
  const std::map<int, int> one_single{{11, 1}, {12, 2}, {13, 2}, {14, 2},
                                      {15, 2}, {16, 2}, {17, 2}};
  // Six pairs and a single 11 are thirteen tiles; the wild tile pairs the 11.
  EXPECT_EQ(0, CheckXiaoQiDui(one_single, 1));
  EXPECT_EQ(-1, CheckXiaoQiDui(one_single, 0));
  const std::map<int, int> eight_values =
      Counts({11, 11, 12, 12, 13, 13, 14, 14, 15, 15, 16, 16, 17, 18});
  // Eight different values can never fit into seven pairs, however many wild tiles there are.
  EXPECT_EQ(-1, CheckXiaoQiDui(eight_values, 8));

  EXPECT_EQ(0, CheckHuWithLZ(one_single, 1, true));
  // With the last argument false the hand must split into sets and a pair. Its values lie too far
  // apart for that, though one wild tile would complete seven pairs.
  EXPECT_EQ(-1,
            CheckHuWithLZ(Counts({11, 14, 14, 17, 17, 21, 21, 24, 24, 27, 27, 31, 31}), 1, false));
}

struct WildRow {
  std::initializer_list<int> tiles;
  int wild;
  int result;
};

TEST(HuCheckTest, WinningWithWildTilesTable) {
  // A pair is required: 11-12 with one wild tile is just a run and fails, while with three the
  // other two form the pair. In the last row the wild tiles are the pair themselves.
  const WildRow rows[] = {
      {{11, 12}, 1, -1},
      {{11, 12}, 3, 0},
      {{11, 12, 13, 14, 15, 16, 22}, 1, 0},  // 22 pairs with the wild tile
      {{11, 13, 14, 15, 16, 22, 22}, 1, 0},  // the wild tile fills the closed wait
      {{11, 11, 11, 22, 22, 22, 33, 33, 41, 41}, 2, 0},
      {{19, 21, 33, 33}, 1, -1},  // no run across suits, even with a wild tile
      {{41, 42, 33, 33}, 1, -1},  // honours never form runs
      {{41, 41, 42, 42, 43, 43}, 0, -1},
      {{11, 12, 13}, 2, 0},
  };
  for (const WildRow& row : rows) {
    const std::map<int, int> counts = Counts(row.tiles);
    SCOPED_TRACE(Print(Tiles(row.tiles)) + " wild " + std::to_string(row.wild));
    EXPECT_EQ(row.result, CheckHuWithLZ(counts, row.wild, false));
    EXPECT_EQ(Counts(row.tiles), counts);
  }
}

TEST(HuCheckTest, ClearingWithWildTiles) {
  std::map<int, int> honours = Counts({41, 41, 42, 42, 43, 43});
  EXPECT_EQ(-1, CleanTwoWithLZ(honours, 41, 0));
  std::map<int, int> empty;
  EXPECT_EQ(0, CleanAllWithLZ(empty, 3));
  // A negative number of wild tiles means more were spent than held, so it fails even when no tile
  // is left to clear.
  EXPECT_EQ(-1, CleanAllWithLZ(empty, -1));
  std::map<int, int> pung_and_wilds = Counts({45});
  EXPECT_EQ(0, CleanAllWithLZ(pung_and_wilds, 2));
}
