#include "Common/decimal_double.h"

#include <glog/logging.h>

#include <algorithm>
#include <cmath>
#include <iomanip>
#include <sstream>

// The NaN guard and the grid nudge rely on strict IEEE arithmetic.
#ifdef __FAST_MATH__
#error "decimal_double must not be compiled with -ffast-math"
#endif

namespace {

// 2^63: scaled values must lie strictly inside (-2^63, 2^63) to convert to int64_t.
constexpr double kInt64Bound = 9223372036854775808.0;

}  // namespace

decimal_double::decimal_double(double num) : number_(num) {
  if (!ResetAccuracy()) return;
  const double diff = std::fabs(num - number_);
  if (diff > EPSILON) {
    LOG(ERROR) << "(ERROR) decimal_double|accuracy loss,diff:" << diff << " orig_num:" << num
               << " adjust_num:" << number_;
  }
}

decimal_double decimal_double::FromRaw(double raw) {
  decimal_double amount;
  amount.number_ = raw;
  amount.ResetAccuracy();
  return amount;
}

bool decimal_double::ResetAccuracy() {
  const double nudged = number_ < -EPSILON ? number_ - EPSILON : number_ + EPSILON;
  const double scaled = nudged * ACCURACY;
  // Written so that NaN fails the test too: converting it, an infinity or anything
  // beyond int64_t would be undefined behaviour.
  if (!(scaled > -kInt64Bound && scaled < kInt64Bound)) {
    LOG(ERROR) << "(ERROR) ResetAccuracy|amount out of range, set to 0, num:" << number_;
    number_ = 0;
    return false;
  }
  // The integer round trip truncates toward zero and never yields a negative zero.
  number_ = static_cast<double>(static_cast<int64_t>(scaled)) / ACCURACY;
  return true;
}

std::string decimal_double::str(int bit) const {
  std::ostringstream os;
  os << std::fixed << std::setprecision(std::clamp(bit, 0, static_cast<int>(DECIMAL_PLACES)))
     << number_;
  return os.str();
}

decimal_double decimal_double::operator+(const decimal_double& rhs) const {
  return FromRaw(number_ + rhs.number_);
}

decimal_double decimal_double::operator-(const decimal_double& rhs) const {
  return FromRaw(number_ - rhs.number_);
}

decimal_double decimal_double::operator-() const { return FromRaw(-number_); }

decimal_double decimal_double::operator*(const decimal_double& rhs) const {
  return FromRaw(number_ * rhs.number_);
}

decimal_double decimal_double::operator/(const decimal_double& rhs) const {
  // Amounts lie on the grid, so a divisor is either exactly 0 or at least a tenth.
  if (rhs.number_ == 0) {
    LOG(ERROR) << "(ERROR) operator/|division by zero, result 0, dividend:" << number_;
    return decimal_double();
  }
  return FromRaw(number_ / rhs.number_);
}

decimal_double& decimal_double::operator+=(const decimal_double& rhs) {
  return *this = *this + rhs;
}

decimal_double& decimal_double::operator-=(const decimal_double& rhs) {
  return *this = *this - rhs;
}

decimal_double& decimal_double::operator*=(const decimal_double& rhs) {
  return *this = *this * rhs;
}

bool decimal_double::operator<(const decimal_double& rhs) const {
  return number_ - rhs.number_ < -EPSILON;
}

bool decimal_double::operator<=(const decimal_double& rhs) const {
  return number_ - rhs.number_ < EPSILON;
}

bool decimal_double::operator>(const decimal_double& rhs) const {
  return number_ - rhs.number_ > EPSILON;
}

bool decimal_double::operator>=(const decimal_double& rhs) const {
  return number_ - rhs.number_ >= -EPSILON;
}

bool decimal_double::operator==(const decimal_double& rhs) const {
  return std::fabs(number_ - rhs.number_) < EPSILON;
}

bool decimal_double::operator!=(const decimal_double& rhs) const {
  return std::fabs(number_ - rhs.number_) > EPSILON;
}

std::ostream& operator<<(std::ostream& os, const decimal_double& amount) {
  return os << amount.str(1);
}
