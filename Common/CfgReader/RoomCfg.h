#pragma once
// The room configuration records every room is built from: the server's own
// configuration (filled from its game_servers row) and the levels of RoomCfgReader.

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct roombasecfg_type {
  uint64_t seat = 0;       // seats per table
  uint64_t maxplayer = 0;  // players admitted to a room
  std::string type;        // room type name; the server's own configuration leaves it empty
  int32_t type_id_ =
      0;          // play type: 23 hold'em, 24 Omaha, 25 Big Pineapple, 26 hundred, 27 lottery
  int count = 0;  // rooms to create at start-up
};

enum TaxesMode { FIXED_TAXES_MODE = 0, RATIO_TAXES_MODE = 1 };

struct RoomInfo : roombasecfg_type {
  int64_t doubled_chips = 0;  // the level's stake
  int32_t max_multiplying_power = 0;
  int64_t minchips = 0;  // chip bounds of the level
  int64_t maxchips = 0;
  time_t bettime = 0;
  int64_t taxation = 0;
  int32_t fan_200 = 0;  // bonus for four of a kind
  int32_t fan_500 = 0;  // bonus for a straight flush
  int32_t fan_800 = 0;  // bonus for a royal flush
  int32_t robot_mode = 0;
  uint64_t max_robot_amount = 0;  // robots wanted in a room of the level
  TaxesMode taxes_mode = FIXED_TAXES_MODE;
};

struct roomlevelcfg_type : RoomInfo {
  int32_t begin = 0;  // room numbers of the level
  int32_t end = 0;
};

using RoomsCfg = std::vector<roomlevelcfg_type>;
