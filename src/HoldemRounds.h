#pragma once
// The betting rounds of a hold'em or Omaha hand, in the numbers the room reports through
// RoomInterface::GetBettingRound. The hold'em room walks through them; robots read them
// to size their raises.

struct HoldemRounds {
  enum BettingRound : int { Begin = 1, Preflop = 2, Flop = 3, Turn = 4, River = 5, End = 6 };
};
