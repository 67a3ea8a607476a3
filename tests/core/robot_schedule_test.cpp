// The robot schedule's periods: their bounds, their keys, and the local days they are
// computed on across daylight-saving changes.
#include <gtest/gtest.h>

#include "src/RobotSchedule.h"
#include "support/local_time.h"
#include "support/time_zone.h"

namespace {

using testsupport::LocalTime;

TEST(RobotSchedule, APeriodHoldsItsBeginAndNotItsEnd) {
  RobotSchedule schedule;
  schedule.Add("23_9_1.0_0.0", 1000, 2000);
  // A second begin under the same key adds a period beside the first, so 2000 to 4999 is a gap
  // that misses.
  schedule.Add("23_9_1.0_0.0", 5000, 6000);
  const struct {
    time_t ts;
    bool hit;
  } cases[] = {{999, false}, {1000, true}, {1999, true}, {2000, false},
               {4999, false}, {5000, true}, {5999, true}, {6000, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.hit, schedule.IsHit("23_9_1.0_0.0", c.ts)) << c.ts;
    // Periods belong to their exact key: the same times miss under a key that differs in one
    // number.
    EXPECT_FALSE(schedule.IsHit("23_6_1.0_0.0", c.ts)) << c.ts;
  }
}

TEST(RobotSchedule, ALaterPeriodWithTheSameBeginReplacesTheEnd) {
  RobotSchedule schedule;
  schedule.Add("k", 1000, 2000);
  // The end may move backwards: the later call wins, not the longer period, so 1500 misses
  // although the first call reached to 2000.
  schedule.Add("k", 1000, 1500);
  EXPECT_TRUE(schedule.IsHit("k", 1499));
  EXPECT_FALSE(schedule.IsHit("k", 1500));
  schedule.Clear();
  EXPECT_FALSE(schedule.IsHit("k", 1200));
  EXPECT_TRUE(schedule.keys().empty());
}

TEST(RobotSchedule, KeysWriteBothAmountsWithOneDecimal) {
  // Keys are compared as text, so a whole amount must still carry its ".0": this is the key the
  // first test adds its periods under.
  EXPECT_EQ("23_9_1.0_0.0", RobotSchedule::RoomKey(23, 9, 1, 0));
  EXPECT_EQ("23_6_2.0_2.0", RobotSchedule::RoomKey(23, 6, 2, 2));
  EXPECT_EQ("25_3_0.0_0.5", RobotSchedule::RoomKey(25, 3, 0, 0.5));
}

TEST(RobotSchedule, ClockTimesAndMidnightsFollowTheLocalDayAcrossDaylightSaving) {
  // The zone has to be in force before the cases are built, since their times are worked out as
  // local ones.
  testsupport::ScopedTimeZone berlin("Europe/Berlin");
  // 2026-03-29 has 23 hours in Berlin, 2026-10-25 has 25.
  const struct {
    const char* name;
    time_t now;
    time_t next_midnight;
  } cases[] = {
      {"evening before the spring change", LocalTime(2026, 3, 28, 22, 0, 0),
       LocalTime(2026, 3, 29, 0, 0, 0)},
      {"midnight of the short day", LocalTime(2026, 3, 29, 0, 0, 0),
       LocalTime(2026, 3, 30, 0, 0, 0)},
      {"midnight of the long day", LocalTime(2026, 10, 25, 0, 0, 0),
       LocalTime(2026, 10, 26, 0, 0, 0)},
      {"end of a year", LocalTime(2026, 12, 31, 23, 59, 59), LocalTime(2027, 1, 1, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.next_midnight, RobotSchedule::NextLocalMidnight(c.now)) << c.name;
  }
  // Adding a fixed 86400 seconds would land at 01:00 on 30 March here, and at 23:00 still on 25
  // October below.
  EXPECT_EQ(23 * 3600, RobotSchedule::NextLocalMidnight(LocalTime(2026, 3, 29, 0, 0, 0)) -
                           LocalTime(2026, 3, 29, 0, 0, 0));
  EXPECT_EQ(25 * 3600, RobotSchedule::NextLocalMidnight(LocalTime(2026, 10, 25, 0, 0, 0)) -
                           LocalTime(2026, 10, 25, 0, 0, 0));

  // A clock time after the change is read in the offset in force then.
  EXPECT_EQ(LocalTime(2026, 3, 29, 10, 30, 0),
            RobotSchedule::TodayAt(LocalTime(2026, 3, 29, 0, 0, 5), "10:30:00"));
  // The clock skips one hour before 10:30, so only 9.5 hours, 34200 seconds, have passed since
  // midnight.
  EXPECT_EQ(LocalTime(2026, 3, 29, 10, 30, 0) - LocalTime(2026, 3, 29, 0, 0, 0), 9 * 3600 + 1800);
  // A clock time already past stays on the same day, here almost 24 hours back, and its parts may
  // be single digits.
  EXPECT_EQ(LocalTime(2026, 12, 13, 0, 0, 0),
            RobotSchedule::TodayAt(LocalTime(2026, 12, 13, 23, 59, 0), "0:0:0"));
}

}  // namespace
