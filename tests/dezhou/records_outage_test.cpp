// The players' fund records when Redis goes away in the middle of a game: a hand that settles
// meanwhile, stand-ups refused until the records are right again, and a start-up refund that
// pays every stack exactly once.

#include "hand_fixture.h"
#include "harness/redis_outage.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

class RecordsOutageTest : public HandTest {
 protected:
  void SetUp() override {
    if (redis_.Started()) return;
    VANTOR_SERVICE_UNAVAILABLE(redis_.error());
  }

  // Two players of 200 each; seat 1 folds the first hand while Redis is down, so the hand
  // settles with records that could not be written. Answers the room and the stacks after it.
  TestDeZhouRoom* HandSettledWhileRedisIsDown() {
    TestDeZhouRoom* room = Dealt(Options(6), {{1, 200}, {2, 200}});
    before_ = ledger_.Total() + ChipsOnTable(room);
    EXPECT_EQ(fund_type(200), redis_.Claim(kClub, MidOf(1))) << "parked as the hand starts";
    redis_.GoDown();
    FoldAndSettle(room);
    EXPECT_NE(Stack(room, 1), 200) << "the hand moved chips";
    return room;
  }

  // Seat 1 folds; the hand is settled after the short show of the winner.
  void FoldAndSettle(TestDeZhouRoom* room) {
    Fold(1);
    for (int step = 0; step < 10 && room->game_state_ == RoomInterface::Playing; ++step) {
      AdvanceMs(500);
    }
    EXPECT_NE(RoomInterface::Playing, room->game_state_) << "the hand is over";
  }

  // Every seated player asks to stand up; their answers' codes.
  std::vector<int> AskToStandUp() {
    std::vector<int> answers;
    for (int no : {1, 2}) {
      Send(At(no), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
      answers.push_back(
          At(no)->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err());
    }
    return answers;
  }

  RedisOutage redis_{&ledger_, real_store_};
  fund_type before_;
};

TEST_F(RecordsOutageTest, StandingUpWaitsUntilTheRecordsAreRightAgainAndIsPaidOnce) {
  TestDeZhouRoom* room = HandSettledWhileRedisIsDown();
  const fund_type stack1 = room->GetSeatData(1)->final_score_;
  const fund_type stack2 = room->GetSeatData(2)->final_score_;

  // The records still claim the stacks of before the hand: paying now would leave them to be
  // paid a second time. The chips stay at the table.
  EXPECT_EQ((std::vector<int>{proto::ERROR_SERVER_REDIS_ERROR, proto::ERROR_SERVER_REDIS_ERROR}),
            AskToStandUp());
  EXPECT_EQ(1, At(1)->GetSeat());
  EXPECT_EQ(2, At(2)->GetSeat());
  EXPECT_EQ(stack1, room->GetSeatData(1)->final_score_);
  EXPECT_TRUE(ledger_.Conserves(before_, ChipsOnTable(room)));

  ASSERT_TRUE(redis_.ComeBack()) << redis_.error();
  // The first thing read after the return finds the records brought up to date.
  EXPECT_EQ(stack1, redis_.Claim(kClub, MidOf(1)));
  EXPECT_EQ(stack2, redis_.Claim(kClub, MidOf(2)));

  EXPECT_EQ((std::vector<int>{0, 0}), AskToStandUp());
  EXPECT_EQ(std::nullopt, redis_.Claim(kClub, MidOf(1)));
  EXPECT_EQ(std::nullopt, redis_.Claim(kClub, MidOf(2)));
  EXPECT_EQ(0, redis_.RefundAtStart()) << "nothing is left to pay twice";
  EXPECT_TRUE(ledger_.Conserves(before_, ChipsOnTable(room)));
  EXPECT_EQ(fund_type(0), ChipsOnTable(room));
}

TEST_F(RecordsOutageTest, AServerStoppedAfterTheReturnRefundsTheStacksTheHandLeft) {
  TestDeZhouRoom* room = HandSettledWhileRedisIsDown();
  const fund_type stack1 = room->GetSeatData(1)->final_score_;
  const fund_type stack2 = room->GetSeatData(2)->final_score_;
  const fund_type fund1 = ledger_.Fund(static_cast<int>(MidOf(1)), kClub);
  const fund_type fund2 = ledger_.Fund(static_cast<int>(MidOf(2)), kClub);
  ASSERT_TRUE(redis_.ComeBack()) << redis_.error();

  // The process ends without settling the table: the next start pays what the records claim.
  EXPECT_EQ(2, redis_.RefundAtStart());
  EXPECT_EQ(fund1 + stack1, ledger_.Fund(static_cast<int>(MidOf(1)), kClub));
  EXPECT_EQ(fund2 + stack2, ledger_.Fund(static_cast<int>(MidOf(2)), kClub));
  EXPECT_TRUE(ledger_.Conserves(before_, 0));
}

TEST_F(RecordsOutageTest, ARefundTheAccountRefusesPutsTheClaimBackAndKeepsTheSeat) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 200}, {2, 200}});
  FoldAndSettle(room);
  const fund_type stack1 = room->GetSeatData(1)->final_score_;
  ledger_.SetFailingFor(static_cast<int>(MidOf(1)), true);
  Send(At(1), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
  EXPECT_EQ(proto::ERROR_PHP_DB_ERROR,
            At(1)->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err());
  EXPECT_EQ(1, At(1)->GetSeat());
  EXPECT_EQ(stack1, redis_.Claim(kClub, MidOf(1))) << "the claim stands for the chips kept";
}

}  // namespace
}  // namespace roomtest
