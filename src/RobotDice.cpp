#include "src/RobotDice.h"

#include <cassert>
#include <cstdlib>

#include "Common/helper.h"

int RobotDice::Roll(int faces) {
  assert(faces > 0);
  return std::rand() % faces;
}

int RobotDice::Between(int lo, int hi) {
  assert(lo <= hi);
  return RandInt(lo, hi);
}

fund_type RobotDice::Amount(fund_type lo, fund_type hi) {
  assert(lo <= hi);
  return RandFundType(lo, hi);
}

RobotDice& RobotDice::Process() {
  static RobotDice dice;
  return dice;
}
