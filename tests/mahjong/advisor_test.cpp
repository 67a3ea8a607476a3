/*
 * Checks the advice a computer player gets for a hand of tiles: which claim to make on an offered
 * tile, which tiles would improve a split, and which tile to discard. Offer and Advise wrap the
 * calls that answer through reference parameters and gather the answers in one struct, with start
 * values that make an unwritten result visible. Tiles are plain numbers whose tens digit is the
 * suit and whose last digit is the face; values from 41 up are honours.
 */
#include <gtest/gtest.h>

#include "poker/MaJiangAi.h"
#include "tile_helpers.h"

using namespace mahjong_test;
using namespace majiang::action;
using majiang::ai::CanMove;
using majiang::ai::ParserHopeCards;
using majiang::ai::PushCard;

namespace {

// The outcome of offering `offered` (-1: nothing) to `hand`.
struct Claim {
  // 0 when a claim is advised, -1 when there is none.
  int result;
  int action;
  Cards_type tiles;
};

Claim Offer(std::initializer_list<int> hand, int offered) {
  Claim claim{0, kNone, {}};
  claim.result = CanMove(Tiles(hand), offered, claim.action, claim.tiles);
  return claim;
}

struct Discard {
  Card tile;
  // The tests expect 0 or 1, so a value PushCard failed to write would stand out as -1.
  int ting = -1;
  Cards_type hopes;
};

Discard Advise(std::initializer_list<int> hand, std::initializer_list<int> wall) {
  Discard discard;
  discard.hopes = Tiles({99});  // PushCard replaces whatever the list held
  PushCard(Tiles(hand), Tiles(wall), discard.tile, discard.ting, discard.hopes);
  return discard;
}

}  // namespace

TEST(AdvisorTest, ParserAllKeepsDistinctSplits) {
  MaJiangAlgorithm::PaserItems items;
  // The calls return -1 yet still record their splits. The second has the same run and the same
  // loose tiles in another order and adds nothing; the third has another run, which makes two
  // items.
  EXPECT_EQ(-1, majiang::ai::ParserAll(Buckets{RunOf(11)}, Tiles({22, 23}), items));
  EXPECT_EQ(-1, majiang::ai::ParserAll(Buckets{RunOf(11)}, Tiles({23, 22}), items));
  EXPECT_EQ(-1, majiang::ai::ParserAll(Buckets{RunOf(12)}, Tiles({22, 23}), items));
  EXPECT_EQ(2u, items.size());
}

TEST(AdvisorTest, ConcealedKongWithNothingOffered) {
  // The four 22s are scattered through an unsorted hand, so the kong must be found without relying
  // on neighbouring positions.
  const Claim claim = Offer({31, 22, 22, 11, 22, 22}, -1);
  EXPECT_EQ(0, claim.result);
  EXPECT_EQ(kAnGang, claim.action);
  EXPECT_EQ(Tiles({22, 22, 22, 22}), claim.tiles);

  const Claim none = Offer({31, 22, 22, 11, 22, 23}, -1);
  EXPECT_EQ(-1, none.result);
  EXPECT_EQ(kNone, none.action);
  EXPECT_TRUE(none.tiles.empty());
}

TEST(AdvisorTest, ClaimsTable) {
  const struct {
    std::initializer_list<int> hand;
    int offered;
    int action;
    std::initializer_list<int> tiles;
  } rows[] = {
      {{11, 12, 13, 22, 22, 35, 35}, 22, kPeng, {22, 22}},
      {{11, 12, 13, 22, 22, 37}, 22, kNone, {}},  // the only pair stays the hand's eyes
      {{11, 12, 13, 27, 27, 27, 35, 35}, 27, kMingGang, {27, 27, 27}},
      {{11, 12, 13, 23, 24}, 25, kChi, {23, 24}},
      {{11, 12, 13, 26, 27}, 25, kNone, {}},  // the offered tile stands last in the list
      {{11, 12, 13, 28, 29}, 31, kNone, {}},  // no chow across suits
      {{11, 12, 13, 41, 42}, 43, kNone, {}},  // nor of honours
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Print(Tiles(row.hand)) + " offered " + std::to_string(row.offered));
    const Claim claim = Offer(row.hand, row.offered);
    EXPECT_EQ(row.action, claim.action);
    // The result is tied to the action: -1 goes with kNone and 0 with a claim.
    EXPECT_EQ(row.action == kNone ? -1 : 0, claim.result);
    EXPECT_EQ(Tiles(row.tiles), claim.tiles);
  }
}

TEST(AdvisorTest, HopesTable) {
  const struct {
    Buckets melds;
    std::initializer_list<int> loose;
    std::initializer_list<int> hopes;
  } rows[] = {
      {{}, {11, 12}, {13}},  // nothing below a face 1
      {{}, {18, 19}, {17}},  // nothing above a face 9
      {{}, {24, 23}, {22, 25}},
      {{}, {13, 15}, {14}},
      {{}, {19, 21}, {}},  // two suits: no tile lies between
      {{}, {39, 41}, {}},
      {{}, {41, 42}, {}},                           // honours lead nowhere
      {{Pair(14), RunOf(31)}, {12, 13}, {11, 14}},  // the repeated 14 collapses
      {{Pair(45)}, {}, {45}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(Print(Tiles(row.loose)));
    Cards_type hopes;
    ParserHopeCards(row.melds, Tiles(row.loose), hopes);
    // The lists are compared in order, so the hopes must come out ascending: loose 24 and 23 give
    // 22, then 25.
    EXPECT_EQ(Tiles(row.hopes), hopes);
  }
}

TEST(AdvisorTest, ReadyWhenTheWaitsAreStillLive) {
  // Without 45 the hand is a run, the pair 33 and 22-23, which waits on 21 and 24. Both are in the
  // second list, so the hand counts as ready.
  const Discard discard = Advise({11, 12, 13, 22, 23, 33, 33, 45}, {21, 24, 31});
  EXPECT_EQ(45, discard.tile.getValue());
  EXPECT_EQ(1, discard.ting);
  EXPECT_EQ(Tiles({21, 24}), discard.hopes);
}

TEST(AdvisorTest, OneLiveWaitIsNotEnoughToBeReady) {
  const Discard discard = Advise({11, 12, 13, 22, 23, 33, 33, 45}, {21, 31});
  EXPECT_EQ(45, discard.tile.getValue());
  EXPECT_EQ(0, discard.ting);
  // With 24 absent from the second list, ting drops to 0, and the hopes widen to take in 33, the
  // tile of the pair.
  EXPECT_EQ(Tiles({21, 24, 33}), discard.hopes);
}

TEST(AdvisorTest, WithNoLooseTileAPairIsBroken) {
  const Discard discard = Advise({11, 12, 13, 22, 22}, {});
  EXPECT_EQ(22, discard.tile.getValue());
  EXPECT_EQ(0, discard.ting);
  EXPECT_TRUE(discard.hopes.empty());

  // Neither loose tiles nor pairs: the least live tile of the hand goes.
  const Discard run_only = Advise({11, 12, 13}, {});
  EXPECT_EQ(11, run_only.tile.getValue());
  EXPECT_EQ(0, run_only.ting);
  EXPECT_TRUE(run_only.hopes.empty());
}
