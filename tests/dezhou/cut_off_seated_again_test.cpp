// A seat folds with chips in the pot, stands up, and its player buys in again at another seat of
// the same table: one fund record claims his new stack and his chips in the pot. The room is
// dismissed while the hand runs. His chips in the pot are paid first, and that payment's answer
// is lost while nobody can ask the database; it answers again as the players are released, so
// his own stand-up in the clearing finds the payment out before it pays his stack. What he is
// paid and what his record claims afterwards must agree with what that look-up found: the chips
// in the pot are never claimed again once paid, nor paid twice by the retry or the next start.

#include <optional>
#include <ostream>
#include <string>

#include "harness/money_steps.h"
#include "money_hand_fixture.h"
#include "src/money/FundRecords.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

struct SeatedAgainCase {
  const char* what;
  MySqlRelay::Fault fault;  // kLoseAnswer: the credit committed; kHoldQuery: it never arrived
};

void PrintTo(const SeatedAgainCase& c, std::ostream* out) { *out << c.what; }

class CutOffSeatedAgainTest : public MoneyHandTest,
                              public ::testing::WithParamInterface<SeatedAgainCase> {};

TEST_P(CutOffSeatedAgainTest, HisStandUpPaysWhatTheLookUpLeftClaimed) {
  const SeatedAgainCase& c = GetParam();
  kick_ = [this, release = kick_](PlayerInterface* player, bool notify) {
    money_.RestoreDatabase();
    return release(player, notify);
  };
  TestDeZhouRoom* room = ClubDealt({{1, 200}, {2, 200}, {3, 200}});
  const fund_type before = Everything(room);
  MoneySteps points(&money_, {}, TableReading());
  points.Begin();
  const int leaver = FoldOnTheFlopWithTenInThePot(room);
  const int mid = Mid(leaver);
  Send(At(leaver), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
  ASSERT_EQ(0, At(leaver)->GetSeat()) << "stood up in the hand";
  proto::CProtoReqApplyScoreBoard buy_in;
  buy_in.set_gold(200);
  Send(At(leaver), proto::ReqApplyScoreBoard, buy_in);
  ASSERT_NE(0, At(leaver)->GetSeat()) << "seated again";
  ASSERT_EQ(fund_type(210), money_.Claim(mid)) << "his new stack and his chips in the pot";
  points.Mark("seated again");

  // The dismissal carried out while the hand runs (as a dismissal vote running out does).
  money_.relay().Arm(c.fault, "`ChangeClubFund`(10.0,", 1, true);
  room->DismissSucc();
  EXPECT_TRUE(money_.relay().Hit());
  if (c.fault == MySqlRelay::Fault::kHoldQuery) ReleaseHeld();
  EXPECT_EQ(fund_type(0), ChipsOnTable(room)) << "the table is cleared";
  EXPECT_EQ(fund_type(1000), money_.Fund(mid) + money_.Claim(mid).value_or(0))
      << "his stack and his chips in the pot, paid or claimed, once";
  points.Mark("dismissed");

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
    LostPayments, CutOffSeatedAgainTest,
    ::testing::Values(SeatedAgainCase{"ChipsCreditedAnswerLost", MySqlRelay::Fault::kLoseAnswer},
                      SeatedAgainCase{"ChipsCreditNeverArrived", MySqlRelay::Fault::kHoldQuery}),
    [](const ::testing::TestParamInfo<SeatedAgainCase>& info) {
      return std::string(info.param.what);
    });

}  // namespace
}  // namespace roomtest
