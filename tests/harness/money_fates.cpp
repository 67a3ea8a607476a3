/*
 * Sets up a fault on the relay or on Redis before a money path runs, then plays out what follows
 * it. Arm picks the fault from the fate, Afterwards lifts it and either drives the catch-up and
 * the retry or leaves the rest to the next start, and LateStatementsArrive lets a held statement
 * through at the end. They are called in that order, with the same fate for Arm and Afterwards,
 * because held_ and redis_held_ carry over what is still held.
 */
#include "harness/money_fates.h"

#include <gtest/gtest.h>

#include "harness/redis_outage.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "src/money/OwedCredits.h"

namespace roomtest {

using testsupport::MySqlRelay;

const char* Describe(Fate fate) {
  switch (fate) {
    case Fate::kLookedUp:
      return "looked up at once";
    case Fate::kStalled:
      return "stalled past the time-out";
    case Fate::kRetried:
      return "found out by the retry";
    case Fate::kCrash:
      return "the process stops first";
    case Fate::kInFlight:
      return "the process stops while it is on its way";
    case Fate::kCompletionLost:
      return "found out, then the process stops with its completion's answer lost";
    case Fate::kCompletionInFlight:
      return "found out, then the process stops with its completion on its way";
    case Fate::kLateRedis:
      return "Redis carries its writes out late";
    case Fate::kStopped:
      return "the process stops between two of its steps";
    case Fate::kRedisRefuses:
      return "Redis refuses writes, then takes them again";
    case Fate::kRedisRefusesThenAStop:
      return "Redis refuses writes until the process stopped";
    case Fate::kRedisAway:
      return "Redis is away, then back";
    case Fate::kRedisAwayThenAStop:
      return "Redis is away until the process stopped";
  }
  return "?";
}

// The fate's value is the index, so the names must keep the order of the enum: kStopped is 8 and
// gives "StoppedAtEachStep".
std::string TestNameOf(Fate fate) {
  static const char* const kNames[] = {
      "LookedUp",           "Stalled",  "Retried", "Crash", "InFlight", "CompletionLost",
      "CompletionInFlight", "LateRedis", "StoppedAtEachStep", "RedisRefuses",
      "RedisRefusesThenAStop", "RedisAway", "RedisAwayThenAStop"};
  return kNames[static_cast<int>(fate)];
}

bool Completes(Fate fate) {
  return fate == Fate::kCompletionLost || fate == Fate::kCompletionInFlight;
}

bool StopsMidPath(Fate fate) {
  return fate == Fate::kStopped || fate == Fate::kRedisRefusesThenAStop ||
         fate == Fate::kRedisAwayThenAStop;
}

namespace {

bool RedisRefuses(Fate fate) {
  return fate == Fate::kRedisRefuses || fate == Fate::kRedisRefusesThenAStop;
}
bool RedisAway(Fate fate) { return fate == Fate::kRedisAway || fate == Fate::kRedisAwayThenAStop; }

}  // namespace

void MoneyFates::Arm(Fate fate, const std::string& marker, bool credit) {
  held_ = false;
  // The Redis fates return before the relay is armed, so `marker` and `credit` play no part in
  // them.
  if (RedisRefuses(fate)) {
    ASSERT_TRUE(money_->redis().RefuseWrites(true));
    return;
  }
  if (RedisAway(fate)) {
    money_->RedisGoesDown();
    return;
  }
  if (fate == Fate::kLateRedis) {
    // Every write of the path is answered after the wrapper's time-out, until the path is over.
    ASSERT_TRUE(redis_held_ = money_->HoldRedisWrites());
    return;
  }
  MySqlRelay::Fault fault = MySqlRelay::Fault::kLoseAnswer;
  if (fate == Fate::kStalled) fault = MySqlRelay::Fault::kStallAnswer;
  if (fate == Fate::kInFlight || (Completes(fate) && credit)) {
    fault = MySqlRelay::Fault::kHoldQuery;
  }
  held_ = fault == MySqlRelay::Fault::kHoldQuery;
  // The last argument is false just for the two fates whose look-up answers at once.
  money_->relay().Arm(fault, marker, 1, fate != Fate::kLookedUp && fate != Fate::kStalled);
}

void MoneyFates::Afterwards(Fate fate, const std::string& completion) {
  if (RedisRefuses(fate) || RedisAway(fate)) {
    const bool stops = StopsMidPath(fate);
    if (stops) {
      // What the process kept in memory goes with it, before Redis is back.
      MoneyChanges::ForgetAll();
      FundRecords::ForgetDue();
      OwedCredits::ForgetAll();
    }
    if (RedisRefuses(fate)) {
      ASSERT_TRUE(money_->redis().RefuseWrites(false));
    } else {
      ASSERT_TRUE(money_->RedisComesBack()) << money_->error();
    }
    // After a stop the records are left as they are: settling them is the next start's work.
    if (stops) return;
    EXPECT_TRUE(FundRecords::CatchUp());
    MoneyFaults::RetryRounds();
    return;
  }
  if (fate == Fate::kLateRedis) {
    ASSERT_NO_FATAL_FAILURE(LateWritesLand());
    EXPECT_TRUE(FundRecords::CatchUp());
    // The process lives on: what waited for Redis to answer is paid by the money retry.
    MoneyFaults::RetryRounds();
    return;
  }
  EXPECT_TRUE(money_->relay().Hit()) << "the path's statement was sent";
  if (fate != Fate::kRetried && !Completes(fate)) return;
  // The retry has to reach the database to find the statement out, so the link comes back before
  // SettleAll.
  money_->RestoreDatabase();
  if (fate == Fate::kRetried) {
    EXPECT_TRUE(MoneyChanges::SettleAll());
    return;
  }
  const bool in_flight = fate == Fate::kCompletionInFlight;
  // Armed before SettleAll because the completion is sent from inside it. SettleAll then returns
  // false, the completion's own outcome being unknown.
  money_->relay().Arm(in_flight ? MySqlRelay::Fault::kHoldQuery : MySqlRelay::Fault::kLoseAnswer,
                      completion, 1, true);
  // A credit held back since Arm stays counted: with kCompletionLost, in_flight is false but held_
  // remains true, so LateStatementsArrive still releases it.
  held_ = held_ || in_flight;
  EXPECT_FALSE(MoneyChanges::SettleAll());
  EXPECT_TRUE(money_->relay().Hit()) << "completed";
}

void MoneyFates::LateWritesLand() {
  if (redis_held_) {
    // Cleared first, so that a second call, such as the one Afterwards makes, releases nothing and
    // just waits for the wrapper.
    redis_held_ = false;
    ASSERT_TRUE(money_->ReleaseRedisWrites());
  }
  ASSERT_TRUE(WrapperAnswersAgain());
}

void MoneyFates::LateStatementsArrive() {
  if (!held_) return;
  money_->relay().ReleaseHeld();
  // Waiting for the answer means that accounts read after this call already show whatever the late
  // statement did.
  EXPECT_TRUE(money_->relay().AwaitAnswered());
  held_ = false;
}

}  // namespace roomtest
