// One fault of one component, at a moment nobody chose, never creates, loses or freezes a unit
// while the real server program plays club-fund hold'em and Omaha tables (with all-in
// insurance or without), the hundred-player room or the lottery: each trial plays a seeded
// random session, strikes one fault at a seeded random moment or, at insured tables, most
// often just after an insurance offer, purchase or payment (a lost or stalled answer of a money
// statement, Redis holding or refusing writes for a while or into the restart, SIGKILL, SIGTERM),
// starts the server again and checks the money of the club against what it was (see
// fault_trial.h).
//
// Under ctest fixed trials run: each kind of fault once, and the games and faults the others
// do not reach. The long soak runs a range of seeds, each with the game and fault it draws, by
// hand (nice, one trial at a time):
//
//   VANTOR_FAULT_SOAK_FIRST_SEED=1 VANTOR_FAULT_SOAK_TRIALS=500 VANTOR_FAULT_SOAK_SECONDS=20
//     nice build/tests/test_faultsoak --gtest_filter='*ManySeeds*'
// (the three variables in the command's environment; without them that test is skipped).
//
// Every trial prints its seed and fault; a failing one prints the command line that replays it
// (VANTOR_FAULT_SOAK_KIND forces the kind of fault, 0 to 7 in the order of FaultKind,
// VANTOR_FAULT_SOAK_GAME the play type and VANTOR_FAULT_SOAK_MOMENT the moment of insurance,
// 0 to 2 in the order of InsuranceMoment, as the fixed trials do), its problems and its logs;
// VANTOR_FAULT_SOAK_VERBOSE=1 prints the logs of the trials that held too. A replay has the same
// tables, requests and fault at the same moment; the server still deals its own cards, so the
// hands, and the statement a fault meets, may differ.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "faultsoak/fault_trial.h"
#include "faultsoak/soak_site.h"
#include "support/service_test.h"

namespace faultsoak {
namespace {

long EnvNumber(const char* name, long otherwise) {
  const char* value = std::getenv(name);
  return value == nullptr || *value == '\0' ? otherwise : std::strtol(value, nullptr, 10);
}

class FaultSoakTest : public testsupport::ServiceTest {
 protected:
  // Runs the trial and reports it; a failure names the command line that replays it.
  void Trial(unsigned seed, const TrialOptions& options) {
    const auto start = std::chrono::steady_clock::now();
    const TrialResult result = RunTrial(seed, options);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);
    std::cout << "seed " << seed << ": play type " << result.play_type << " (" << result.play
              << "): " << result.fault << ": "
              << (result.ok() ? "held" : "FAILED") << " (" << took.count() << " ms)" << std::endl;
    if (result.ok()) {
      if (options.verbose) std::cout << result.detail << std::endl;
      return;
    }
    std::string problems;
    for (const std::string& line : result.problems) problems += "\n  " + line;
    ADD_FAILURE() << "seed " << seed << " (" << result.fault << ")" << problems
                  << "\nreplay: VANTOR_FAULT_SOAK_FIRST_SEED=" << seed
                  << " VANTOR_FAULT_SOAK_TRIALS=1 VANTOR_FAULT_SOAK_SECONDS=" << options.session_s
                  << (options.kind ? " VANTOR_FAULT_SOAK_KIND=" +
                                         std::to_string(static_cast<int>(*options.kind))
                                   : std::string())
                  << (options.play_type != 0
                          ? " VANTOR_FAULT_SOAK_GAME=" + std::to_string(options.play_type)
                          : std::string())
                  << (options.moment ? " VANTOR_FAULT_SOAK_MOMENT=" +
                                           std::to_string(static_cast<int>(*options.moment))
                                     : std::string())
                  << "\n" << result.detail;
  }
};

TrialOptions OptionsFromEnvironment() {
  TrialOptions options;
  options.session_s = static_cast<double>(EnvNumber("VANTOR_FAULT_SOAK_SECONDS", 5));
  const long kind = EnvNumber("VANTOR_FAULT_SOAK_KIND", -1);
  if (kind >= 0) options.kind = static_cast<FaultKind>(kind);
  options.play_type = static_cast<int>(EnvNumber("VANTOR_FAULT_SOAK_GAME", 0));
  const long moment = EnvNumber("VANTOR_FAULT_SOAK_MOMENT", -1);
  if (moment >= 0) options.moment = static_cast<InsuranceMoment>(moment);
  options.verbose = EnvNumber("VANTOR_FAULT_SOAK_VERBOSE", 0) != 0;
  return options;
}

// The long soak, by hand: the seeds of the environment, each with the fault it draws.
TEST_F(FaultSoakTest, ManySeedsEachWithOneFaultAtARandomMoment) {
  const long trials = EnvNumber("VANTOR_FAULT_SOAK_TRIALS", 0);
  if (trials <= 0) GTEST_SKIP() << "run by hand: set VANTOR_FAULT_SOAK_TRIALS";
  const TrialOptions options = OptionsFromEnvironment();
  const long first = EnvNumber("VANTOR_FAULT_SOAK_FIRST_SEED", 1);
  for (long seed = first; seed < first + trials; ++seed) {
    Trial(static_cast<unsigned>(seed), options);
  }
}

// The fixed trials: each kind of fault once, at the moment its seed draws, in the game it draws
// or the one named.
struct FixedTrial {
  const char* name;
  unsigned seed;
  FaultKind kind;
  int play_type = 0;
  // The session's length as TrialOptions::session_s, when not the environment's: the hundred
  // room's and the lottery's fixed trials play a short session, to keep ctest quick.
  double session_s = 0;
  std::optional<InsuranceMoment> moment;  // as TrialOptions::moment
};

// Names a trial by its fault in the test's listing.
void PrintTo(const FixedTrial& trial, std::ostream* out) { *out << trial.name; }

class FixedTrialTest : public FaultSoakTest, public ::testing::WithParamInterface<FixedTrial> {};

TEST_P(FixedTrialTest, NeverCreatesLosesOrFreezesAUnit) {
  TrialOptions options = OptionsFromEnvironment();
  options.kind = GetParam().kind;
  if (GetParam().play_type != 0) options.play_type = GetParam().play_type;
  if (GetParam().session_s > 0) options.session_s = GetParam().session_s;
  options.moment = GetParam().moment;
  Trial(GetParam().seed, options);
}

const auto kName = [](const ::testing::TestParamInfo<FixedTrial>& info) {
  return std::string(info.param.name);
};

INSTANTIATE_TEST_SUITE_P(
    OneFault, FixedTrialTest,
    ::testing::Values(FixedTrial{"LostAnswer", 11, FaultKind::kLostAnswer, kHoldem},
                      FixedTrial{"StalledAnswer", 12, FaultKind::kStalledAnswer, kOmaha},
                      FixedTrial{"RedisPaused", 13, FaultKind::kRedisPaused, kHoldem},
                      FixedTrial{"RedisRefuses", 14, FaultKind::kRedisRefuses, kOmaha},
                      FixedTrial{"Kill", 15, FaultKind::kKill, kHoldem},
                      FixedTrial{"Term", 16, FaultKind::kTerm, kOmaha},
                      FixedTrial{"RedisPausedIntoRestart", 17,
                                 FaultKind::kRedisPausedIntoRestart, kHoldem},
                      FixedTrial{"RedisRefusesIntoRestart", 18,
                                 FaultKind::kRedisRefusesIntoRestart, kOmaha}),
    kName);

// Faults aimed at all-in insurance, which moves club fund between the players and the table's
// creator: the answer of the insurer's next fund change from an offer on (he pays an out, or is
// credited the premium of a miss when the hand settles) lost or stalled, and from a payment on
// (a premium) lost; a kill after a purchase or a payment, while an out paid or a premium owed
// lives in the hand (the moment comes within a minute of play, most often within half of it,
// since the server deals its own cards; the trial waits two and fails when it does not come).
// Redis failing at an out is left to the soak: the creator's fund is then not debited and the
// system pays the out, which the checks take for money come from outside the club.
constexpr double kInsuranceWait = 120;

INSTANTIATE_TEST_SUITE_P(
    Insurance, FixedTrialTest,
    ::testing::Values(FixedTrial{"InsurerChangeAnswerLost", 41, FaultKind::kLostAnswer, kHoldem,
                                 kInsuranceWait, InsuranceMoment::kOffer},
                      FixedTrial{"PremiumAnswerLost", 42, FaultKind::kLostAnswer, kOmaha,
                                 kInsuranceWait, InsuranceMoment::kPayment},
                      FixedTrial{"InsurerChangeAnswerStalled", 43, FaultKind::kStalledAnswer,
                                 kHoldem, kInsuranceWait, InsuranceMoment::kOffer},
                      FixedTrial{"KillAfterThePurchase", 45, FaultKind::kKill, kHoldem,
                                 kInsuranceWait, InsuranceMoment::kPurchase},
                      FixedTrial{"KillAfterThePayment", 46, FaultKind::kKill, kOmaha,
                                 kInsuranceWait, InsuranceMoment::kPayment}),
    kName);

// The hundred room and the lottery, whose pools, settings and official club are the trial's
// database's own.
INSTANTIATE_TEST_SUITE_P(
    RoundGames, FixedTrialTest,
    // Killed with stakes (bets) of the round in play: 8.7 s into a 12 s session.
    ::testing::Values(FixedTrial{"HundredKill", 21, FaultKind::kKill, kHundred, 2},
                      FixedTrial{"LotteryKill", 36, FaultKind::kKill, kLottery, 1.2}),
    kName);

}  // namespace
}  // namespace faultsoak
