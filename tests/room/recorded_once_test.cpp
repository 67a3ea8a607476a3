// Every money change that committed has exactly one gold_log or card_log record, whichever run
// finds it made: the one that made it, a table of the next run settling a record the dead run
// left, or the next start reading the rows of applied changes the dead run did not record.
// Checked against the real MariaDB (behind a relay), a Redis of the test's own and a stand-in
// logger running every record on a copy of the log tables (MoneyRecords).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "Common/Tracer.h"
#include "harness/money_fates.h"
#include "harness/money_records.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

class RecordedOnceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!money_.Started()) {
      if (testsupport::RunningInCi()) GTEST_FAIL() << money_.error();
      GTEST_SKIP() << money_.error();
    }
    ASSERT_TRUE(records_.Started()) << records_.error();
    from_ = records_.Now();
  }

  // What the records sent since the test began say `name` ("fund <mid>", "cards <mid>") moved.
  fund_type Logged(const std::string& name) {
    return records_.Logged({{from_, records_.Now()}})[name];
  }

  MoneyFaults money_;
  MoneyFates fates_{&money_};
  MoneyRecords records_{&money_, {}};
  MoneyRecords::Mark from_;
};

// A change nothing durable names (no fund record, no credit owed: a room-card cost, a change
// of a fund outside the tables) whose answer is lost and the process stops before anybody finds
// it out: the next start records it from its row of applied changes. One the run found out and
// recorded itself is not recorded again, however often the server starts.
TEST_F(RecordedOnceTest, AChangeNamedNowhereIsRecordedOnceWhicheverRunFindsItMade) {
  struct Unit {
    const char* what;
    bool fund;           // a club-fund change; otherwise one of room cards
    const char* marker;  // the change's statement
    std::function<MoneyOutcome(int mid)> change;
  };
  const Unit units[] = {
      {"a club-fund change", true, "`club_fund` + -30.0",
       [this](int mid) {
         fund_type after = 0;
         return AccountStore::Get().ChangeClubFund(
             FundChange::Of(mid, -30, money_.club(), 0, 0, 23, 0, Tracer::emGiftGivingCost, "room",
                            "0", "0"),
             &after);
       }},
      {"room cards with the short record", false, "CALL `ChangeCard`",
       [](int mid) {
         int count = 0;
         return AccountStore::Get().ChangeCards(
             CardChange::Short(mid, -3, Tracer::emChatCost, "room", ""), &count);
       }},
      {"room cards with the full record", false, "CALL `ChangeCard`",
       [this](int mid) {
         int count = 0;
         return AccountStore::Get().ChangeCards(
             CardChange::Full(money_.club(), mid, -3, 0, 1, Tracer::emDelayTime, "room", ""),
             &count);
       }},
  };
  int i = 0;
  for (const Unit& unit : units) {
    for (Fate fate : {Fate::kLookedUp, Fate::kCrash}) {
      SCOPED_TRACE(std::string(unit.what) + ", " + Describe(fate));
      const int mid = money_.Mid(i++);
      money_.Open(mid, 1000, 10);
      fates_.Arm(fate, unit.marker);
      EXPECT_EQ(fate == Fate::kCrash ? MoneyOutcome::kUnknown : MoneyOutcome::kApplied,
                unit.change(mid));
      fates_.Afterwards(fate);
      money_.Restart();
      const MoneyFaults::Account now = money_.Accounts().at(mid);
      const fund_type moved = unit.fund ? now.fund - fund_type(1000) : fund_type(now.gold - 10);
      EXPECT_NE(fund_type(0), moved) << "the change committed";
      const std::string name = (unit.fund ? "fund " : "cards ") + std::to_string(mid);
      EXPECT_EQ(moved, Logged(name)) << "after the next start\n" << records_.Failures();
      money_.Restart();
      EXPECT_EQ(moved, Logged(name)) << "after one more start";
    }
  }
}

}  // namespace
}  // namespace roomtest
