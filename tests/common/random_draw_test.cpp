/*
 * Checks the random helpers for integers and fund amounts, and the smaller and larger of two
 * amounts. The fixture restarts rand() from one seed before each of its tests, so the draws do not
 * depend on earlier tests. Small ranges are drawn from hundreds of times, enough to see each
 * possible value.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "Common/helper.h"

namespace {

// Seeds rand() and tells whether a call drew from it.
class RandomDrawTest : public testing::Test {
 protected:
  void SetUp() override { std::srand(kSeed); }

  static bool DrewFromGenerator(void (*call)()) {
    // After the same seed rand() repeats its sequence. If the call drew nothing, the number after
    // it is the first of the sequence and equals the first one after reseeding.
    std::srand(kSeed);
    call();
    const int next = std::rand();
    std::srand(kSeed);
    return next != std::rand();
  }

  static constexpr unsigned kSeed = 20240131;
};

TEST_F(RandomDrawTest, EqualBoundsReturnWithoutDrawing) {
  EXPECT_EQ(RandInt(5, 5), 5);
  EXPECT_EQ(RandFundType(2.0, 2.0).GetValue(), 2.0);
  EXPECT_FALSE(DrewFromGenerator([] { RandInt(5, 5); }));
  EXPECT_FALSE(DrewFromGenerator([] { RandFundType(2.0, 2.0); }));
  EXPECT_TRUE(DrewFromGenerator([] { RandInt(1, 6); }));
}

TEST_F(RandomDrawTest, IntegersCoverBothBoundsInEitherOrder) {
  for (const auto& [lo, hi] : {std::pair{1, 6}, std::pair{6, 1}, std::pair{-3, 2}}) {
    std::set<int> seen;
    for (int i = 0; i < 600; ++i) seen.insert(RandInt(lo, hi));
    EXPECT_EQ(*seen.begin(), std::min(lo, hi));
    EXPECT_EQ(*seen.rbegin(), std::max(lo, hi));
    // Counts both bounds: -3 to 2 gives 5 + 1 = 6 values.
    EXPECT_EQ(seen.size(), static_cast<size_t>(std::abs(hi - lo) + 1));
  }
}

TEST_F(RandomDrawTest, SpanWiderThanAnIntStillReachesBothHalves) {
  bool negative = false;
  bool positive = false;
  for (int i = 0; i < 100; ++i) {
    // The bounds lie 4000000000 apart, more than a 32-bit int holds, so the span cannot be
    // computed as an int.
    const int n = RandInt(-2000000000, 2000000000);
    ASSERT_GE(n, -2000000000);
    ASSERT_LE(n, 2000000000);
    (n < 0 ? negative : positive) = true;
  }
  EXPECT_TRUE(negative);
  EXPECT_TRUE(positive);
}

TEST_F(RandomDrawTest, AmountsCoverEveryTenthInEitherOrder) {
  const std::set<double> tenths = {0.5, 0.6, 0.7, 0.8, 0.9, 1.0};
  for (const auto& [lo, hi] : {std::pair{0.5, 1.0}, std::pair{1.0, 0.5}}) {
    std::set<double> seen;
    for (int i = 0; i < 600; ++i) seen.insert(RandFundType(lo, hi).GetValue());
    // Compares doubles exactly, so each amount must be the very double that the literal gives.
    EXPECT_EQ(seen, tenths);
  }
  std::set<double> seen;
  for (int i = 0; i < 100; ++i) seen.insert(RandFundType(0.0, 0.1).GetValue());
  EXPECT_EQ(seen, (std::set<double>{0, 0.1}));
}

struct MinMaxCase {
  double lhs;
  double rhs;
  double min;
  double max;
};

// 0.1 + 0.2 is slightly above 0.3 as a double, yet both results must be exactly 0.3.
TEST(FundMinMaxTest, PicksTheSmallerAndTheLarger) {
  const MinMaxCase cases[] = {
      {1, 2, 1, 2}, {2, 1, 1, 2}, {-0.5, 0.5, -0.5, 0.5}, {0.3, 0.1 + 0.2, 0.3, 0.3}};
  for (const MinMaxCase& c : cases) {
    EXPECT_EQ(GetMinFundType(c.lhs, c.rhs).GetValue(), c.min);
    EXPECT_EQ(GetMaxFundType(c.lhs, c.rhs).GetValue(), c.max);
  }
}

}  // namespace
