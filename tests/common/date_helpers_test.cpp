/*
 * Checks the date helpers, which write timestamps as local dates and turn a clock text into a
 * timestamp of the current day. Expected values are built with LocalTime or counted from
 * GetTodayBeginTs, so they hold in whichever time zone the tests run.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "Common/helper.h"
#include "support/local_time.h"

namespace {

using testsupport::LocalTime;

TEST(DateTest, DatesAreWrittenInLocalTime) {
  const time_t t = LocalTime(2024, 1, 31, 23, 59, 58);
  EXPECT_EQ(GetOnedayDate(t), "2024-01-31");
  EXPECT_EQ(GetDateTime(t), "2024-01-31 23:59:58");
  EXPECT_EQ(GetOnedayDate(LocalTime(2024, 2, 29, 0, 0, 0)), "2024-02-29");
}

TEST(DateTest, TodayBeginsAtLocalMidnight) {
  const time_t now = std::time(nullptr);
  const time_t begin = GetTodayBeginTs();
  struct tm local;
  localtime_r(&begin, &local);
  EXPECT_EQ(local.tm_hour, 0);
  EXPECT_EQ(local.tm_min, 0);
  EXPECT_EQ(local.tm_sec, 0);
  EXPECT_LE(begin, now);
  // A day on which clocks are set back lasts 25 hours, so 24 would be too tight.
  EXPECT_GT(begin + 25 * 3600, now);
  EXPECT_EQ(GetOnedayDate(begin), GetOnedayDate(now));
  EXPECT_EQ(CurrDatetime().substr(0, 10), GetOnedayDate(now));
}

struct ClockCase {
  const char* clock;
  int32_t after_midnight;
};

TEST(DateTest, ClockTimeTodayCountsFromMidnight) {
  // Missing or unreadable pieces count as 0 and a fourth is ignored: 1:2:3:4 is 3600 + 120 + 3 =
  // 3723.
  const ClockCase cases[] = {
      {"10", 36000},  {"09:30", 34200}, {"24:00:00", 86400}, {"1:2:3:4", 3723},
      {"x:30", 1800}, {"7:", 25200},    {"0:0:5", 5},        {"::", 0},
  };
  for (const ClockCase& c : cases) {
    SCOPED_TRACE(c.clock);
    int32_t begin;
    int32_t ts;
    do {  // retry should the day change between the two readings
      begin = static_cast<int32_t>(GetTodayBeginTs());
      ts = GetTodayTs(c.clock);
    } while (begin != static_cast<int32_t>(GetTodayBeginTs()));
    EXPECT_EQ(ts - begin, c.after_midnight);
  }
  // An empty text gives timestamp 0, not today's midnight.
  EXPECT_EQ(GetTodayTs(""), 0);
}

}  // namespace
