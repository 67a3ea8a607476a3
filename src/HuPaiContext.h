#pragma once
// The context of a winning hand (RoomListener::HU_PAI): who won, with how many fan, how much,
// and whether the win knocked an opponent out. Built by a room that raises the event; the
// award pool, the honor system and the round tracer read it.

#include <cstdint>

#include "db/DataRecords.h"
#include "src/RoomListener.h"

class HuPaiContext : public RoomListener::Context {
 public:
  // `room` raises the event (never null); `player` won (may be null).
  HuPaiContext(RoomInterface* room, PlayerInterface* player, int32_t fan, chips_type win_gold,
               int32_t double_count, int32_t task_double, bool ko)
      : Context(room, player, 0, 0, ""),
        fan_(fan),
        win_gold_(win_gold),
        double_count_(double_count),
        task_double_(task_double),
        ko_(ko) {}

  int32_t fan_;           // fan count of the winning hand
  chips_type win_gold_;   // amount won
  int32_t double_count_;  // doublings of the win
  int32_t task_double_;   // doublings earned through the room's task
  bool ko_;               // the win knocked an opponent out
};
