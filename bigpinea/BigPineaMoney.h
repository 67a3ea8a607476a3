#pragma once
// The money of a finished Big Pineapple hand, apart from the room that holds it: every pair of
// hands scored from both sides, the points turned into amounts, losses capped at the losers'
// stacks and what they paid shared exactly among the winners, and the fantasy level a finished
// hand earns. The room (BigPineaRoomGameOver.cpp) moves the amounts.

#include <map>

#include "Common/decimal_double.h"
#include "src/DataOfBigPinea.h"

class HandStrengthBp;

namespace bigpinea {

// One seat of a finished hand as the scoring sees it. Neither pointer is owned.
struct ScoredSeat {
  const HandStrengthBp* hand = nullptr;  // the seat's finished rows; null: left out
  DataOfBigPinea* data = nullptr;        // the seat's record, written by ScorePairs
};

// Scores every pair of `seats` (seat number -> seat) from both sides: each seat's record gets,
// per opponent, the row results, the royalty differences and the scoop mark, then its point
// total (GetTotalFactor) times `base_score` in `bet` and in `actual_bet`. Seats without a hand
// or a record are left out of every comparison. The records must have been cleared for the
// hand. The bets of the seats scored add up to zero.
void ScorePairs(const std::map<int, ScoredSeat>& seats, fund_type base_score);

// What a seat claims from the hand (its bet: positive won, negative lost) and the chips it
// has on the table to pay with.
struct Claim {
  fund_type bet = 0;
  fund_type stack = 0;
};

// What each seat really wins (positive) or pays (negative). A loser pays his bet, or his whole
// stack when that is smaller (never below zero). When some loser was capped the winners share
// what the losers paid in proportion to their bets, each share truncated to the room's unit (a
// whole unit with `whole_units`, else a tenth), and the units left over go one by one to the
// largest winners (the lower seat first among equal ones), so that the winners get exactly
// what the losers paid. Uncapped, every seat gets its bet.
std::map<int, fund_type> SettleClaims(const std::map<int, Claim>& claims, bool whole_units);

// The fantasy level a finished hand gives its seat for the next hand: for a seat not in fantasy
// (`level` 0 or less) the level the hand enters (queens, kings, aces or trips in front: 1 to 3;
// 0 after a foul); for a seat in fantasy 4 when it stays (trips in front or quads or better at
// the back, no foul), else 0.
int NextFantasyLevel(int level, HandStrengthBp& hand);

}  // namespace bigpinea
