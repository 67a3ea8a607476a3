#pragma once
// The distance test of rooms that keep players who sit close together apart (GPS rooms):
// the great-circle distance between two reported positions, and the reading of a reported
// position, which a client sends as two free texts.

#include <optional>
#include <string>

// A place on earth in degrees.
struct GeoPosition {
  float latitude;
  float longitude;
};

// Whole metres between two positions given in degrees (haversine on a sphere of radius
// 6378.137 km). Computed in tenths of a millimetre held in 32 bits, so every distance from
// about 214.7 km upward reads 214748 m; never negative. Coordinates that are not finite give
// that same largest distance, so they never count as close.
int CalcDistance(float lati1, float long1, float lati2, float long2);

// Whether the text is one decimal number, blanks around it allowed: "12.5" and " 3 " are,
// "", "12a" and "1 2" are not.
bool isNum(const std::string& text);

// The place the two texts name: each at most 64 characters, one decimal number (as isNum reads
// it), the latitude finite and within [-90, 90], the longitude within [-180, 180]. Anything
// else, a number no float can hold included, is no place (nullopt): a client that sends it has
// no position, and a text held from elsewhere that is one is left out of every distance test.
// Never throws.
std::optional<GeoPosition> ReadPosition(const std::string& longitude, const std::string& latitude);
