#pragma once
// The lottery's bet book for one round: per betting window (in window order, matching the
// room's per-window odds), per hand type, per player, the stakes and the odds they were booked
// at. Walks go window by window, then hand type ascending, then mid ascending.

#include <map>
#include <vector>

#include "Common/decimal_double.h"

// One player's bet on one hand type in one betting window.
struct PotInfo {
  int mid = 0;
  fund_type bet_score;  // the sum of his stakes there
  fund_type win_score;  // set by settlement on the winning type; 0 until then
  int odds = 0;         // the window's odds of the type, in tenths of the stake
};

class Pots {
 public:
  using Window = std::map<int, std::map<int, PotInfo>>;  // hand type -> mid -> pot

  void Clear() { pots_.clear(); }
  const std::vector<Window>& GetPots() const { return pots_; }
  std::vector<Window>& GetPots() { return pots_; }

  // Adds `stake` of `mid` on `type` in window `window` (0-based; the book grows to it) at
  // `odds`, the same for all his bets there.
  void Book(size_t window, int type, int mid, fund_type stake, int odds);
  // The stakes on `type` over every window: of `mid`, or of everybody when `mid` is 0.
  fund_type TypeStakes(int type, int mid) const;
  // The stakes of every type and window: of `mid`, or of everybody when `mid` is 0.
  fund_type TotalStakes(int mid) const;
  // What the banker would pay on `type` if it won: each booked pot's stake times its odds,
  // over ten, truncated as settlement pays it.
  fund_type TypePay(int type) const;
  // The rows of window `round` (hand type -> pot with win 0): for one bettor (`mid` not 0, the
  // types he bet on) or for everybody together (`mid` 0: the stakes summed, the odds of the
  // last bettor by mid). Empty when the book has no such window.
  void GetRows(int round, std::map<int, PotInfo>& rows, int mid) const;

 private:
  std::vector<Window> pots_;
};

// What a winning stake earns at `odds` (tenths): the product truncated, then the quotient.
fund_type WinOf(fund_type stake, int odds);
