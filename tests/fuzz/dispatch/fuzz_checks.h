#pragma once
// What must hold of the fuzzed server: no handler throws, every record it writes runs, and its
// money adds up in every unit it moves. The players' accounts (the ledger: club fund per club,
// gold) are where every chip comes from and goes back to; what they lose or win as a whole the
// house must have won or lost, as the server's own records and pools say:
//
//   hold'em and Omaha   the system as insurer: the buyers' insurance records and the creator's
//                       insurance changes, taken together, are what the system paid
//   hold'em, Omaha and  the fee a creator pays on his own winnings (taken from his chips and
//   Big Pineapple       credited to nobody; the player's row of the room's session has it), and
//                       the fees of gold rooms, taken in gold and credited to the creator's club
//                       fund
//   hundred             the jackpot and reservoir rows (the pools), the system's gain records
//                       and the fee records (fees and the agents' share; gold rooms book no
//                       record of the agents' share, which the play log's system banker
//                       results and the configured percent give)
//   lottery             the system banker's result records and the fee records
//   every kind          the service charges (hiding records, extra time, shown cards, chat,
//                       gifts), the platform's own
//
// The pools must move exactly by their change records. Once the server is stopped every room
// closes within the drain and no table amount is left parked; then the players' accounts and
// the house add up to what the players held at the start, in club fund of each club and in gold
// (where a gold room records the system's gain in whole units, each such record may show less
// than was won, by less than a unit).

#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "Common/decimal_double.h"

namespace dispatchfuzz {

class World;

// From the first call on, an exception that a handler throws and the dispatch guard catches
// ends the run as a find (the server would survive it, but it is a fault all the same).
void WatchTheDispatchGuard();

class MoneyWatch {
 public:
  // Notes the accounts and the pools as they stand now (before any table opened).
  explicit MoneyWatch(World& world);

  // After every request: stops the run when a record the server wrote did not run.
  void CheckRequest(World& world);
  // Stops the run when a room outlived the stop (`drained` false), a table amount is left
  // parked, a pool moved other than its records say, or a unit does not add up.
  void CheckDrained(World& world, bool drained);

 private:
  std::map<std::string, fund_type> start_;                       // unit -> the players' total
  std::map<int, std::pair<fund_type, fund_type>> pools_before_;  // money type -> jackpot, reservoir
  size_t records_checked_ = 0;
};

}  // namespace dispatchfuzz
