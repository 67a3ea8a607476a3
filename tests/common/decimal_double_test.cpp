/*
 * Checks decimal_double, an amount kept on a grid of tenths. Construction and arithmetic cut
 * toward zero to the next tenth, after forgiving the tiny errors of binary fractions, so
 * comparisons and map keys work on clean tenths. Only construction reports lost digits. Amounts
 * out of range and divisions by zero become 0 with an error line. The tests read these lines
 * through a LogCapture, which has to exist before the operation under test.
 */
#include "Common/decimal_double.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <sstream>

#include "support/log_capture.h"

namespace {

using testsupport::LogCapture;

constexpr char kAccuracyLine[] = "(ERROR) decimal_double|accuracy loss";
constexpr char kRangeLine[] = "(ERROR) ResetAccuracy|amount out of range, set to 0";

struct ConstructionCase {
  double input;
  double stored;
  bool logs_accuracy;
};

// Plain truncation would turn 2.9999995 into 2.9, so a number that close to a tenth is taken as
// that tenth and logs nothing. One that is truly between tenths is cut toward zero and logged:
// 2.96 becomes 2.9 and -2.96 becomes -2.9.
TEST(DecimalDoubleTest, ConstructionPutsTheNumberOnTheGridOfTenths) {
  const ConstructionCase cases[] = {
      {2.96, 2.9, true},       {-2.96, -2.9, true},     {1.35, 1.3, true},
      {-1.35, -1.3, true},     {0.05, 0, true},         {-0.05, 0, true},
      {1234.56, 1234.5, true}, {0.1 + 0.2, 0.3, false}, {2.3, 2.3, false},
      {0.3, 0.3, false},       {7, 7, false},           {2.9999995, 3, false},
      {-0.9999995, -1, false}, {0.0000001, 0, false},   {-0.0000001, 0, false},
      {0, 0, false},
  };
  for (const ConstructionCase& c : cases) {
    SCOPED_TRACE(c.input);
    LogCapture log;
    const decimal_double amount(c.input);
    EXPECT_EQ(amount.GetValue(), c.stored);
    // Checked apart from the value because -0.0 == 0.0 is true, so the comparison above would not
    // notice a negative zero.
    EXPECT_EQ(std::signbit(amount.GetValue()), c.stored < 0) << "a zero must not be negative";
    EXPECT_EQ(log.Count(google::GLOG_ERROR, kAccuracyLine), c.logs_accuracy ? 1 : 0) << log.Dump();
  }
}

TEST(DecimalDoubleTest, AmountTruncatedToZeroPrintsWithoutMinusSign) {
  EXPECT_EQ(decimal_double(-0.05).str(1), "0.0");
}

TEST(DecimalDoubleTest, AccuracyLossLineNamesTheThreeNumbers) {
  LogCapture log;
  decimal_double amount(2.96);
  ASSERT_EQ(log.Entries().size(), 1u) << log.Dump();
  EXPECT_EQ(log.Entries()[0].severity, google::GLOG_ERROR);
  EXPECT_EQ(log.Entries()[0].message,
            "(ERROR) decimal_double|accuracy loss,diff:0.06 orig_num:2.96 adjust_num:2.9");
}

TEST(DecimalDoubleTest, DefaultAmountIsZero) {
  const decimal_double amount;
  EXPECT_EQ(amount.GetValue(), 0);
  EXPECT_EQ(amount.str(1), "0.0");
}

enum class Op { kAdd, kSub, kMul, kDiv, kNeg };

struct ArithmeticCase {
  double lhs;
  Op op;
  double rhs;
  double result;
};

// Runs the operator a table row names; kNeg ignores rhs.
decimal_double Apply(decimal_double lhs, Op op, decimal_double rhs) {
  switch (op) {
    case Op::kAdd:
      return lhs + rhs;
    case Op::kSub:
      return lhs - rhs;
    case Op::kMul:
      return lhs * rhs;
    case Op::kDiv:
      return lhs / rhs;
    case Op::kNeg:
      return -lhs;
  }
  return {};
}

TEST(DecimalDoubleTest, ArithmeticResultsAreCutToTenthsWithoutLogging) {
  const ArithmeticCase cases[] = {
      {0.5, Op::kMul, 0.5, 0.2},   {0.1, Op::kMul, 0.1, 0},   {2.5, Op::kMul, 1.1, 2.7},
      {10, Op::kDiv, 3, 3.3},      {-10, Op::kDiv, 3, -3.3},  {0.5, Op::kDiv, 0.1, 5},
      {1.0, Op::kSub, 0.7, 0.3},   {0.3, Op::kSub, 0.1, 0.2}, {0.1, Op::kAdd, 0.2, 0.3},
      {-0.3, Op::kAdd, 0.1, -0.2}, {2.3, Op::kNeg, 0, -2.3},  {0, Op::kNeg, 0, 0},
  };
  for (const ArithmeticCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lhs << " op" << static_cast<int>(c.op) << " " << c.rhs);
    const decimal_double lhs(c.lhs), rhs(c.rhs);
    LogCapture log;
    const decimal_double result = Apply(lhs, c.op, rhs);
    EXPECT_EQ(result.GetValue(), c.result);
    EXPECT_EQ(std::signbit(result.GetValue()), c.result < 0) << "a zero must not be negative";
    EXPECT_TRUE(log.Entries().empty()) << log.Dump();
  }
}

// Ten additions of 0.1 to a plain double end just below 1. Here each step returns to the grid, so
// the error cannot build up and the result can be compared exactly.
TEST(DecimalDoubleTest, CompoundAssignmentsStayOnTheGrid) {
  decimal_double balance(1.0);
  for (int i = 0; i < 10; ++i) balance -= 0.1;
  EXPECT_EQ(balance.GetValue(), 0);
  EXPECT_EQ(balance.str(1), "0.0");

  decimal_double pot;
  for (int i = 0; i < 10; ++i) pot += 0.1;
  EXPECT_EQ(pot.GetValue(), 1);
  pot *= 2.5;
  EXPECT_EQ(pot.GetValue(), 2.5);
}

struct ComparisonCase {
  double lhs;
  double rhs;
  bool less;
  bool equal;
};

// Both sides are put on the grid before they are compared, so -2.96 has already become -2.9 and
// equals it.
TEST(DecimalDoubleTest, ComparisonsTreatNeighboursOfATenthAsEqual) {
  const ComparisonCase cases[] = {
      {0.3, 0.1 + 0.2, false, true}, {2.3, 2.29999999999999982, false, true},
      {0.2, 0.3, true, false},       {0.3, 0.2, false, false},
      {-0.1, 0, true, false},        {-2.9, -2.96, false, true},
      {0, -0.0000001, false, true},  {100000.1, 100000.2, true, false},
  };
  for (const ComparisonCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lhs << " vs " << c.rhs);
    const decimal_double a(c.lhs), b(c.rhs);
    const bool greater = !c.less && !c.equal;
    EXPECT_EQ(a < b, c.less);
    EXPECT_EQ(a <= b, c.less || c.equal);
    EXPECT_EQ(a > b, greater);
    EXPECT_EQ(a >= b, greater || c.equal);
    EXPECT_EQ(a == b, c.equal);
    EXPECT_EQ(a != b, !c.equal);
  }
}

// A map treats two keys as the same when neither is less than the other. 0.1 + 0.2 therefore finds
// the entry of 0.3 and overwrites its 1 with 2.
TEST(DecimalDoubleTest, OrderedMapsKeyEqualAmountsOnce) {
  std::map<decimal_double, int> by_blind;
  by_blind[0.3] = 1;
  by_blind[0.1 + 0.2] = 2;
  by_blind[0.2] = 3;
  ASSERT_EQ(by_blind.size(), 2u);
  EXPECT_EQ(by_blind.at(0.3), 2);
  EXPECT_EQ(by_blind.begin()->first.GetValue(), 0.2);
}

struct TextCase {
  double amount;
  const char* one_decimal;
  const char* no_decimal;
};

// The argument of str only chooses between one decimal, for 1 and 5 alike, and none, for 0 and -1.
// Without a decimal, an exact half goes to the even neighbour: 2.5 prints as 2 and 3.5 as 4. The
// stream operator prints one decimal.
TEST(DecimalDoubleTest, TextHasZeroOrOneDecimalWithHalvesToEven) {
  const TextCase cases[] = {
      {2.9, "2.9", "3"}, {3, "3.0", "3"},      {2.5, "2.5", "2"},    {3.5, "3.5", "4"},
      {0.5, "0.5", "0"}, {1.5, "1.5", "2"},    {12.3, "12.3", "12"}, {-0.5, "-0.5", "-0"},
      {0, "0.0", "0"},   {-2.9, "-2.9", "-3"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.amount);
    const decimal_double amount(c.amount);
    EXPECT_EQ(amount.str(1), c.one_decimal);
    EXPECT_EQ(amount.str(5), c.one_decimal);
    EXPECT_EQ(amount.str(0), c.no_decimal);
    EXPECT_EQ(amount.str(-1), c.no_decimal);
    std::ostringstream os;
    os << amount;
    EXPECT_EQ(os.str(), c.one_decimal);
  }
}

// These inputs must produce the range line alone, without an accuracy line for the drop to 0.
TEST(DecimalDoubleTest, UnrepresentableNumbersBecomeZeroWithAnErrorLine) {
  const double cases[] = {std::numeric_limits<double>::quiet_NaN(),
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity(),
                          1e18,
                          -1e18,
                          1e300};
  for (double input : cases) {
    SCOPED_TRACE(input);
    LogCapture log;
    const decimal_double amount(input);
    EXPECT_EQ(amount.GetValue(), 0);
    EXPECT_EQ(log.Count(google::GLOG_ERROR, kRangeLine), 1) << log.Dump();
    EXPECT_EQ(log.Count(google::GLOG_ERROR, kAccuracyLine), 0) << log.Dump();
  }
}

// In tenths, 9.0e17 is 9.0e18, just inside the int64 maximum of about 9.22e18, whereas the 1e18
// refused in the test above would be 1e19.
TEST(DecimalDoubleTest, LargestAmountsStillConvert) {
  LogCapture log;
  EXPECT_EQ(decimal_double(9.0e17).GetValue(), 9.0e17);
  EXPECT_EQ(decimal_double(-9.0e17).GetValue(), -9.0e17);
  EXPECT_EQ(decimal_double(123456789012.3).str(1), "123456789012.3");
  EXPECT_TRUE(log.Entries().empty()) << log.Dump();
}

TEST(DecimalDoubleTest, OverflowingProductBecomesZeroWithAnErrorLine) {
  const decimal_double big(1e15);
  LogCapture log;
  EXPECT_EQ((big * big).GetValue(), 0);
  EXPECT_EQ(log.Count(google::GLOG_ERROR, kRangeLine), 1) << log.Dump();
}

TEST(DecimalDoubleTest, DivisionByZeroGivesZeroWithAnErrorLine) {
  // 0.04 is cut to 0 on construction, so a divisor that was not zero as a double can still be zero
  // here.
  const decimal_double zero(0.04);
  const decimal_double cases[] = {5, -5, 0};
  for (const decimal_double& dividend : cases) {
    SCOPED_TRACE(dividend.GetValue());
    LogCapture log;
    EXPECT_EQ((dividend / zero).GetValue(), 0);
    EXPECT_EQ(log.Count(google::GLOG_ERROR, "(ERROR) operator/|division by zero"), 1) << log.Dump();
  }
}

}  // namespace
