// Room cards credited outside the tables while Redis is away or refuses writes (a creation fee
// given back, a share reward): no Redis record can name such a credit, so it is owed first in
// the game database and paid exactly once, whatever becomes of its answer or of the row's, and
// wherever the process stops: once the stores answer again, and after a start at any step, each
// account holds what it held plus exactly the credit, and no row is left unpaid.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "Common/Tracer.h"
#include "harness/money_faults.h"
#include "harness/money_steps.h"
#include "harness/money_test.h"
#include "src/money/MoneyChanges.h"
#include "src/Player.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

struct Credit {
  const char* name;
  int cards;
  int type;
};
const Credit kCredits[] = {
    {"CreationFeeGivenBack", 20, Tracer::emCreateReturn},
    {"ShareReward", 5, Tracer::emShareAward},
};

// What becomes of the credit's statement, or of the statement that writes its row.
struct Fault {
  const char* name;
  MySqlRelay::Fault fault;
  const char* statement;  // "" for none
  bool cut;               // nobody can ask the database until it is back
};
const Fault kFaults[] = {
    {"EveryAnswerHeard", MySqlRelay::Fault::kLoseAnswer, "", false},
    {"CreditCommittedItsAnswerLost", MySqlRelay::Fault::kLoseAnswer, "CALL", false},
    {"CreditsAnswerLostFoundNotMade", MySqlRelay::Fault::kHoldQuery, "CALL", false},
    {"CreditsAnswerLostNotFoundOut", MySqlRelay::Fault::kHoldQuery, "CALL", true},
    {"RowsAnswerLostLookedUp", MySqlRelay::Fault::kLoseAnswer, "`owed_credits`", false},
    {"RowsAnswerLostNotConfirmed", MySqlRelay::Fault::kLoseAnswer, "`owed_credits`", true},
};

// How Redis fails while the credit falls due: away (every command fails), or out of memory
// (it answers reads and deletions, and refuses every write).
enum class Redis { kAway, kRefusesWrites };
const Redis kRedis[] = {Redis::kAway, Redis::kRefusesWrites};

void PrintTo(const Credit& credit, std::ostream* os) { *os << credit.name; }
void PrintTo(const Fault& fault, std::ostream* os) { *os << fault.name; }

template <typename Param>
class OwedTest : public MoneyTest<::testing::TestWithParam<Param>> {};

class OwedCreditTest : public OwedTest<std::tuple<Credit, Fault, Redis>> {};

TEST_P(OwedCreditTest, WhileRedisTakesNoRecordIsPaidOnceWhateverBecomesOfItAndWhereverItStops) {
  const auto& [credit, fault, redis] = GetParam();
  const int mid = money_.Mid(0);
  money_.Open(mid, 0, 10);
  const int paid = 10 + credit.cards;
  MoneySteps steps(&money_);
  if (redis == Redis::kAway) money_.RedisGoesDown();
  if (redis == Redis::kRefusesWrites) {
    ASSERT_TRUE(money_.redis().RefuseWrites(true));
  }
  if (*fault.statement != '\0') money_.relay().Arm(fault.fault, fault.statement, 1, fault.cut);
  steps.Begin();
  int count = 0;
  Player::ChangeCardCount_(mid, credit.cards, count, credit.type, "room", "club");
  steps.End();
  if (*fault.statement != '\0') {
    EXPECT_TRUE(money_.relay().Hit());
  }

  // The process goes on: Redis answers again (back from away, its first command pays what was
  // left), then the database, and the retry finds out what is not known yet. Redis that took
  // writes again without going away leaves a row the credit could not pay to the next start.
  if (redis == Redis::kAway) {
    ASSERT_TRUE(money_.RedisComesBack()) << money_.error();
  }
  if (redis == Redis::kRefusesWrites) {
    ASSERT_TRUE(money_.redis().RefuseWrites(false));
  }
  money_.RestoreDatabase();
  EXPECT_GE(money_.Records(), 0);
  MoneyChanges::SettleAll();
  EXPECT_GE(money_.Records(), 0);
  if (redis == Redis::kAway) {
    EXPECT_EQ(paid, money_.Gold(mid)) << "paid once the stores answer";
    EXPECT_EQ(0, money_.Unpaid());
  } else {
    EXPECT_EQ(paid, money_.Gold(mid) + money_.Unpaid() * credit.cards)
        << "paid, or owed in a row the next start pays";
  }

  // Or it stops at any step, the path's end among them, and the next start pays the rest.
  steps.ExpectEachStopAsAQuietOne(MoneySteps::Total::kMayChange);
  EXPECT_EQ(paid, money_.Gold(mid)) << "a stop once the credit was asked for";

  EXPECT_EQ(0, money_.Restart()) << "nothing is left to pay twice";
  EXPECT_EQ(paid, money_.Gold(mid));
}

INSTANTIATE_TEST_SUITE_P(
    Credits, OwedCreditTest,
    ::testing::Combine(::testing::ValuesIn(kCredits), ::testing::ValuesIn(kFaults),
                       ::testing::ValuesIn(kRedis)),
    [](const ::testing::TestParamInfo<std::tuple<Credit, Fault, Redis>>& info) {
      return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param).name +
             (std::get<2>(info.param) == Redis::kAway ? "" : "_RedisRefusesWrites");
    });

// When the database cannot take the row either (both stores away), the credit waits in memory;
// the database comes back first, and the money retry writes the row and pays it, Redis still
// away: nothing waits for Redis, and the next start finds nothing to pay.
struct RowFault {
  const char* name;
  bool lost;  // the row's insert commits and its answer is lost; otherwise it never arrives
};
const RowFault kRowFaults[] = {{"DatabaseAway", false}, {"RowsAnswerLost", true}};
void PrintTo(const RowFault& fault, std::ostream* os) { *os << fault.name; }

class OwedRowRetryTest : public OwedTest<std::tuple<Credit, RowFault>> {};

TEST_P(OwedRowRetryTest, ACreditNeitherStoreTookIsPaidOnceTheDatabaseIsBackRedisStillAway) {
  const auto& [credit, fault] = GetParam();
  const int mid = money_.Mid(1);
  money_.Open(mid, 0, 10);
  money_.RedisGoesDown();
  if (fault.lost) {
    money_.relay().Arm(MySqlRelay::Fault::kLoseAnswer, "`owed_credits`", 1, true);
  } else {
    money_.CutDatabase();
  }
  int count = 0;
  Player::ChangeCardCount_(mid, credit.cards, count, credit.type, "room", "club");
  money_.RetryRounds();
  EXPECT_EQ(10, money_.Gold(mid)) << "nothing is paid while neither store takes it";

  money_.RestoreDatabase();
  money_.RetryRounds();
  EXPECT_EQ(10 + credit.cards, money_.Gold(mid)) << "paid once the database is back";
  EXPECT_EQ(0, money_.Unpaid());

  ASSERT_TRUE(money_.RedisComesBack()) << money_.error();
  EXPECT_EQ(0, money_.Restart()) << "nothing is left to pay twice";
  EXPECT_EQ(10 + credit.cards, money_.Gold(mid));
  EXPECT_EQ(0, money_.Unpaid());
}

INSTANTIATE_TEST_SUITE_P(Credits, OwedRowRetryTest,
                         ::testing::Combine(::testing::ValuesIn(kCredits),
                                            ::testing::ValuesIn(kRowFaults)),
                         [](const ::testing::TestParamInfo<std::tuple<Credit, RowFault>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace roomtest
