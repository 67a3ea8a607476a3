/*
 * Builds tiles and melds from plain integers and renders values through their stream operators.
 * The named melds all go through Meld, so the kind constant alone separates a pung from a
 * concealed one.
 */
#pragma once
// Short ways to write tiles and melds in mahjong tests: Tiles({11, 12, 13}).

#include <initializer_list>
#include <sstream>
#include <string>

#include "poker/MaJiangBucket.h"
#include "poker/MaJiangCard.h"

namespace mahjong_test {

inline Cards_type Tiles(std::initializer_list<int> values) {
  Cards_type tiles;
  for (int value : values) tiles.push_back(Card(value));
  return tiles;
}

inline Bucket Meld(int kind, std::initializer_list<int> values) {
  return Bucket(kind, Tiles(values));
}

inline Bucket Pung(int value) { return Meld(majiang::kBucketKe, {value, value, value}); }
inline Bucket ConcealedPung(int value) { return Meld(majiang::kBucketAnKe, {value, value, value}); }
inline Bucket Pair(int value) { return Meld(majiang::kBucketDuiZi, {value, value}); }
// The face is not checked: RunOf(18) would list 18, 19 and 20, and 20 is no tile.
inline Bucket RunOf(int first) {
  return Meld(majiang::kBucketShunZi, {first, first + 1, first + 2});
}

template <typename T>
std::string Print(const T& value) {
  std::ostringstream os;
  os << value;
  return os.str();
}

}  // namespace mahjong_test
