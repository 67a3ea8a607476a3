#pragma once
// The records of the hundred-player room besides its seats: a player shown at the table, the
// settings row of the room's money type and a system banker persona.

#include <cstdint>
#include <string>

#include "Common/decimal_double.h"

// One player shown at the table: the banker, a tycoon or a lucky star.
struct ShowPlayInfo {
  enum Identity { kNone = 0, kBanker = 1, kTycoon = 2, kLuckyStar = 3 };

  int Identity = kNone;
  fund_type ClubFund = 0;  // the player's fund; the banker's: the banker's fund
  int Playerid = 0;
  int Ranking = 0;  // place within its group, from 1
  std::string Name;
  std::string FaceUlr;

  void Clear() { *this = ShowPlayInfo(); }
};

// The room's settings, one row of `texas_100_game_config` for the room's money type.
struct GameConfig {
  int32_t banUp = 0;        // least balance to queue for and take the banker seat
  int32_t banDown = 0;      // a banker at or below it steps down
  int32_t banMaxCount = 0;  // rounds after which a banker steps down
  int32_t banMinCount = 0;  // shown to clients only
  int32_t sysDealCarry = 0;  // fund shown for the configured system banker
  decimal_double priPool = 0;  // jackpot pool
  decimal_double stoPool = 0;  // reservoir pool
  double priPro = 0;           // percent of the system's win into the jackpot
  double stoPro = 0;           // into the reservoir
  double agentPro = 0;         // returned to agents
  int32_t fkPro = 0;           // percent of the jackpot paid for four of a kind
  int32_t sfPro = 0;           // for a straight flush
  int32_t rfPro = 0;           // for a royal flush
  decimal_double bet_max_ = 100;  // cap of one player's stakes in a round

  // The settings a room plays with when its row is missing or refused.
  void init();
  // Everything 0 but the bet cap, 100.
  void Clear() { *this = GameConfig(); }
};

// A system banker persona, one row of `texas_100_sys_dealer_player`.
struct SysDealerInfo {
  int32_t mid = 0;
  int32_t sex = 0;
  decimal_double score = 0;  // its banker balance and shown fund
  std::string name;
  std::string icon;

  void Clear() { *this = SysDealerInfo(); }
};
