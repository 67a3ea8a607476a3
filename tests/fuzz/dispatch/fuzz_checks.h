#pragma once
// What must hold of the fuzzed server after every request: its money. The players' club funds
// (the ledger) are where every chip comes from and goes back to. While only players play
// (no fee, no insurance, no banker or lottery pays), the funds never rise above what they
// were; once the server is stopped and every room has closed, no table amount is left parked
// and, where only players played, every chip is back.

#include "Common/decimal_double.h"

namespace dispatchfuzz {

class World;

class MoneyWatch {
 public:
  // Notes the players' funds as they stand now (before any table opened).
  explicit MoneyWatch(World& world);

  // Stops the run, with the amounts, when chips were made.
  void CheckRequest(World& world) const;
  // Stops the run when chips are parked or lost after the stop; `drained` tells whether
  // every room closed (chips may still sit at a room that has not).
  void CheckDrained(World& world, bool drained) const;

 private:
  fund_type before_;
};

}  // namespace dispatchfuzz
