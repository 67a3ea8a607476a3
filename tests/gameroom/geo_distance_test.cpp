/*
 * Pins two helpers at their edges: CalcDistance, which answers in whole metres and has a largest
 * value it can return, and isNum, which accepts a text only if the whole of it is one finite
 * number.
 */
#include "src/GeoDistance.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

TEST(CalcDistanceTest, WholeMetresTruncated) {
  EXPECT_EQ(0, CalcDistance(31.2f, 121.5f, 31.2f, 121.5f));
  EXPECT_EQ(99, CalcDistance(0, 0, 0.00089f, 0));
  EXPECT_EQ(100, CalcDistance(0, 0, 0.0009f, 0));
  EXPECT_EQ(157425, CalcDistance(0, 0, 1, 1));
  EXPECT_EQ(CalcDistance(0, 0, 1, 1), CalcDistance(1, 1, 0, 0));
}

TEST(CalcDistanceTest, BeyondThirtyTwoBitsReadsAsTheLargestDistance) {
  // No error is reported past the range: 10 degrees each way, half the globe and unusable
  // coordinates give the same 214748, so that value means "this far or unknown".
  EXPECT_EQ(214748, CalcDistance(0, 0, 10, 10));
  EXPECT_EQ(214748, CalcDistance(0, 0, 0, 180));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(214748, CalcDistance(nan, 0, 0, 0));
  EXPECT_EQ(214748, CalcDistance(0, 0, std::numeric_limits<float>::infinity(), 0));
}

TEST(IsNumTest, OneDecimalNumberWithBlanksAround) {
  // "1e999" is written like a number but overflows a double, so it is refused together with "nan"
  // and "inf".
  const std::pair<const char*, bool> cases[] = {
      {"12.5", true}, {" 12.5 ", true}, {"-0.3", true}, {"1e2", true},
      {"", false},    {" ", false},     {"12a", false}, {"1 2", false},
      {"nan", false}, {"inf", false},   {"1e999", false},
  };
  for (const auto& [text, number] : cases) EXPECT_EQ(number, isNum(text)) << "'" << text << "'";
}

}  // namespace
