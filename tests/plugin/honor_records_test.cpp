// How one honor record advances: counts towards the target, completion, and the daily restart
// that compares whole dates.

#include <gtest/gtest.h>
#include <json/value.h>

#include "src/HonorSystem.h"
#include "support/local_time.h"

namespace {

using testsupport::LocalTime;

// Steps single honor records through HonorSystem's static functions, with the time passed in as an
// argument, so no clock, store or room is needed. Each test builds a definition, applies
// increments to a list of records and checks the target, the count, the complete and update flags
// and the returned value. That value is true only when the call completes the record. The last
// test checks how a room kind is matched against an honor's target.
Honor_type Definition(int pcate, int pframe, int type) {
  Honor_type honor;
  honor.pcate = pcate;
  honor.pframe = pframe;
  honor.type = type;
  return honor;
}

// The record's [target, count].
std::pair<int, int> Progress(const HonorRecord_type& record) {
  return {record.data[0].asInt(), record.data[1].asInt()};
}

TEST(HonorRecordTest, ANewRecordHoldsTheIncrementAndCompletesWhenItReachesTheTarget) {
  const time_t now = LocalTime(2026, 12, 14, 10, 0, 0);
  HonorRecords_type records;
  // The increment comes before the target in the call, while the record stores the target first: 2
  // towards 5 becomes [5, 2]. The two definitions differ only in pframe, and that is enough for
  // separate records.
  EXPECT_FALSE(HonorSystem::UpdateHonorRecord(records, Definition(1, 1, 0), 2, 5, now));
  EXPECT_TRUE(HonorSystem::UpdateHonorRecord(records, Definition(1, 2, 0), 7, 5, now));
  ASSERT_EQ(2u, records.size());
  EXPECT_EQ(std::make_pair(5, 2), Progress(records[0]));
  EXPECT_EQ(0, records[0].complete);
  EXPECT_EQ(0, records[0].timestamp) << "only daily records carry their day";
  EXPECT_TRUE(records[0].update);
  EXPECT_EQ(std::make_pair(5, 7), Progress(records[1])) << "a new record keeps the increment";
  EXPECT_EQ(1, records[1].complete);
}

TEST(HonorRecordTest, CountsStopAtTheTargetAndACompleteRecordIsLeftAlone) {
  const time_t now = LocalTime(2026, 12, 14, 10, 0, 0);
  const Honor_type honor = Definition(2, 1, 0);
  HonorRecords_type records;
  HonorSystem::UpdateHonorRecord(records, honor, 3, 5, now);
  records[0].update = false;  // as stored and read back
  // 3 + 4 would be 7, but an existing record is cut to its target of 5. A new record isn't cut, as
  // the test above shows.
  EXPECT_TRUE(HonorSystem::UpdateHonorRecord(records, honor, 4, 5, now));
  EXPECT_EQ(std::make_pair(5, 5), Progress(records[0]));
  EXPECT_EQ(1, records[0].complete);
  // Cleared by hand so that the check below can tell whether the next call touched the record.
  records[0].update = false;
  EXPECT_FALSE(HonorSystem::UpdateHonorRecord(records, honor, 1, 5, now + 86400 * 400));
  EXPECT_FALSE(records[0].update) << "a non-daily honor stays complete for ever";
  EXPECT_EQ(std::make_pair(5, 5), Progress(records[0]));
}

TEST(HonorRecordTest, ARecordWithoutTwoElementsRestartsFromTheIncrement) {
  const time_t now = LocalTime(2026, 12, 14, 10, 0, 0);
  // One record with the definition's pcate and pframe, so the update finds it instead of adding
  // another. Its data holds the target but no count, and the count starts at the increment of 2.
  HonorRecords_type records(1);
  records[0].pcate = 2;
  records[0].pframe = 1;
  records[0].data = Json::Value(Json::arrayValue);
  records[0].data.append(5);
  EXPECT_FALSE(HonorSystem::UpdateHonorRecord(records, Definition(2, 1, 0), 2, 5, now));
  EXPECT_EQ(std::make_pair(5, 2), Progress(records[0]));
}

TEST(HonorRecordTest, ADailyHonorRestartsOnAnotherDateOnly) {
  // Whole dates decide, not elapsed time: one second across midnight restarts, almost 24 hours
  // within a day doesn't. 29 Feb 2028 and 1 Mar 2029 are both day 60 of their year, so comparing
  // the day of the year alone would miss that restart.
  const struct {
    const char* name;
    time_t advanced;
    time_t later;
    bool restarts;
  } cases[] = {
      {"later the same day", LocalTime(2026, 12, 14, 0, 0, 1), LocalTime(2026, 12, 14, 23, 59, 59),
       false},
      {"the next day", LocalTime(2026, 12, 14, 23, 59, 59), LocalTime(2026, 12, 15, 0, 0, 0), true},
      {"31 Dec to 1 Jan", LocalTime(2026, 12, 31, 22, 0, 0), LocalTime(2027, 1, 1, 8, 0, 0), true},
      {"the same day of the year a year on", LocalTime(2026, 3, 1, 10, 0, 0),
       LocalTime(2027, 3, 1, 10, 0, 0), true},
      {"the same day of the month a month on", LocalTime(2026, 11, 14, 10, 0, 0),
       LocalTime(2026, 12, 14, 10, 0, 0), true},
      {"day 60 of a leap year and of the next", LocalTime(2028, 2, 29, 10, 0, 0),
       LocalTime(2029, 3, 1, 10, 0, 0), true},
  };
  for (const auto& c : cases) {
    const Honor_type daily = Definition(3, 1, HonorSystem::kDailyHonor);
    HonorRecords_type records;
    // An increment equal to the target completes the record at once. A restarted record completes
    // again with the same [2, 2], so only the returned value and the update flag show a restart.
    HonorSystem::UpdateHonorRecord(records, daily, 2, 2, c.advanced);
    ASSERT_EQ(1, records[0].complete) << c.name;
    records[0].update = false;
    EXPECT_EQ(c.restarts, HonorSystem::UpdateHonorRecord(records, daily, 2, 2, c.later)) << c.name;
    EXPECT_EQ(c.restarts, records[0].update) << c.name;
    EXPECT_EQ(std::make_pair(2, 2), Progress(records[0])) << c.name;
  }
}

TEST(HonorRecordTest, ARoomKindIsNamedAloneOrInAList) {
  Json::Value list(Json::arrayValue);
  list.append("E1");
  list.append("G0");
  // A single value must equal the room kind and a list must contain it; an empty list names none.
  // The number 7 matches "7", so the comparison is made on text.
  const struct {
    Json::Value target;
    const char* room_type;
    bool named;
  } cases[] = {
      {Json::Value("G0"), "G0", true},  {Json::Value("G0"), "G1", false},
      {list, "G0", true},               {list, "E2", false},
      {Json::Value(7), "7", true},       {Json::Value(Json::arrayValue), "G0", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.named, HonorSystem::CaseRoomType(c.room_type, c.target)) << c.room_type;
  }
}

}  // namespace
