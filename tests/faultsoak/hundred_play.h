#pragma once
// Seeded random play in a hundred-player club-fund room through the stand-in gateway: a member
// opens the room, the others join it, and in every betting window each member may stake on
// the areas; now and then one queues for the bank (his whole fund then covers the round),
// steps down, leaves the room, joins it again or stakes out of turn.

#include <ostream>
#include <random>
#include <vector>

#include "faultsoak/play_support.h"
#include "faultsoak/session_play.h"

namespace standin {
class StandInGateway;
}

namespace faultsoak {

class HundredPlay : public SessionPlay {
 public:
  // Neither `gateway` nor `log` is owned. The first of `members` opens the room at a service
  // fee of `fee_rate` percent; they all play.
  HundredPlay(standin::StandInGateway& gateway, int club, const std::vector<int>& members,
              int fee_rate, unsigned seed, std::ostream& log);

  void Begin() override;
  void Step(bool act) override;
  std::string Summary() const override;

 private:
  void Join(int mid);
  void Stake(int mid);
  void Act();

  standin::StandInGateway& gateway_;
  int club_;
  std::vector<int> members_;
  int fee_rate_;
  std::mt19937 rng_;
  std::ostream& log_;
  Unseen unseen_;
  int room_ = 0;
  int stakes_ = 0;  // stake requests sent
};

}  // namespace faultsoak
