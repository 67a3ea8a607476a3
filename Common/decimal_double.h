#pragma once
// Money and chip amounts kept on a grid of tenths.

#include <cstdint>
#include <ostream>
#include <string>

// An amount of money held as a double that is always a whole number of tenths.
// Construction from a plain number and every arithmetic result are forced back onto
// the grid (truncated toward zero to tenths, after a nudge of EPSILON away from zero
// so that binary neighbours of a tenth stay on it); comparisons allow EPSILON of
// tolerance. A plain 8-byte value: copy it, pass it by value.
//
// Numbers the grid cannot hold (NaN, infinities, magnitudes whose tenths overflow a
// signed 64-bit integer) and division by a zero amount give 0 and an ERROR line.
class decimal_double {
 public:
  // Implicit on purpose: a double converts to an amount wherever one is expected.
  // Logs "accuracy loss" when `num` had digits below the tenths.
  decimal_double(double num = 0);  // NOLINT(runtime/explicit)

  double GetValue() const { return number_; }

  // Fixed-point text with `bit` decimals, `bit` clamped to 0..1; an exact half goes to
  // the even neighbour ("2.5" with 0 decimals gives "2").
  std::string str(int bit) const;

  decimal_double operator+(const decimal_double& rhs) const;
  decimal_double operator-(const decimal_double& rhs) const;
  decimal_double operator-() const;
  decimal_double operator*(const decimal_double& rhs) const;
  // A zero divisor gives 0 and an ERROR line.
  decimal_double operator/(const decimal_double& rhs) const;
  decimal_double& operator+=(const decimal_double& rhs);
  decimal_double& operator-=(const decimal_double& rhs);
  decimal_double& operator*=(const decimal_double& rhs);

  // Comparisons treat amounts closer than EPSILON as equal.
  bool operator<(const decimal_double& rhs) const;
  bool operator<=(const decimal_double& rhs) const;
  bool operator>(const decimal_double& rhs) const;
  bool operator>=(const decimal_double& rhs) const;
  bool operator==(const decimal_double& rhs) const;
  bool operator!=(const decimal_double& rhs) const;

 private:
  static constexpr int64_t DECIMAL_PLACES = 1;
  static constexpr int64_t ACCURACY = 10;  // grid steps per unit: 10^DECIMAL_PLACES
  static constexpr double EPSILON = 0.000001;

  // An amount holding `raw` moved onto the grid, without the accuracy check.
  static decimal_double FromRaw(double raw);
  // Moves number_ onto the grid. Returns false (number_ set to 0, ERROR logged) when
  // the number cannot be held.
  bool ResetAccuracy();

  double number_;
};

using fund_type = decimal_double;         // club fund amounts
using score_value_type = decimal_double;  // scores and buy-ins of the room interfaces

// Writes str(1).
std::ostream& operator<<(std::ostream& os, const decimal_double& amount);
