// An administrator dismisses a hold'em table in the middle of a hand while a store will not take
// its payments back to the players: each player's fund record goes on claiming what the table
// held of him, and the money retry pays it as soon as the store takes it again, while the process
// lives on. Nobody waits for a restart, the next start pays nothing more, and a stop at any step
// of the dismissal or of the retry leaves every unit moved exactly once.

#include <optional>
#include <ostream>
#include <string>

#include "harness/money_steps.h"
#include "money_hand_fixture.h"
#include "src/FundRecords.h"

namespace roomtest {
namespace {

using Refusal = MoneyFaults::Refusal;

// Who the table holds money of when it is dismissed.
enum class Layout {
  kSeats,                  // three seats in the hand
  kDepartedSeat,           // one of them folded with 10 in the pot and stood up (paid 190)
  kDepartedSeatTakenAgain  // ... and bought in again for 200 at another seat: one record
                           // claims his new stack and his chips in the pot
};

struct DismissalCase {
  const char* what;
  Refusal refusal;
  Layout layout;
};

void PrintTo(const DismissalCase& c, std::ostream* out) { *out << c.what; }

class DismissalRetryTest : public MoneyHandTest,
                           public ::testing::WithParamInterface<DismissalCase> {};

TEST_P(DismissalRetryTest, WhatTheStoreRefusedIsPaidOnceItTakesItWithoutARestart) {
  const DismissalCase& c = GetParam();
  TestDeZhouRoom* room = ClubDealt({{1, 200}, {2, 200}, {3, 200}});
  const fund_type before = Everything(room);
  MoneySteps points(&money_);
  points.Begin();
  if (c.layout != Layout::kSeats) {
    const int leaver = FoldOnTheFlopWithTenInThePot(room);
    Send(At(leaver), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
    ASSERT_EQ(0, At(leaver)->GetSeat()) << "stood up in the hand";
    points.Mark("stood up");
    if (c.layout == Layout::kDepartedSeatTakenAgain) {
      proto::CProtoReqApplyScoreBoard buy_in;
      buy_in.set_gold(200);
      Send(At(leaver), proto::ReqApplyScoreBoard, buy_in);
      ASSERT_NE(0, At(leaver)->GetSeat()) << "seated again";
      EXPECT_EQ(fund_type(210), money_.Claim(Mid(leaver))) << "his new stack and his stake";
      points.Mark("seated again");
    }
  }
  ASSERT_TRUE(money_.BeginRefusal(c.refusal)) << money_.error();
  points.Mark("the store refuses");

  room->GmDismiss();
  EXPECT_EQ(fund_type(0), ChipsOnTable(room)) << "the table is cleared";
  EXPECT_GT(before, Funds()) << "somebody's payment was refused";
  points.Mark("dismissed");

  ASSERT_TRUE(money_.EndRefusal(c.refusal)) << money_.error();
  MoneyFaults::RetryRounds();
  points.End();
  for (int no = 1; no <= 3; ++no) {
    EXPECT_EQ(fund_type(1000), money_.Fund(Mid(no))) << "seat " << no << " paid without a restart";
  }
  EXPECT_EQ(before, Funds()) << "every unit paid once";
  money_.ExpectSettledWithoutARestart();
  points.ExpectEachStopAsAQuietOne(MoneySteps::Total::kKept);
}

INSTANTIATE_TEST_SUITE_P(
    Dismissals, DismissalRetryTest,
    ::testing::Values(
        DismissalCase{"SeatsWhileRedisRefusesWrites", Refusal::kRedisRefusesWrites,
                      Layout::kSeats},
        DismissalCase{"SeatsWhileTheDatabaseIsAway", Refusal::kDatabaseAway, Layout::kSeats},
        DismissalCase{"SeatsWithARefundFoundNotMade", Refusal::kFundChangeFoundNotMade,
                      Layout::kSeats},
        DismissalCase{"DepartedSeatWhileRedisRefusesWrites", Refusal::kRedisRefusesWrites,
                      Layout::kDepartedSeat},
        DismissalCase{"DepartedSeatWhileTheDatabaseIsAway", Refusal::kDatabaseAway,
                      Layout::kDepartedSeat},
        DismissalCase{"DepartedSeatWithARefundFoundNotMade", Refusal::kFundChangeFoundNotMade,
                      Layout::kDepartedSeat},
        DismissalCase{"DepartedSeatTakenAgainWhileRedisRefusesWrites",
                      Refusal::kRedisRefusesWrites, Layout::kDepartedSeatTakenAgain},
        DismissalCase{"DepartedSeatTakenAgainWhileTheDatabaseIsAway", Refusal::kDatabaseAway,
                      Layout::kDepartedSeatTakenAgain},
        DismissalCase{"DepartedSeatTakenAgainWithARefundFoundNotMade",
                      Refusal::kFundChangeFoundNotMade, Layout::kDepartedSeatTakenAgain}),
    [](const ::testing::TestParamInfo<DismissalCase>& info) {
      return std::string(info.param.what);
    });

}  // namespace
}  // namespace roomtest
