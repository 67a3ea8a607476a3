#pragma once
// The chance behind robots' choices. The server draws from the process generator (rand(),
// seeded once at start-up); tests hand in dice that answer what the test tells them.

#include <cstdint>
#include <vector>

#include "Common/decimal_double.h"

class RobotDice {
 public:
  virtual ~RobotDice() = default;

  // A number from 0 to faces - 1 (rand() % faces); `faces` is above 0.
  virtual int Roll(int faces);
  // A number from lo to hi, both included (RandInt); lo <= hi.
  virtual int Between(int lo, int hi);
  // An amount from lo to hi in steps of 0.1, both included (RandFundType); lo <= hi.
  virtual fund_type Amount(fund_type lo, fund_type hi);

  // Puts the ids in a random order.
  virtual void Shuffle(std::vector<uint32_t>& ids);

  // The dice over the process generator, shared by every robot; lives for the process.
  static RobotDice& Process();
};
