#pragma once
// The seats of a hold'em or Omaha table as the betting sees them: which seats are in the hand,
// which are still live, which can still act, who leads the betting and what each seat has to
// call, and the walks round the table from any seat. A view over the room's table that keeps
// nothing of its own; the room answers its turn-order and counting queries through it.
//
// Terms: a seat is *in the hand* when it holds a player and its ready bit is set; *live* when it
// is in the hand and has not folded; it *can act* when it is live and not all-in. A seat's
// *hand total* is the sum of everything it put in during the hand (DataOfDeZhou::GetTotalFactor).
// Seat numbers run from 1; 0 means "no seat".

#include <ctime>

#include "Common/decimal_double.h"
#include "src/Table.h"

class HoldemSeats {
 public:
  // The value of DataOfDeZhou::last_op for a seat that has put its whole stack in.
  static constexpr int kAllin = 5;

  // `table` (not owned) must outlive the view.
  explicit HoldemSeats(Table* table) : table_(table) {}

  // In the hand (GameRoom::NewIsValidSeat) and not folded.
  static bool Live(const Seat* seat);
  // Live and not all-in.
  static bool CanAct(const Seat* seat);
  static bool IsAllin(const Seat* seat);
  // The seat's total in the hand.
  static decimal_double Total(const Seat* seat);

  // The seat with that number, or null outside the table.
  Seat* At(int no) const { return table_->At(no); }

  // The next visible seat after `seat`, occupied or not, wrapping from the last seat to seat 1
  // (which is taken after the wrap whatever its visibility); 1 for 0.
  int Next(int seat) const;
  // The first seat after `seat` that is live, walking at most 100 seats; 0 (logged) for 0 or
  // when there is none.
  int NextValid(int seat) const;
  // The same under the name the betting code logs; 0 (logged) when there is none.
  int NextLive(int seat) const;
  // The next seat that can still act: the next live seat, passing over all-in seats; 0 when
  // more than `max_skips` seats were passed over or none is live.
  int NextReal(int seat, int max_skips) const;

  // The leading seat: the seat in the hand with the largest hand total; among equal totals the
  // last one in seat order that is not all-in (an all-in seat leads only with a strictly larger
  // total). 0 when no seat is in the hand.
  int Leader() const;
  // What `seat` has to put in to match the leader: the leader's total (0 when negative) minus
  // the seat's own total; 0 when there is no leader. May be negative for no seat of a hand.
  decimal_double ToCall(int seat) const;

  int NotAllinCount() const;
  int AllinCount() const;
  // The number of seats in the hand.
  int InHandCount() const;

  // True when the bets of the round are level: every live seat that is not all-in has the same
  // total, and the leader is not an all-in seat that somebody who can act still has to answer.
  bool BetsLevel() const;
  // Before the flop: true while some live seat has still to be offered its first turn. The live
  // seats are scanned in seat order; an unoffered seat other than the blinds answers true, and
  // the first blind seat met answers whether it has only posted (`preflop`: the street is the
  // pre-flop one).
  bool HasNotActed(int sb, int bb, bool preflop) const;
  // The end of a betting round for every seat in the hand: a final check entry (a trailing 0)
  // leaves the seat's list of amounts, and its turn count and chips in front go to 0.
  void CleanZeroFactor();

  // The room's first dealer: the seat in the hand that sat down first, strictly before `now`
  // (the lower seat number among equal times); else the first seat in the hand; 0 when the hand
  // has none.
  int FirstDealer(time_t now) const;
  // Marks the positions of a hand: the dealer's seat is BTN, then, walking every visible seat
  // from it with Next, the i-th seat (i = 2 .. `player_count`) gets SB, BB, UTG1 and then the
  // last marks of the nine-seat order, so a smaller table leaves the middle marks out. Nothing
  // when the dealer's seat does not exist.
  void MarkPositions(int dealer, int player_count);

 private:
  static constexpr int kMaxWalk = 100;

  Table* table_;
};
