#pragma once
// Reading the room's per-player money maps, where a player without an entry has 0.

#include "Common/decimal_double.h"

// The amount of `key` in `map` (player id -> amount); 0 without an entry.
template <typename Map>
decimal_double ValueOr0(const Map& map, int key) {
  const auto it = map.find(key);
  return it == map.end() ? decimal_double(0) : it->second;
}
