#include "src/GeoDistance.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <sstream>

namespace {

constexpr float kEarthRadiusKm = 6378.137f;
constexpr size_t kMaxCoordinateText = 64;

// The one decimal number of the text, blanks around it allowed; nullopt when there is none or
// it overflows a double.
std::optional<double> ReadNumber(const std::string& text) {
  std::istringstream in(text);
  double value;
  if (!(in >> value)) return std::nullopt;
  in >> std::ws;
  if (!in.eof()) return std::nullopt;
  return value;
}

// The coordinate of the text when it is a number within [-bound, bound].
std::optional<double> ReadCoordinate(const std::string& text, double bound) {
  if (text.size() > kMaxCoordinateText) return std::nullopt;
  const std::optional<double> value = ReadNumber(text);
  // The comparison is false for a NaN, so only finite numbers in range pass.
  if (!value || !(std::fabs(*value) <= bound)) return std::nullopt;
  return value;
}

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

bool isNum(const std::string& text) { return ReadNumber(text).has_value(); }

std::optional<GeoPosition> ReadPosition(const std::string& longitude, const std::string& latitude) {
  const std::optional<double> lati = ReadCoordinate(latitude, 90);
  const std::optional<double> longi = ReadCoordinate(longitude, 180);
  if (!lati || !longi) return std::nullopt;
  // Within the bounds every value converts to a float; the tiniest round to zero.
  return GeoPosition{static_cast<float>(*lati), static_cast<float>(*longi)};
}
