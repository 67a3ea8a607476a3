// The room's minimal answer for the hand's end, which the room framework requires of every
// room, until the full operation lands in the file of its concern (whoever lands it deletes its
// definition here).

#include "bigpinea/BigPineaRoom.h"

void BigPineaRoom::OnGameOver(bool /*end*/) {
  betting_round_ = BettingRound::GameEnd;
  game_state_ = Waiting;
}

