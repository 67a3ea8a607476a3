#pragma once
// Seeded random play at club-fund hold'em or Omaha tables through the stand-in gateway: members
// open tables (some of them league tables that charge their creator the league fee in room
// cards), others join and buy in, and while the hands run everyone answers his turns at random
// (fold, check or call, the least raise, all in) and now and then tops up, stands up in the
// middle of a hand, buys in again, leaves, or the creator dismisses his table. The client keeps
// no state of its own beyond what the server told it: a request that does not fit the moment is
// refused by the server, which is part of the test.

#include <chrono>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace standin {
class StandInGateway;
}

namespace faultsoak {

// One table of the session.
struct TableSpec {
  int creator = 0;             // the member who opens it, and plays at it
  std::vector<int> players;    // the others who join and buy in
  int fee_rate = 5;            // percent of a winner's net
  bool league = false;         // a league table: its creator pays the league fee
};

class TablePlay {
 public:
  // Neither `gateway` nor `log` is owned. `play_type`: 23 hold'em, 24 Omaha.
  TablePlay(standin::StandInGateway& gateway, int club, int play_type, unsigned seed,
            std::ostream& log);

  // Every member of `members` logs in.
  void LogIn(const std::vector<int>& members);
  // Opens the table of `spec` and seats its players; the room number, 0 when it was not opened.
  int Open(const TableSpec& spec);
  // One step of play: every turn offered since the last step is answered; with `act`, one
  // random request of the session's other kinds is sent too.
  void Step(bool act);

  // How many league tables have dealt their second hand, as their creators were told: each
  // keeps its creator's league fee from then on.
  int LeagueTablesPastTheirFirstHand() const;

 private:
  void AnswerTurns(int mid);
  void Act();
  void BuyIn(int mid, int gold);

  standin::StandInGateway& gateway_;
  int club_;
  int play_type_;
  std::mt19937 rng_;
  std::ostream& log_;
  std::vector<int> members_;
  std::map<int, int> room_of_creator_;  // creator -> room
  std::vector<int> league_creators_;
  std::map<int, size_t> seen_;         // packets of each member already looked at
};

}  // namespace faultsoak
