// The per-source bound on log lines: a burst a window per key, the rest counted and reported.
#include <gtest/gtest.h>

#include <vector>

#include "src/LogRateLimit.h"

namespace {

class LogRateLimitTest : public ::testing::Test {
 protected:
  // What Allow answers for `key` at `seconds`: -1 when held back, else the count reported.
  int At(int seconds, int64_t key) {
    now_ = LogRateLimit::Clock::time_point{} + std::chrono::seconds(1000 + seconds);
    int held_back = -7;
    return limit_.Allow(key, &held_back) ? held_back : -1;
  }

  LogRateLimit::Clock::time_point now_;
  LogRateLimit limit_{3, std::chrono::seconds(60), [this] { return now_; }};
};

TEST_F(LogRateLimitTest, ABurstAWindowPerKeyAndTheHeldBackCountWithTheNextLine) {
  struct Step {
    int seconds;
    int64_t key;
    int answer;
  };
  // Key 8 is another sender, with a window of his own.
  const Step steps[] = {
      {0, 7, 0},  {0, 7, 0},  {1, 7, 0},  {1, 7, -1},  {30, 7, -1},  {30, 8, 0},  {59, 7, -1},
      {60, 7, 3}, {61, 7, 0}, {62, 7, 0}, {63, 7, -1}, {119, 7, -1}, {120, 7, 2},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(s.answer, At(s.seconds, s.key)) << "key " << s.key << " at " << s.seconds << " s";
  }
}

TEST_F(LogRateLimitTest, AQuietKeyIsForgottenButItsHeldBackCountIsNot) {
  for (int i = 0; i < 5; ++i) At(0, 1);
  for (int key = 100; key < 110; ++key) At(10, key);
  // Long after every window ended: the quiet keys start afresh, key 1 reports its two.
  EXPECT_EQ(2, At(600, 1));
  EXPECT_EQ(0, At(600, 100));
}

}  // namespace
