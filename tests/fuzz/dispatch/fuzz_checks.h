#pragma once
// What must hold of the fuzzed server: no handler throws, and its money adds up. The players'
// club funds (the ledger) are where every chip comes from and goes back to. While only players
// play (no fee, no insurance, no banker or lottery pays), the funds never rise above what they
// were; once the server is stopped every room closes within the drain, no table amount is
// left parked and, where only players played, every chip is back.

#include "Common/decimal_double.h"

namespace dispatchfuzz {

class World;

// From the first call on, an exception that a handler throws and the dispatch guard catches
// ends the run as a find (the server would survive it, but it is a fault all the same).
void WatchTheDispatchGuard();

class MoneyWatch {
 public:
  // Notes the players' funds as they stand now (before any table opened).
  explicit MoneyWatch(World& world);

  // Stops the run, with the amounts, when chips were made.
  void CheckRequest(World& world) const;
  // Stops the run when a room outlived the stop (`drained` false) or chips are parked or lost
  // once every room closed.
  void CheckDrained(World& world, bool drained) const;

 private:
  fund_type before_;
};

}  // namespace dispatchfuzz
