/*
 * Checks the plain value types of honor progress in memory: what fresh ones hold, how a record is
 * matched with a category and item pair, and what a copy carries over.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "db/DataRecords.h"

namespace {

HonorRecord_type Progress(int32_t pcate, int32_t pframe, int32_t complete) {
  HonorRecord_type record;
  record.pcate = pcate;
  record.pframe = pframe;
  record.complete = complete;
  return record;
}

TEST(HonorRecords, StartEmpty) {
  Honor_type honor;
  EXPECT_EQ(0, honor.pcate);
  EXPECT_EQ(0, honor.pframe);
  EXPECT_TRUE(honor.data.isArray());
  EXPECT_EQ(0u, honor.data.size());
  HonorRecord_type record;
  EXPECT_TRUE(record.data.isNull());
  EXPECT_FALSE(record.update);
}

TEST(HonorRecords, PlayersProgressIsFoundByCategoryAndItem) {
  // The case {2, 2} finds nothing although category 2 and item 2 each occur here, because both
  // must match within one record.
  const HonorRecords_type records = {Progress(1, 2, 0), Progress(2, 1, 1), Progress(1, 3, 1)};
  const struct {
    HonorBase_type honor;
    int found_at;  // -1: none
  } cases[] = {{{1, 2}, 0}, {{2, 1}, 1}, {{1, 3}, 2}, {{2, 2}, -1}, {{3, 1}, -1}, {{}, -1}};
  for (const auto& c : cases) {
    // Compares a whole record with a HonorBase_type, so the search depends on their operator==
    // looking at pcate and pframe only.
    auto it = std::find(records.begin(), records.end(), c.honor);
    int at = it == records.end() ? -1 : static_cast<int>(it - records.begin());
    EXPECT_EQ(c.found_at, at) << c.honor.pcate << "/" << c.honor.pframe;
  }
}

TEST(HonorRecords, CopyFieldByField) {
  HonorRecord_type record = Progress(4, 5, 1);
  record.timestamp = 1700000000;
  record.data["count"] = 3;
  record.update = true;
  HonorRecord_type copy = record;
  EXPECT_TRUE(copy == HonorBase_type(4, 5));
  EXPECT_EQ(1700000000, copy.timestamp);
  EXPECT_EQ(3, copy.data["count"].asInt());
  EXPECT_EQ(1, copy.complete);
  EXPECT_TRUE(copy.update);
}

}  // namespace
