/*
 * Checks that a settle notice grows seat by seat: asking for a seat's score item creates it on
 * first use and finds the same one afterwards, until Clear empties the notice.
 */
#include "src/proto_settle.h"

#include <gtest/gtest.h>

namespace {

TEST(ProtoSettle, OneScoreItemPerSeat) {
  proto_settle settle;
  proto_settle::ScoreItem* first = settle.GetScoreItem(3);
  first->set_total_score(10);
  settle.GetScoreItem(1)->set_total_score(-10);
  EXPECT_EQ(first, settle.GetScoreItem(3));  // still valid after another seat was added
  EXPECT_EQ(10, settle.GetScoreItem(3)->total_score());

  // Items keep the order in which seats were first asked for, 3 before 1.
  const auto& items = settle.GetSettlePB().score_items();
  ASSERT_EQ(2, items.size());
  EXPECT_EQ(3, items[0].seat_id());
  EXPECT_EQ(1, items[1].seat_id());
  EXPECT_EQ(-10, items[1].total_score());
}

TEST(ProtoSettle, ClearStartsAnEmptyNotice) {
  proto_settle settle;
  settle.GetScoreItem(2)->set_total_score(5);
  settle.Clear();
  EXPECT_EQ(0, settle.GetSettlePB().score_items_size());
  EXPECT_FALSE(settle.GetScoreItem(2)->has_total_score());
  EXPECT_EQ(1, settle.GetSettlePB().score_items_size());
}

}  // namespace
