// The table's seats and its two walks: once over the shown seats, and round the table.

#include "src/Table.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Checks how a table finds its seats and walks over them, and how hiding seats changes both. Walk
// collects the seat numbers from begin to end, which shows exactly what the plain iterator visits.
// Hidden seats stay in the table, so they can be shown again and can still be reached by number
// through At.
std::vector<int> Walk(Table& table) {
  std::vector<int> seen;
  for (auto it = table.begin(); it != table.end(); ++it) seen.push_back((*it)->no_);
  return seen;
}

TEST(TableTest, WalkVisitsTheShownSeatsInOrder) {
  Table table(9);
  EXPECT_EQ(Walk(table), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
  table.reset(6);
  EXPECT_EQ(Walk(table), (std::vector<int>{1, 2, 3, 4, 5, 6}));
  // Seats 7 to 9 were only hidden, so a larger reset brings them back.
  table.reset(9);
  EXPECT_EQ(Walk(table), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(TableTest, FindHonoursVisibilityAndAtDoesNot) {
  Table table(9);
  table.reset(6);
  EXPECT_TRUE(table.find(7) == table.end());
  ASSERT_NE(table.At(7), nullptr);
  EXPECT_EQ(table.At(7)->no_, 7);
  EXPECT_FALSE(table.At(7)->visible_);
  EXPECT_EQ((*table.find(6))->no_, 6);
  struct Case {
    int no;
    bool exists;
  };
  for (const Case& c :
       {Case{0, false}, Case{1, true}, Case{9, true}, Case{10, false}, Case{-1, false}}) {
    EXPECT_EQ(table.At(c.no) != nullptr, c.exists) << c.no;
  }
  // The end position can be dereferenced and gives null, so the result of a failed find can be
  // read like any other.
  EXPECT_EQ(*table.end(), nullptr);
}

TEST(TableTest, IncrementPastTheLastShownSeatEndsAndTheCycleWraps) {
  Table table(9);
  table.reset(6);
  Table::Iterator it = table.find(6);
  // Seats 7 to 9 are hidden, so the plain walk ends after 6, while the cycle goes on from 6 to 1.
  EXPECT_TRUE(++it == table.end());

  Table::CycleIterator cycle(table.find(6));
  EXPECT_EQ((*++cycle)->no_, 1);
  EXPECT_EQ((*++cycle)->no_, 2);

  // Hidden seats in the middle are skipped by both walks.
  table.At(3)->visible_ = false;
  Table::CycleIterator from_two(table.find(2));
  EXPECT_EQ((*++from_two)->no_, 4);
}

TEST(TableTest, IteratorsCompareByPositionOnly) {
  Table a(4);
  Table b(6);
  // Equal positions in two different tables compare equal, so iterators are only worth comparing
  // within one table.
  EXPECT_TRUE(a.find(3) == b.find(3));
  EXPECT_TRUE(a.find(3) != b.find(4));
}

TEST(TableTest, ATableWithoutSeatsHasAnEmptyWalk) {
  Table table(0);
  EXPECT_TRUE(table.begin() == table.end());
  EXPECT_EQ(table.At(1), nullptr);
}

TEST(TableTest, SeatRecordsStartEmptyAndAreGivenByTheRoom) {
  Table table(2);
  EXPECT_EQ(table.At(1)->data_, nullptr);
  // Until this call data_ is null in each seat, so the records have to be created before anything
  // reads them.
  table.CreateSeatRecords();
  const MaJiangSeatData& data = *table.At(1)->data_;
  EXPECT_EQ(data.player_, nullptr);
  EXPECT_EQ(data.seat_state_, SeatData::emStatus_Empty);
  EXPECT_TRUE(data.status_.none());
  EXPECT_TRUE(data.need_record_cost_);
  EXPECT_EQ(data.final_score_, 0);
  ASSERT_NE(table.At(2)->poker_data_, nullptr);
  EXPECT_EQ(table.At(2)->poker_data_->m_data_hr.Ranking, -1);
}

}  // namespace
