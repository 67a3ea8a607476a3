#pragma once
// What becomes of a money path's statement, or of its Redis writes, in the tests of "money
// moves exactly once": each fate is armed before the path runs (MoneyFates::Arm), played out
// after it (Afterwards), and once the next start has refunded the records, the statements the
// dead process left on their way arrive (LateStatementsArrive). A table of paths times fates
// then checks that every account ends where the path leaves it, nothing paid twice.
//
//   MoneyFates fates(&money);
//   fates.Arm(fate, "`ChangeClubFund`(-200.0,");
//   ... the path: a buy-in, a stake, a settlement ...
//   fates.Afterwards(fate, "`ChangeClubFund`(200.0,");
//   money.Restart();  ... the accounts ...
//   fates.LateStatementsArrive();

#include <string>

#include "harness/money_faults.h"

namespace roomtest {

enum class Fate {
  kLookedUp,  // the link is cut once the statement committed; the look-up answers at once
  kStalled,   // the answer comes after the read time-out; the look-up answers at once
  kRetried,   // nobody can look it up until the database is back and the retry runs
  kCrash,     // nobody can look it up before the process stops
  kInFlight,  // the process stops while the statement is on its way, not run yet
  // The retry finds it out, and the process stops while what completes it (a debit given back,
  // a credit made again) has its answer lost, or is still on its way.
  kCompletionLost,
  kCompletionInFlight,
  // Every Redis write of the path is carried out after the wrapper gave it up (its answer came
  // past the time-out); the statements are answered.
  kLateRedis,
  // The statements are answered, and the process stops between two steps of the path, at each
  // in turn (MoneySteps): not one of kFates, since a table of it stops every path many times.
  kStopped,
  // Redis takes no record through the path: it refuses every write (out of memory) or is away.
  // It takes them again afterwards, while the process lives on (the catch-up and the retry's
  // rounds run), or only once the process has stopped. Not in kFates: kRedisFaults.
  kRedisRefuses,
  kRedisRefusesThenAStop,
  kRedisAway,
  kRedisAwayThenAStop,
};

// Every fate, in the order above.
constexpr Fate kFates[] = {Fate::kLookedUp,
                           Fate::kStalled,
                           Fate::kRetried,
                           Fate::kCrash,
                           Fate::kInFlight,
                           Fate::kCompletionLost,
                           Fate::kCompletionInFlight,
                           Fate::kLateRedis};

// Every fate of Redis taking no record.
constexpr Fate kRedisFaults[] = {Fate::kRedisRefuses, Fate::kRedisRefusesThenAStop,
                                 Fate::kRedisAway, Fate::kRedisAwayThenAStop};

// A sentence for traces, and a name fit for a test's ("LateRedis").
const char* Describe(Fate fate);
std::string TestNameOf(Fate fate);

// Whether the retry finds the statement out and what completes it meets a loss of its own:
// only paths that have a completion (a debit to give back, a credit to make again) take it.
bool Completes(Fate fate);
// Whether the process stops in the middle of what the path moves (kStopped, a Redis fault
// lasting until a stop).
bool StopsMidPath(Fate fate);

class MoneyFates {
 public:
  // `money` (not owned) must outlive this.
  explicit MoneyFates(MoneyFaults* money) : money_(money) {}

  // Arms `fate` for the next statement that contains `marker`, or for every Redis write from
  // now on (Redis refuses them or goes away). A statement that is itself completed (a credit made again) must be found not made,
  // so with `credit` it is held back until the look-up has voided it. Fails the test when
  // Redis refuses to hold the writes.
  void Arm(Fate fate, const std::string& marker, bool credit = false);
  // After the path: the statement was met; the database answers again and the retry runs,
  // unless the process stops first; or the retry runs and the statement that contains
  // `completion` meets the fate; or Redis has carried out every write, the records are caught
  // up and the money retry has run its rounds; or Redis takes records again, before or after
  // the process stopped.
  void Afterwards(Fate fate, const std::string& completion = "");
  // Redis carries out the writes it holds (kLateRedis), and the wrapper has had every answer it
  // waited for: a path that goes on after the fate met it (a next round) finds the records as
  // Redis then holds them. Fails the test when either did not happen.
  void LateWritesLand();
  // After the next start: the statements of the dead process still on their way reach the
  // database, too late to change anything.
  void LateStatementsArrive();

 private:
  MoneyFaults* money_;
  bool held_ = false;  // a statement is held back on its way
  bool redis_held_ = false;  // Redis holds every write
};

}  // namespace roomtest
