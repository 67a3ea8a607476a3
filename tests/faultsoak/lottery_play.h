#pragma once
// Seeded random play at the lottery of the official club through the stand-in gateway: the
// members open its view, and in every betting window each member may bet on one of the hand
// types the window offers; now and then one queues for the bank (his cover is set aside for
// his rounds), leaves the queue, closes the view or opens it again, or bets out of turn.

#include <ostream>
#include <random>
#include <vector>

#include "faultsoak/play_support.h"
#include "faultsoak/session_play.h"

namespace standin {
class StandInGateway;
}

namespace faultsoak {

class LotteryPlay : public SessionPlay {
 public:
  // Neither `gateway` nor `log` is owned; `members` are of the official club.
  LotteryPlay(standin::StandInGateway& gateway, const std::vector<int>& members, unsigned seed,
              std::ostream& log);

  // The members log in and open the view (the room opens a few seconds after the server).
  void Begin() override;
  void Step(bool act) override;
  std::string Summary() const override;

 private:
  void Open(int mid);
  void Bet(int mid, int type);
  void Act();

  standin::StandInGateway& gateway_;
  std::vector<int> members_;
  std::mt19937 rng_;
  std::ostream& log_;
  Unseen unseen_;
  std::vector<int> types_;  // the hand types the last window offered
  int bets_ = 0;            // bet requests sent
};

}  // namespace faultsoak
