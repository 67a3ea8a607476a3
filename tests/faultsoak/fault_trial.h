#pragma once
// One trial of the single-fault soak on the real server program. From its seed: hold'em or
// Omaha, one or two club-fund tables with their fees (sometimes a league table), random play
// with top-ups, stand-ups in the middle of hands, buy-ins, leaves and dismissals, and one fault
// at a random moment. Then the server is stopped (SIGTERM, SIGKILL when it hangs) and started
// again, which runs the start-up refund, and the trial checks what a player who trusts the
// table expects: no unit created, lost or frozen.
//   - the club's funds add up to what they were before the session;
//   - the members' room cards too, less the league fee of each league table that dealt its
//     second hand (the fee is the platform's from then on);
//   - no Redis record of table money and no unpaid credit is left to wait for anything;
//   - each member ends with the fund and cards the logger last booked for him;
//   - every SQL record the server sent ran on the real schema.

#include <optional>
#include <string>
#include <vector>

#include "faultsoak/single_fault.h"
#include "support/service_endpoints.h"

namespace faultsoak {

struct TrialOptions {
  double session_s = 12;  // how long the tables play; the fault comes within it
  // The kind of the fault instead of the one drawn (its moment and target are still drawn).
  std::optional<FaultKind> kind;
};

struct TrialResult {
  unsigned seed = 0;
  std::string fault;                  // what the fault was, and whether it reached the server
  std::vector<std::string> problems;  // one line each; none when the trial holds
  std::string detail;                 // the session's log and the server's, for a failure

  bool ok() const { return problems.empty(); }
};

// Runs the trial of `seed` on the services of `ep`; `slot` keeps its rows apart from other
// trials' and processes'.
TrialResult RunTrial(const testsupport::ServiceEndpoints& ep, unsigned seed, int slot,
                     const TrialOptions& options);

}  // namespace faultsoak
