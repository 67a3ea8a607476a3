// A hold'em table is cleared while a store will not take its payments back to the players: an
// administrator dismisses it in the middle of a hand, its owner's dismissal is carried out when
// the hand ends, or its time runs out during the hand and the hand's end ends it. Each player's
// fund record goes on claiming what the table held of him, and the money retry pays it as soon
// as the store takes it again, while the process lives on. Nobody waits for a restart, the next
// start pays nothing more, and a stop at any step of the clearing or of the retry leaves every
// unit moved exactly once.

#include <optional>
#include <ostream>
#include <string>

#include "harness/money_steps.h"
#include "money_hand_fixture.h"
#include "src/money/FundRecords.h"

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

// How the table is cleared.
enum class How {
  kGmMidHand,      // an administrator dismisses it: the hand is cut, every stake goes back
  kOwnerAtItsEnd,  // its owner asks during the hand; the room goes when the hand ends
  kTimeRunsOut,    // its time runs out during the hand; the hand's end ends the room
};

struct DismissalCase {
  const char* what;
  Refusal refusal;
  Layout layout;
  How how = How::kGmMidHand;
};

void PrintTo(const DismissalCase& c, std::ostream* out) { *out << c.what; }

class DismissalRetryTest : public MoneyHandTest,
                           public ::testing::WithParamInterface<DismissalCase> {
 protected:
  // Whoever is still in the hand folds until one is left, and the hand settles.
  void FoldUntilTheHandEnds(TestDeZhouRoom* room) {
    while (room->game_state_ == RoomInterface::Playing && room->GetLivePlayerCount() > 1) {
      Fold(Turn(room));
    }
    UntilSettled(room);
  }
};

TEST_P(DismissalRetryTest, WhatTheStoreRefusedIsPaidOnceItTakesItWithoutARestart) {
  const DismissalCase& c = GetParam();
  TestDeZhouRoom* room = ClubDealt({{1, 200}, {2, 200}, {3, 200}});
  const fund_type before = Everything(room);
  MoneySteps points(&money_, {}, TableReading());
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
  if (c.how == How::kOwnerAtItsEnd) {
    Send(creator_, proto::ReqDismissRoom, proto::CProtoReqDismissRoom());
    ASSERT_EQ(RoomInterface::Playing, room->game_state_) << "not while the hand runs";
  }
  ASSERT_TRUE(money_.BeginRefusal(c.refusal)) << money_.error();
  points.Mark("the store refuses");

  switch (c.how) {
    case How::kGmMidHand:
      room->GmDismiss();
      break;
    case How::kOwnerAtItsEnd:
      FoldUntilTheHandEnds(room);
      // When the next hand would start, the room goes instead.
      for (int second = 0; second < 20 && room->GetID() != 0; ++second) AdvanceMs(1000);
      break;
    case How::kTimeRunsOut:
      AdvanceMs(61LL * 60 * 1000);
      ASSERT_EQ(RoomInterface::Playing, room->game_state_) << "the hand goes on to its end";
      FoldUntilTheHandEnds(room);
      break;
  }
  EXPECT_EQ(0, room->GetID()) << "the room is cleared";
  EXPECT_EQ(fund_type(0), ChipsOnTable(room));
  EXPECT_GT(before, Funds()) << "somebody's payment was refused";
  points.Mark("cleared");

  ASSERT_TRUE(money_.EndRefusal(c.refusal)) << money_.error();
  MoneyFaults::RetryRounds();
  points.End();
  if (c.how == How::kGmMidHand) {
    for (int no = 1; no <= 3; ++no) {
      EXPECT_EQ(fund_type(1000), money_.Fund(Mid(no)))
          << "seat " << no << " paid his stake back without a restart";
    }
  }
  EXPECT_EQ(before, Funds()) << "every unit paid once, without a restart";
  money_.ExpectSettledWithoutARestart();
  points.ExpectEachStopAsAQuietOne(MoneySteps::Total::kKept);
}

INSTANTIATE_TEST_SUITE_P(
    Dismissals, DismissalRetryTest,
    ::testing::Values(
        DismissalCase{"SeatsWhileRedisRefusesWrites", Refusal::kRedisRefusesWrites, Layout::kSeats},
        DismissalCase{"SeatsWhileTheDatabaseIsAway", Refusal::kDatabaseAway, Layout::kSeats},
        DismissalCase{"SeatsWithARefundFoundNotMade", Refusal::kFundChangeFoundNotMade,
                      Layout::kSeats},
        DismissalCase{"DepartedSeatWhileRedisRefusesWrites", Refusal::kRedisRefusesWrites,
                      Layout::kDepartedSeat},
        DismissalCase{"DepartedSeatWhileTheDatabaseIsAway", Refusal::kDatabaseAway,
                      Layout::kDepartedSeat},
        DismissalCase{"DepartedSeatWithARefundFoundNotMade", Refusal::kFundChangeFoundNotMade,
                      Layout::kDepartedSeat},
        DismissalCase{"DepartedSeatTakenAgainWhileRedisRefusesWrites", Refusal::kRedisRefusesWrites,
                      Layout::kDepartedSeatTakenAgain},
        DismissalCase{"DepartedSeatTakenAgainWhileTheDatabaseIsAway", Refusal::kDatabaseAway,
                      Layout::kDepartedSeatTakenAgain},
        DismissalCase{"DepartedSeatTakenAgainWithARefundFoundNotMade",
                      Refusal::kFundChangeFoundNotMade, Layout::kDepartedSeatTakenAgain},
        DismissalCase{"OwnerSeatsWhileRedisRefusesWrites", Refusal::kRedisRefusesWrites,
                      Layout::kSeats, How::kOwnerAtItsEnd},
        DismissalCase{"OwnerSeatsWhileTheDatabaseIsAway", Refusal::kDatabaseAway, Layout::kSeats,
                      How::kOwnerAtItsEnd},
        DismissalCase{"OwnerSeatsWithARefundFoundNotMade", Refusal::kFundChangeFoundNotMade,
                      Layout::kSeats, How::kOwnerAtItsEnd},
        DismissalCase{"OwnerDepartedSeatTakenAgainWhileRedisRefusesWrites",
                      Refusal::kRedisRefusesWrites, Layout::kDepartedSeatTakenAgain,
                      How::kOwnerAtItsEnd},
        DismissalCase{"OwnerDepartedSeatTakenAgainWhileTheDatabaseIsAway", Refusal::kDatabaseAway,
                      Layout::kDepartedSeatTakenAgain, How::kOwnerAtItsEnd},
        DismissalCase{"OwnerDepartedSeatTakenAgainWithARefundFoundNotMade",
                      Refusal::kFundChangeFoundNotMade, Layout::kDepartedSeatTakenAgain,
                      How::kOwnerAtItsEnd},
        DismissalCase{"TimeOutSeatsWhileRedisRefusesWrites", Refusal::kRedisRefusesWrites,
                      Layout::kSeats, How::kTimeRunsOut},
        DismissalCase{"TimeOutSeatsWhileTheDatabaseIsAway", Refusal::kDatabaseAway, Layout::kSeats,
                      How::kTimeRunsOut},
        DismissalCase{"TimeOutSeatsWithARefundFoundNotMade", Refusal::kFundChangeFoundNotMade,
                      Layout::kSeats, How::kTimeRunsOut},
        DismissalCase{"TimeOutDepartedSeatTakenAgainWhileRedisRefusesWrites",
                      Refusal::kRedisRefusesWrites, Layout::kDepartedSeatTakenAgain,
                      How::kTimeRunsOut},
        DismissalCase{"TimeOutDepartedSeatTakenAgainWhileTheDatabaseIsAway", Refusal::kDatabaseAway,
                      Layout::kDepartedSeatTakenAgain, How::kTimeRunsOut},
        DismissalCase{"TimeOutDepartedSeatTakenAgainWithARefundFoundNotMade",
                      Refusal::kFundChangeFoundNotMade, Layout::kDepartedSeatTakenAgain,
                      How::kTimeRunsOut}),
    [](const ::testing::TestParamInfo<DismissalCase>& info) {
      return std::string(info.param.what);
    });

}  // namespace
}  // namespace roomtest
