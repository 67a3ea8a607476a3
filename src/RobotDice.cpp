/*
 * Draws robots' random choices; Roll and Shuffle both advance the one rand() sequence of the
 * process.
 */
#include "src/RobotDice.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "Common/helper.h"

int RobotDice::Roll(int faces) {
  // The remainder below needs a nonzero divisor; with 6 faces, a rand() of 20 gives 2.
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

namespace {

// The process generator as a uniform random bit generator.
struct ProcessRand {
  using result_type = unsigned;
  // std::shuffle scales its draws by min and max, so they must match the range of rand().
  static constexpr result_type min() { return 0; }
  static constexpr result_type max() { return RAND_MAX; }
  result_type operator()() const { return static_cast<result_type>(std::rand()); }
};

}  // namespace

void RobotDice::Shuffle(std::vector<uint32_t>& ids) {
  std::shuffle(ids.begin(), ids.end(), ProcessRand());
}

RobotDice& RobotDice::Process() {
  static RobotDice dice;
  return dice;
}
