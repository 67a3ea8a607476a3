// Money changes outside the tables while the database stalls: the real client meets a MariaDB of
// the test's own, paused just before the change's statement goes and resumed once the statement,
// its look-up or the money retry's first round too was given up (DatabaseStall); the statement
// then runs on the server, its client gone, while the look-up, the retry and the next start ask
// what became of it. Whatever the moment, every account ends holding what it held plus exactly
// what the change moved as its caller took it (a credit made once, a debit kept when taken and
// given back when not), after the retry and again after the next start, and the records tell
// exactly that.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <tuple>

#include "Common/Tracer.h"
#include "harness/database_stall.h"
#include "harness/money_records.h"
#include "harness/money_test.h"
#include "src/money/MoneyChanges.h"
#include "src/money/SettledChanges.h"

namespace roomtest {
namespace {

// A change of a player who holds 1000 of club fund and 10 room cards, made as the callers
// outside the tables make it (SettledChanges).
struct Path {
  const char* name;
  fund_type fund;  // what it moves of his fund
  int cards;       // and of his room cards
  int type;        // its occasion
};

void PrintTo(const Path& path, std::ostream* out) { *out << path.name; }

const Path kPaths[] = {
    {"ACredit", 200, 0, Tracer::emCreateReturn},
    {"ADebit", -200, 0, Tracer::emChatCost},
    {"ARoomCardCredit", 0, 5, Tracer::emShareAward},
    {"ARoomCardDebit", 0, -5, Tracer::emChatCost},
};

class StalledDatabaseTest : public MoneyTest<::testing::TestWithParam<std::tuple<Path, Stall>>> {
 protected:
  StalledDatabaseTest() : MoneyTest(MoneyFaults::kPausable) {}
  void SetUp() override {
    MoneyTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ASSERT_TRUE(records_.Started()) << records_.error();
  }

  // The change: whether its caller took it as made (a credit refused now is owed all the same).
  bool Change(const Path& path) {
    if (path.cards != 0) {
      int count = 0;
      return SettledChanges::ChangeCards(CardChange::Short(mid_, path.cards, path.type, "room", ""),
                                         &count);
    }
    fund_type after = 0;
    return SettledChanges::ChangeClubFund(
        FundChange::Of(mid_, path.fund, money_.club(), 0, 0, 23, 1, path.type, "room", "0", "0"),
        &after);
  }

  // His account holds what it held plus what the change moved as it counts (a credit is owed
  // him until it is made: it always counts), and the records sent since `from` tell what every
  // account moved.
  void ExpectMovedOnce(const Path& path, bool counts, const MoneyRecords::Mark& from) {
    const MoneyFaults::Account now = money_.Accounts().at(mid_);
    EXPECT_EQ(fund_type(1000) + (counts ? path.fund : fund_type(0)), now.fund) << "his fund";
    EXPECT_EQ(10 + (counts ? path.cards : 0), now.gold) << "his room cards";
    records_.ExpectLoggedAsMoved(from, money_.opened());
  }

  MoneyRecords records_{&money_, {}};
  const int mid_ = money_.Mid(0);
};

TEST_P(StalledDatabaseTest, MovesMoneyOnceAsItsCallerTookIt) {
  const auto& [path, moment] = GetParam();
  SCOPED_TRACE(Describe(moment));
  money_.Open(mid_, 1000, 10);
  const MoneyRecords::Mark from = records_.Now();
  bool made = false;
  {
    DatabaseStall stall(&money_, moment);
    made = Change(path);
    EXPECT_TRUE(stall.PathDone()) << "its answer was lost";
  }
  const bool counts = made || path.fund > fund_type(0) || path.cards > 0;
  MoneyFaults::RetryRounds();
  EXPECT_EQ(0u, MoneyChanges::Count()) << "everything found out";
  ExpectMovedOnce(path, counts, from);
  money_.Restart();
  ExpectMovedOnce(path, counts, from);
  EXPECT_EQ(0, money_.Restart()) << "nothing left to pay twice";
}

INSTANTIATE_TEST_SUITE_P(PathsAndMoments, StalledDatabaseTest,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::ValuesIn(kStalls)),
                         [](const ::testing::TestParamInfo<std::tuple<Path, Stall>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  TestNameOf(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace roomtest
