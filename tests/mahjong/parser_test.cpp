/*
 * Checks the splitting of tiles into melds and what is built on it: winning and waiting tests, the
 * ranking and comparison of partial splits, the choice of the least useful tile, and the rules for
 * claims. Parser looks for one complete split, while ParserEx hands splits to a callback and
 * MaxParserEx gathers partial ones as PaserItem values, which CanTing_ can then examine for waits.
 * Results are 0 for success and -1 for failure unless a test says otherwise, and melds already in
 * the caller's list take part in the next call.
 */
#include <gtest/gtest.h>

#include "poker/MaJiangAlgorithm.h"
#include "tile_helpers.h"

using namespace mahjong_test;

namespace {

// The melds as (kind, first tile) pairs, in list order.
std::vector<std::pair<int, int>> Shape(const Buckets& melds) {
  std::vector<std::pair<int, int>> shape;
  for (const Bucket& meld : melds) {
    // Reads the first tile of each meld, so a meld must not be empty.
    shape.emplace_back(meld.GetCardType(), meld.GetCards().front().getValue());
  }
  // Sorting makes the comparison independent of the order in which the parser finds the melds.
  std::sort(shape.begin(), shape.end());
  return shape;
}

}  // namespace

TEST(ParserTest, SplitsAWinningHandIntoPungsRunsAndThePair) {
  Buckets melds;
  ASSERT_EQ(0, MaJiangAlgorithm::Parser(
                   Tiles({11, 11, 11, 12, 12, 13, 14, 15, 16, 17, 18, 19, 19, 19}), melds, 0));
  // Must be written in the order Shape sorts: by the number of the kind, then by first tile.
  const std::vector<std::pair<int, int>> expected{{majiang::kBucketKe, 11},
                                                  {majiang::kBucketKe, 19},
                                                  {majiang::kBucketDuiZi, 12},
                                                  {majiang::kBucketShunZi, 13},
                                                  {majiang::kBucketShunZi, 16}};
  EXPECT_EQ(expected, Shape(melds));
}

TEST(ParserTest, SevenPairs) {
  Buckets melds;
  ASSERT_EQ(0, MaJiangAlgorithm::Parser(
                   Tiles({11, 11, 14, 14, 19, 19, 23, 23, 31, 31, 37, 37, 45, 45}), melds, 0));
  ASSERT_EQ(7u, melds.size());
  for (const Bucket& meld : melds) EXPECT_EQ(majiang::kBucketDuiZi, meld.GetCardType());

  Buckets none;
  // One 45 changed to 44 leaves six pairs and two singles.
  EXPECT_EQ(-1, MaJiangAlgorithm::Parser(
                    Tiles({11, 11, 14, 14, 19, 19, 23, 23, 31, 31, 37, 37, 44, 45}), none, 0));
}

TEST(ParserTest, PairsHeldByTheCallerCount) {
  // Twelve tiles make four sets, 11-11-11, 12-13-14, 15-16-17 and 17-18-19, with nothing left for
  // a pair. The split is accepted only when the last argument says that the caller already has
  // one.
  const Cards_type hand = Tiles({11, 11, 11, 12, 13, 14, 15, 16, 17, 17, 18, 19});
  Buckets melds;
  EXPECT_EQ(-1, MaJiangAlgorithm::Parser(hand, melds, 0));
  EXPECT_EQ(0, MaJiangAlgorithm::Parser(hand, melds, 1));
  EXPECT_EQ(4u, melds.size());
}

TEST(ParserTest, RunsStayInOneSuitAndNeverUseHonours) {
  Buckets melds;
  // The hand would win if 41-42-43 counted as a run, since the rest is three runs and a pair.
  EXPECT_EQ(-1, MaJiangAlgorithm::Parser(
                    Tiles({41, 42, 43, 11, 12, 13, 21, 22, 23, 31, 32, 33, 45, 45}), melds, 0));
  EXPECT_EQ(-1, MaJiangAlgorithm::Parser(Tiles({17, 18, 29, 33, 33}), melds, 0));
  EXPECT_EQ(0, MaJiangAlgorithm::Parser(Tiles({41, 41, 41, 27, 28, 29, 33, 33}), melds, 0));
}

TEST(ParserTest, AFailedSplitLeavesTheCallersMeldsAsTheyWere) {
  Buckets melds{Pung(41)};
  // The run 11-12-13 can be taken before the rest proves hopeless; it must not be left behind in
  // the caller's list.
  EXPECT_EQ(-1, MaJiangAlgorithm::Parser(Tiles({11, 12, 13, 14, 22, 23}), melds, 0));
  ASSERT_EQ(1u, melds.size());
  EXPECT_EQ(Pung(41).GetCards(), melds[0].GetCards());
  // Melds already in the list count toward the pairs.
  Buckets with_pair{Pair(41)};
  // The pair 41 already in the list supplies the pair, so a single run completes the hand and the
  // list grows to two.
  EXPECT_EQ(0, MaJiangAlgorithm::Parser(Tiles({11, 12, 13}), with_pair, 0));
  EXPECT_EQ(2u, with_pair.size());
}

struct RunRow {
  std::initializer_list<int> tiles;
  int result;
  std::initializer_list<int> run;
  // Index in the given list of the run's first tile. Among equal tiles it is the last one: in 11,
  // 11, 12, 12, 13 the run starts at index 1.
  size_t offset;
};

TEST(ParserTest, RunFinderTable) {
  const RunRow rows[] = {
      {{11, 12, 13}, 0, {11, 12, 13}, 0},
      {{11, 11, 12, 12, 13}, 0, {11, 12, 13}, 1},
      {{15, 11, 12, 13}, 0, {11, 12, 13}, 1},
      {{41, 42, 43}, -1, {}, 0},
      {{18, 19, 21}, -1, {}, 0},
      {{19, 21, 22}, -1, {}, 0},
      {{11, 12, 14, 15, 16}, 0, {14, 15, 16}, 2},
      {{11, 12}, -1, {}, 0},
  };
  for (const RunRow& row : rows) {
    SCOPED_TRACE(Print(Tiles(row.tiles)));
    Cards_type run;
    size_t offset = 0;
    ASSERT_EQ(row.result, ParserShunZi(Tiles(row.tiles), run, offset));
    // After a failure the run and the offset are not compared, so nothing is promised about them.
    if (row.result == 0) {
      EXPECT_EQ(Tiles(row.run), run);
      EXPECT_EQ(row.offset, offset);
    }
  }
}

TEST(ParserTest, CanHuAddsTheTableTileUnlessEmpty) {
  Buckets melds;
  // A default Card stands for no tile on the table, so the five tiles are judged alone.
  EXPECT_EQ(0, MaJiangAlgorithm::CanHu(Tiles({11, 12, 13, 22, 22}), Card(), melds));
  EXPECT_EQ(2u, melds.size());
  Buckets more;
  EXPECT_EQ(0, MaJiangAlgorithm::CanHu(Tiles({11, 12, 22, 22}), Card(13), more));
  // Without the 13 the four tiles cannot split, even though the list still holds the pair from the
  // call above.
  EXPECT_EQ(-1, MaJiangAlgorithm::CanHu(Tiles({11, 12, 22, 22}), Card(), more));
}

TEST(ParserTest, CanTingListsTheCompletingTiles) {
  std::set<Card> waits;
  EXPECT_EQ(0, MaJiangAlgorithm::CanTing(Tiles({11, 12, 13, 14}), &waits));
  // 11 pairs up beside 12-13-14, and 14 pairs up beside 11-12-13.
  EXPECT_EQ((std::set<Card>{Card(11), Card(14)}), waits);
  // The set is optional; a null pointer asks just whether there is a wait.
  EXPECT_EQ(0, MaJiangAlgorithm::CanTing(Tiles({11, 12, 13, 14}), nullptr));
  EXPECT_EQ(-1, MaJiangAlgorithm::CanTing(Tiles({11, 14, 17, 22}), nullptr));
}

TEST(ParserTest, ATileHeldFourTimesIsNoWait) {
  std::set<Card> waits;
  // Three pungs and four 11s: the hand lacks a pair that only a fifth 11 could complete, so it has
  // no wait.
  EXPECT_EQ(-1, MaJiangAlgorithm::CanTing(
                    Tiles({11, 11, 11, 11, 22, 22, 22, 33, 33, 33, 44, 44, 44}), &waits));
  EXPECT_TRUE(waits.empty());
}

TEST(ParserTest, CanTingFromASplit) {
  std::vector<MaJiangAlgorithm::HuPaiTracer> list;
  const MaJiangAlgorithm::PaserItem four_left(Buckets{}, Tiles({11, 14, 17, 22}));
  // The tiles 11 to 14 do wait on something, but the split passed with them has four loose tiles,
  // and that makes the call fail without touching the list.
  EXPECT_EQ(-1, MaJiangAlgorithm::CanTing_(Tiles({11, 12, 13, 14}), four_left, list));
  EXPECT_TRUE(list.empty());

  // Discarding the loose 45 waits on 21 and 24; discarding 22 or 23 leaves no wait.
  const Cards_type hand = Tiles({11, 12, 13, 22, 23, 33, 33, 45});
  const MaJiangAlgorithm::PaserItem split(Buckets{RunOf(11), Pair(33)}, Tiles({22, 23, 45}));
  ASSERT_EQ(0, MaJiangAlgorithm::CanTing_(hand, split, list));
  ASSERT_EQ(1u, list.size());
  EXPECT_EQ(45, list[0].push_card_.getValue());
  EXPECT_EQ((std::set<Card>{Card(21), Card(24)}), list[0].hu_pai_);
  EXPECT_EQ(0u, list[0].count_);
}

TEST(ParserTest, CompareSplits) {
  const MaJiangAlgorithm::PaserItem five_melds(
      Buckets{RunOf(11), RunOf(14), RunOf(17), RunOf(21), RunOf(24)}, Tiles({31, 35, 39}));
  const MaJiangAlgorithm::PaserItem four_melds(Buckets{RunOf(11), RunOf(14), RunOf(17), RunOf(21)},
                                               Cards_type{});
  const MaJiangAlgorithm::PaserItem four_melds_two_left(
      Buckets{RunOf(11), RunOf(14), RunOf(17), RunOf(21)}, Tiles({31, 35}));
  // More melds come first, even with three loose tiles against none; with equal melds the fewer
  // loose tiles win.
  EXPECT_TRUE(MaJiangAlgorithm::Compare(five_melds, four_melds));
  EXPECT_FALSE(MaJiangAlgorithm::Compare(four_melds, five_melds));
  EXPECT_TRUE(MaJiangAlgorithm::Compare(four_melds, four_melds_two_left));
  // Equal splits compare as false, as a strict ordering such as std::sort needs requires.
  EXPECT_FALSE(MaJiangAlgorithm::Compare(four_melds, four_melds));
}

TEST(ParserTest, SplitsAreEqualWhateverTheOrder) {
  const MaJiangAlgorithm::PaserItem a(Buckets{RunOf(11), Pair(22)}, Tiles({31, 35, 31}));
  EXPECT_TRUE(a == MaJiangAlgorithm::PaserItem(Buckets{Pair(22), RunOf(11)}, Tiles({35, 31, 31})));
  // The same two values are loose but in different numbers, so the comparison must count tiles and
  // not just look for them.
  EXPECT_FALSE(a == MaJiangAlgorithm::PaserItem(Buckets{Pair(22), RunOf(11)}, Tiles({35, 35, 31})));
  EXPECT_FALSE(a == MaJiangAlgorithm::PaserItem(Buckets{Pair(22), Pair(11)}, Tiles({35, 31, 31})));
  EXPECT_FALSE(a == MaJiangAlgorithm::PaserItem(Buckets{Pair(22)}, Tiles({35, 31, 31})));
  // The loose tiles print in ascending order although they were given as 31, 35, 31; the number
  // after each meld is its kind.
  EXPECT_EQ("buckets_:= [ [ [ 11, 12, 13 ], 3], [ [ 22, 22 ], 2] ], cards_:= [ 31, 31, 35 ]",
            Print(a));
}

struct LiveRow {
  std::initializer_list<int> table;
  std::initializer_list<int> inside;
  std::initializer_list<int> bad;
  int card;
  // The expected score; the higher it is, the more the tile is worth keeping.
  int live;
};

TEST(ParserTest, LivenessTable) {
  const LiveRow rows[] = {
      {{}, {41}, {}, 41, 0},  // a lone honour nobody has shown
      {{41, 41}, {41}, {}, 41, 2},
      {{41}, {41, 41}, {}, 41, 6},
      {{}, {41, 41, 41}, {}, 41, 0},
      {{}, {14, 15, 16}, {}, 15, 10},    // 6, plus 2 for 14, plus 2 for 16
      {{}, {14, 15, 16}, {14}, 15, 13},  // a loose neighbour adds 3 more
      {{15}, {13, 15, 17}, {}, 15, 9},   // shown once, tiles two away add 1 each
      {{}, {11, 13}, {}, 11, 6},         // face 1: no tile below costs 1
      {{}, {17, 19}, {}, 19, 6},
  };
  for (const LiveRow& row : rows) {
    SCOPED_TRACE(row.card);
    // For 11 beside 13 the sum is 6, plus 1 for the tile two away, minus 1 for the edge, which
    // gives 6; 19 beside 17 mirrors it.
    EXPECT_EQ(row.live, MaJiangAlgorithm::FindWorst(Tiles(row.table), Tiles(row.inside),
                                                    Tiles(row.bad), Card(row.card)));
  }
}

TEST(ParserTest, FindWorstPicksTheLeastLiveTileFirstAmongEquals) {
  // 45 and 47 are both lone honours with score 0, and 45 stands first among the candidates.
  EXPECT_EQ(45, MaJiangAlgorithm::FindWorst(Cards_type{}, Tiles({14, 15, 45, 47}),
                                            Tiles({14, 15, 45, 47}))
                    .getValue());
  // The tie between 11 and 19 is settled by the order of the last list, not by value or by order
  // in the hand.
  EXPECT_EQ(19,
            MaJiangAlgorithm::FindWorst(Cards_type{}, Tiles({11, 19}), Tiles({19, 11})).getValue());
}

struct ActionRow {
  int action;
  std::initializer_list<int> cards;
  // The tile being claimed, or -1 for none. A concealed kong demands none, and the other claims
  // demand one.
  int target;
  bool allowed;
};

TEST(ParserTest, ClaimTable) {
  namespace action = majiang::action;
  const ActionRow rows[] = {
      {action::kAnGang, {22, 22, 22, 22}, -1, true},
      {action::kAnGang, {22, 22, 22, 22}, 22, false},
      {action::kAnGang, {22, 22, 22, 23}, -1, false},
      {action::kMingGang, {22, 22, 22}, 22, true},
      {action::kMingGang, {22, 22, 22}, -1, false},
      {action::kPeng, {22, 22}, 22, true},
      {action::kPeng, {22, 22, 22}, 22, false},
      {action::kPeng, {22, 23}, 22, false},
      {action::kChi, {12, 13}, 11, true},
      {action::kChi, {11, 13}, 12, true},
      {action::kChi, {12, 13}, -1, false},
      {action::kChi, {41, 42}, 43, false},  // honours never chow
      {action::kChi, {18, 19}, 21, false},  // nor do tiles of two suits
      {action::kChi, {11, 13}, 14, false},
      {action::kNone, {22, 22}, 22, false},
  };
  for (const ActionRow& row : rows) {
    SCOPED_TRACE(std::to_string(row.action) + Print(Tiles(row.cards)));
    // The cards must be exactly those the claim uses: three 22s are refused for a pung, which
    // takes two from the hand.
    EXPECT_EQ(row.allowed, MaJiangAlgorithm::CheckAction(row.action, Buckets{}, Tiles(row.cards),
                                                         Card(row.target)));
  }
}

TEST(ParserTest, EnumerationOffersSplitsToTheHandler) {
  ParserResultHandler hu = &MaJiangAlgorithm::HuPaiHandler;
  EXPECT_EQ(0, MaJiangAlgorithm::ParserEx(Tiles({11, 11, 11, 12, 13, 14, 22, 22}), hu));
  EXPECT_EQ(0, MaJiangAlgorithm::ParserEx(
                   Tiles({11, 11, 14, 14, 19, 19, 23, 23, 31, 31, 37, 37, 45, 45}), hu));
  EXPECT_EQ(-1, MaJiangAlgorithm::ParserEx(Tiles({11, 12, 13, 22, 23}), hu));

  std::vector<std::pair<size_t, size_t>> calls;  // (melds, tiles left) per call
  ParserResultHandler record = [&calls](const Buckets& melds, Cards_type& left) {
    calls.emplace_back(melds.size(), left.size());
    // Returning -1 refuses the split, so the enumeration goes on to offer others.
    return -1;
  };
  EXPECT_EQ(-1, MaJiangAlgorithm::ParserEx(Cards_type{}, record));
  // Even an empty hand is offered to the handler once.
  EXPECT_EQ(1u, calls.size());
  calls.clear();
  EXPECT_EQ(-1, MaJiangAlgorithm::ParserEx(Tiles({11, 12, 13, 22, 23, 45}), record));
  ASSERT_FALSE(calls.empty());
  // The first split offered already has the run 11-12-13 taken out, leaving 22, 23 and 45.
  EXPECT_EQ(std::make_pair(size_t{1}, size_t{3}), calls.front());

  Buckets melds;
  Cards_type cards = Tiles({11, 12, 13, 22, 22});
  // Tiles left over make the handler refuse with -1.
  EXPECT_EQ(MaJiangAlgorithm::HuPaiHandler(melds, cards), -1);
  Buckets two_pairs{Pair(11), Pair(22)};
  Cards_type none;
  // Nothing is left here, but two pairs and no set are no win; the answer is -2, so callers must
  // not compare with -1 alone.
  EXPECT_EQ(-2, MaJiangAlgorithm::HuPaiHandler(two_pairs, none));
}

TEST(ParserTest, MaxParserRecordsPartialSplits) {
  Cards_type hand = Tiles({11, 12, 13, 22, 23, 45});
  Buckets melds;
  MaJiangAlgorithm::PaserItems items;
  // Failure still fills items with the partial split, while melds stays empty because no full one
  // was found.
  EXPECT_EQ(-1, MaJiangAlgorithm::MaxParserEx(hand, melds, items));
  ASSERT_EQ(1u, items.size());
  EXPECT_TRUE(items[0] == MaJiangAlgorithm::PaserItem(Buckets{RunOf(11)}, Tiles({22, 23, 45})));
  EXPECT_TRUE(melds.empty());

  Cards_type winning = Tiles({11, 12, 13, 22, 22, 22, 33, 33});
  MaJiangAlgorithm::PaserItems more;
  EXPECT_EQ(0, MaJiangAlgorithm::MaxParserEx(winning, melds, more));
  // On a win the melds do reach the caller: the run from 11, the pung of 22 and the pair 33.
  EXPECT_EQ(3u, melds.size());
}
