#include <gtest/gtest.h>

#include "poker/MaJiangWall.h"
#include "support/log_capture.h"
#include "tile_helpers.h"

using namespace mahjong_test;

namespace {

// A wall laid out by hand: the last tile listed is the first drawn.
CardGenerator WallOf(Cards_type tiles_drawn_first_to_last) {
  CardGenerator wall;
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
  EXPECT_TRUE(wall.PopSpecifiedCard(22));
  EXPECT_EQ(Tiles({41, 22, 31}), wall.Peek());
  EXPECT_FALSE(wall.PopSpecifiedCard(19));
  EXPECT_EQ(3u, wall.Size());
}
