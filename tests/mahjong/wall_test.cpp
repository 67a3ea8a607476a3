/*
 * Checks the wall that tiles are drawn from: its order, the ways to rig the next draw, and what
 * Reset builds. Pop draws from the back of the list that Peek shows, so the hand-laid walls read
 * in reverse there. Reset fills and shuffles the wall through the random source given to the
 * constructor, which makes a seeded wall repeatable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "poker/MaJiangWall.h"
#include "poker/RandomSource.h"
#include "support/log_capture.h"
#include "tile_helpers.h"

using namespace mahjong_test;

namespace {

// A wall laid out by hand: the last tile listed is the first drawn.
CardGenerator WallOf(Cards_type tiles_drawn_first_to_last) {
  CardGenerator wall;
  // This reverses its argument in place, so WallOf takes its list by value. The first tile listed
  // is drawn first: 31, 22, 41, 22 is stored as 22, 41, 22, 31.
  wall.ResortCardHeap(tiles_drawn_first_to_last);
  return wall;
}

}  // namespace

TEST(WallTest, NewWallIsEmptyAndPopGivesTheEmptyTileWithAnError) {
  CardGenerator wall;
  EXPECT_EQ(0u, wall.Size());
  EXPECT_TRUE(wall.Peek().empty());
  testsupport::LogCapture log;
  EXPECT_TRUE(wall.Pop().IsEmpty());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "CardGenerator::Pop on an empty wall"));
  EXPECT_EQ(0u, wall.Size());
}

TEST(WallTest, ResortCardHeapSetsTheNextDraws) {
  // The 21 already in the wall stays beneath the new tiles and is drawn after them.
  CardGenerator wall = WallOf(Tiles({21}));
  Cards_type next = Tiles({11, 12, 13});
  wall.ResortCardHeap(next);
  EXPECT_EQ(Tiles({13, 12, 11}), next);  // the caller's list is left reversed
  EXPECT_EQ(11, wall.Pop().getValue());
  EXPECT_EQ(12, wall.Pop().getValue());
  EXPECT_EQ(13, wall.Pop().getValue());
  EXPECT_EQ(21, wall.Pop().getValue());
}

TEST(WallTest, RequestCardMovesTheFirstMatchToTheBack) {
  CardGenerator wall = WallOf(Tiles({31, 22, 41, 22}));
  ASSERT_EQ(Tiles({22, 41, 22, 31}), wall.Peek());
  // The search runs from the front, so the 22 at index 0 moves and becomes the next draw; the
  // other tiles keep their order.
  EXPECT_TRUE(wall.RequestCard(Card(22)));
  EXPECT_EQ(Tiles({41, 22, 31, 22}), wall.Peek());
  EXPECT_EQ(4u, wall.Size());
  EXPECT_EQ(22, wall.Pop().getValue());

  Cards_type before = wall.Peek();
  EXPECT_FALSE(wall.RequestCard(Card(19)));
  EXPECT_EQ(before, wall.Peek());
}

TEST(WallTest, PopSpecifiedCardRemovesTheFirstMatch) {
  CardGenerator wall = WallOf(Tiles({31, 22, 41, 22}));
  // Of the two 22s, the one nearer the front goes, which is the one that would have been drawn
  // later.
  EXPECT_TRUE(wall.PopSpecifiedCard(22));
  EXPECT_EQ(Tiles({41, 22, 31}), wall.Peek());
  EXPECT_FALSE(wall.PopSpecifiedCard(19));
  EXPECT_EQ(3u, wall.Size());
}

TEST(WallTest, ResetBuildsFourOfEveryTileOfTheChosenKinds) {
  const struct {
    bool have_wan, have_feng;
    size_t size;
    std::vector<int> suits;  // the value ranges present: 1 wan, 2 tong, 3 suo, 4 honours
  } rows[] = {
      {false, false, 72, {2, 3}},
      {true, false, 108, {1, 2, 3}},
      {false, true, 100, {2, 3, 4}},
      {true, true, 136, {1, 2, 3, 4}},
  };
  SeededRandom random(11);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.size);
    CardGenerator wall(random);
    wall.Reset(row.have_wan, row.have_feng);
    // Each suit adds 9 * 4 = 36 tiles and the honours 7 * 4 = 28, so tong, suo and honours make 36
    // + 36 + 28 = 100.
    ASSERT_EQ(row.size, wall.Size());
    std::map<int, int> counts;
    StatCardCount(wall.Peek(), counts);
    std::map<int, int> expected;
    for (int suit : row.suits) {
      const int faces = suit == 4 ? 7 : 9;
      for (int face = 1; face <= faces; ++face) expected[suit * 10 + face] = 4;
    }
    // Comparing whole maps also catches a tile of a suit that was not chosen.
    EXPECT_EQ(expected, counts);
  }
}

TEST(WallTest, ResetShufflesThroughTheRandomSource) {
  // Two separate sources with the same seed, so each wall shuffles from the same starting state.
  SeededRandom first(3), again(3), other(4);
  CardGenerator a(first), b(again), c(other);
  a.Reset(true, true);
  b.Reset(true, true);
  c.Reset(true, true);
  EXPECT_EQ(a.Peek(), b.Peek());
  EXPECT_NE(a.Peek(), c.Peek());
  Cards_type sorted = a.Peek();
  std::sort(sorted.begin(), sorted.end());
  EXPECT_NE(sorted, a.Peek());

  // A second Reset starts over from a full wall.
  a.Pop();
  // The wall held 135 tiles here; exactly 72 means none of them was carried over.
  a.Reset(false, false);
  EXPECT_EQ(72u, a.Size());
}
