#include "src/GeoDistance.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

namespace {

constexpr float kEarthRadiusKm = 6378.137f;

double Rad(double degrees) { return degrees * 3.1415926535898 / 180.0; }

}  // namespace

int CalcDistance(float lati1, float long1, float lati2, float long2) {
  const double a = Rad(lati1) - Rad(lati2);
  const double b = Rad(long1) - Rad(long2);
  double s = 2 * std::asin(std::sqrt(std::pow(std::sin(a / 2), 2) +
                                     std::cos(Rad(lati1)) * std::cos(Rad(lati2)) *
                                         std::pow(std::sin(b / 2), 2)));
  s = s * kEarthRadiusKm;
  // Tenths of a millimetre in 32 bits; what does not fit reads as the largest value.
  const double tenths = s * 10000000;
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const int32_t t = (tenths >= 0 && tenths < kMax) ? static_cast<int32_t>(tenths) : kMax;
  return std::abs(t / 10000);
}

bool isNum(const std::string& text) {
  std::istringstream in(text);
  double value;
  if (!(in >> value)) return false;
  in >> std::ws;
  return in.eof();
}
