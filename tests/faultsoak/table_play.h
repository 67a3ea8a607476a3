#pragma once
// Seeded random play at club-fund hold'em or Omaha tables through the stand-in gateway: members
// open tables (some of them league tables that charge their creator the league fee in room
// cards, some with all-in insurance), others join and buy in, and while the hands run everyone
// answers his turns at random (fold, check or call, the least raise, all in) and his insurance
// offers (decline, or a cover), and now and then tops up, stands up in the middle of a hand, buys
// in again, leaves, or the creator dismisses his table. The creator of an insured table with two
// other players only watches it: he is its insurer, and a hand he is dealt into offers no
// insurance; its players go all in often, so that called all-ins before the river (where the
// offers come) are common.

#include <chrono>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "faultsoak/play_support.h"
#include "faultsoak/session_play.h"
#include "faultsoak/single_fault.h"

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
  bool insurance = false;      // all-in insurance offered, its creator the insurer
  bool creator_watches = false;  // the creator takes no seat (an insured table of two players)
};

// Whether any of `members` has been told of `moment` yet. Safe from any thread.
bool InsuranceMomentCame(standin::StandInGateway& gateway, const std::vector<int>& members,
                         InsuranceMoment moment);

// The hand starts (hold'em or Omaha) each of `members` has been told of so far.
HandStarts HandStartsSeen(standin::StandInGateway& gateway, const std::vector<int>& members);

class TablePlay : public SessionPlay {
 public:
  // Neither `gateway` nor `log` is owned. `play_type`: 23 hold'em, 24 Omaha. `members` log in
  // and play at the tables of `tables`.
  TablePlay(standin::StandInGateway& gateway, int club, int play_type,
            const std::vector<int>& members, const std::vector<TableSpec>& tables,
            unsigned seed, std::ostream& log);

  void Begin() override;
  void Step(bool act) override;
  FeesKept LeagueFeesKept(const Undoing* undoing) const override;
  std::string Summary() const override;

 private:
  // Opens the table of `spec` and seats its players; the room number, 0 when it was not opened.
  int Open(const TableSpec& spec);
  void AnswerTurns(int mid);
  void AnswerInsurance(int mid, const std::string& offer);
  void Act();
  void BuyIn(int mid, int gold);

  standin::StandInGateway& gateway_;
  int club_;
  int play_type_;
  std::mt19937 rng_;
  std::ostream& log_;
  std::vector<int> members_;
  std::vector<TableSpec> tables_;
  std::map<int, int> room_of_creator_;  // creator -> room
  std::vector<int> league_creators_;
  std::vector<int> watching_creators_;
  std::vector<int> shovers_;  // the players of the tables whose creators watch
  Unseen unseen_;
  int insurance_offers_ = 0;
  int covers_bought_ = 0;
};

}  // namespace faultsoak
