#pragma once
// What a room keeps of a player who left (GameRoom::SeatDZ), written out field by field, so that
// a test compares a whole record at once and a difference names its field; and a player whose
// figures all differ, so that a field filled from the wrong figure shows.

#include <string>

#include "src/GameRoom.h"

namespace roomtest {

class FakePlayer;

// Gives `player` a distinct value in every figure a room may keep when he leaves: chips, result,
// buy-in, insurance figures, extensions, fees, ante and blinds, the carry amount, a normal-game
// mark, profile, and a carry record of room `roomid` and of one other room; with `applied`, one
// approved application of 200 made at time 100 besides.
void GiveDistinctFigures(FakePlayer* player, int roomid, bool applied);

// What Describe writes of player `uid`'s record after GiveDistinctFigures(player, roomid,
// applied) in a room that keeps every one of those figures.
std::string RecordOfDistinctFigures(int uid, int roomid, bool applied);

// The record as "field=value" lines in declaration order (amounts with their one decimal; the
// applications as "time:state:gold", the carry records as "room:carry:top-ups").
std::string Describe(const GameRoom::SeatDZ& record);

}  // namespace roomtest
