// When a Redis connection tries again: at once after a loss, then after waits that double up to
// the longest one, a fresh count after every success, and nothing after the attempts allowed or
// a stop.
#include "Common/RedisRetry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using redis::RetrySchedule;
using std::chrono::milliseconds;

// The waits the schedule gives for `n` failures in a row (-1 for "no attempt").
std::vector<long> Waits(RetrySchedule* schedule, int n) {
  std::vector<long> waits;
  for (int i = 0; i < n; ++i) {
    milliseconds wait{0};
    waits.push_back(schedule->Next(&wait) ? static_cast<long>(wait.count()) : -1);
  }
  return waits;
}

TEST(RedisRetryTest, WaitsByHistory) {
  struct Case {
    const char* what;
    long longest_ms;
    int max_attempts;
    bool was_up;
    std::vector<long> waits;
  };
  const Case cases[] = {
      {"lost after it was up: at once, then doubling", 1000, 100, true,
       {0, 100, 200, 400, 800, 1000, 1000}},
      {"never up: the first wait already", 1000, 100, false, {100, 200, 400, 800, 1000}},
      {"a longest wait below the first", 30, 100, true, {0, 30, 30}},
      {"the attempts allowed run out", 1000, 3, true, {0, 100, 200, -1, -1}},
      {"no retry at all", 1000, 0, true, {-1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RetrySchedule schedule(milliseconds(c.longest_ms), c.max_attempts);
    if (c.was_up) schedule.Connected();
    EXPECT_EQ(c.waits, Waits(&schedule, static_cast<int>(c.waits.size())));
  }
}

TEST(RedisRetryTest, ASuccessStartsTheCountAndTheWaitsOver) {
  RetrySchedule schedule(milliseconds(1000), 3);
  EXPECT_EQ((std::vector<long>{100, 200}), Waits(&schedule, 2));
  schedule.Connected();
  EXPECT_EQ(RetrySchedule::State::kConnected, schedule.state());
  EXPECT_EQ((std::vector<long>{0, 100, 200, -1}), Waits(&schedule, 4));
  EXPECT_EQ(RetrySchedule::State::kGivenUp, schedule.state());
}

TEST(RedisRetryTest, AStopEndsEveryRetry) {
  RetrySchedule schedule(milliseconds(1000), 100);
  schedule.Connected();
  schedule.Stop();
  EXPECT_EQ((std::vector<long>{-1}), Waits(&schedule, 1));
  schedule.Connected();
  EXPECT_EQ(RetrySchedule::State::kStopped, schedule.state());
}

}  // namespace
