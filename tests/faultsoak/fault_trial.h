#pragma once
// One trial of the single-fault soak on the real server program. From its seed: the game and
// its play: one or two club-fund hold'em or Omaha tables with their fees (sometimes a league
// table, sometimes all-in insurance) with top-ups, stand-ups in the middle of hands, buy-ins,
// leaves and dismissals; a hundred-player room with stakes and banker covers against the
// system banker and the members; or the lottery with bets and banker covers. And one fault at
// a random moment, or, at insured tables, most often just after an insurance offer, purchase or
// payment. Then the server is stopped (SIGTERM, SIGKILL when it hangs) and started
// again, which runs the start-up refund, and the trial checks what a player who trusts the
// table expects: no unit created, lost or frozen.
//   - the club's funds, with the hundred room's pools and what was booked as gone to service
//     fees, to system bankers and as the fees table creators paid on their own wins (credited
//     to nobody), add up to what they were before the session;
//   - the members' room cards too, less the league fee of each league table that dealt its
//     second hand (the fee is the platform's from then on);
//   - no Redis record of table money and no unpaid credit is left to wait for anything (after
//     a Redis fault that lasted into the restart, once Redis took writes again and the server
//     had 30 s to settle them);
//   - each member ends with the fund and cards the logger last booked for him;
//   - every SQL record the server sent ran on the real schema.

#include <optional>
#include <string>
#include <vector>

#include "faultsoak/single_fault.h"

namespace faultsoak {

struct TrialOptions {
  // How long hold'em and Omaha tables play (the fault comes within the session); the hundred
  // room plays six times as long and the lottery ten times, for their slower rounds (a hundred
  // round settles about 22 s after the room opens; a lottery round about 26 s after the start,
  // and the next, the first a member may bank, starts 15 s later).
  // A session whose fault is aimed at a moment of insurance ends a few seconds after the fault,
  // and lasts this long at most when the moment never comes.
  double session_s = 12;
  int play_type = 0;  // the game instead of the one drawn: 23, 24, 26 or 27
  bool verbose = false;  // the session's log and the server's kept for a trial that held too
  // The kind of the fault instead of the one drawn (its moment and target are still drawn).
  std::optional<FaultKind> kind;
  // A fault aimed at this moment of insurance, at tables that are all insured (those with two
  // players besides their creator watched by him, their insurer); a trial whose session never
  // came to that moment fails.
  std::optional<InsuranceMoment> moment;
};

struct TrialResult {
  unsigned seed = 0;
  int play_type = 0;
  std::string play;   // what the session came to
  std::string fault;                  // what the fault was, and whether it reached the server
  std::vector<std::string> problems;  // one line each; none when the trial holds
  std::string detail;  // the session's log and the server's, for a failure (or when verbose)

  bool ok() const { return problems.empty(); }
};

// How long a session of `play_type` lasts.
double SessionSeconds(int play_type, const TrialOptions& options);

// Runs the trial of `seed` on a MariaDB and a Redis of its own.
TrialResult RunTrial(unsigned seed, const TrialOptions& options);

}  // namespace faultsoak
