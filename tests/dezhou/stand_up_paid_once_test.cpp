// A stand-up whose payment's answer is lost, on the real MariaDB (behind a relay) and a Redis of
// the test's own: the seat stays where it is, out of play, and a second stand-up pays nothing
// again, until the payment is found out; then the stand-up finishes, or the seat plays again.
#include "money_hand_fixture.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

class StandUpPaidOnceTest : public MoneyHandTest {
 protected:
  // The first player stands up and the payment's statement meets `fault`, nobody able to look it
  // up; his fund meanwhile is `fund_meanwhile`. Then the database answers again.
  void StandUpWithThePaymentNotFoundOut(MySqlRelay::Fault fault, fund_type fund_meanwhile) {
    // The first player seated with 999 of his 1000.
    TestDeZhouRoom* room = ClubTable({{1, 999}, {2, 400}});
    FakePlayer* player = At(1);
    const int mid = Mid(1);
    EXPECT_EQ(fund_type(1), money_.Fund(mid));
    money_.relay().Arm(fault, "`ChangeClubFund`(999.0,", 1, true);
    EXPECT_EQ(proto::ERROR_SERVER_ERROR, StandUp(player));
    EXPECT_EQ(1, player->GetSeat()) << "the seat stays";
    EXPECT_EQ(fund_type(999), room->GetSeatData(1)->final_score_);
    EXPECT_EQ(fund_type(999), money_.Claim(mid)) << "the record claims it, naming the payment";
    EXPECT_NE("", money_.Pending(mid));
    // Asked again, nothing is paid again.
    EXPECT_EQ(proto::ERROR_SERVER_ERROR, StandUp(player));
    EXPECT_EQ(fund_meanwhile, money_.Fund(mid));
    // The seat is dealt into no hand meanwhile: one seat cannot play alone.
    Start();
    EXPECT_NE(RoomInterface::Playing, room->game_state_);

    // The database answers again: the payment is found out, made if it was not, and the
    // stand-up finishes.
    money_.RestoreDatabase();
    EXPECT_TRUE(MoneyChanges::SettleAll());
    EXPECT_EQ(0, player->GetSeat());
    EXPECT_EQ(0, player->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err());
    EXPECT_EQ(fund_type(1000), money_.Fund(mid));
    if (fault == MySqlRelay::Fault::kHoldQuery) ReleaseHeld();
    EXPECT_EQ(std::nullopt, money_.Claim(mid)) << "his record is settled";
    money_.Restart();  // refunds the other seat's record
    EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "paid once";
  }

  int StandUp(FakePlayer* player) {
    player->ClearReceived();
    Send(player, proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
    return player->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err();
  }
};

TEST_F(StandUpPaidOnceTest, APaymentThatCommittedFinishesTheStandUpOnceFoundOut) {
  StandUpWithThePaymentNotFoundOut(MySqlRelay::Fault::kLoseAnswer, 1000);
}

TEST_F(StandUpPaidOnceTest, APaymentThatNeverArrivedIsMadeOnceFoundOutAndTheLateOneFails) {
  StandUpWithThePaymentNotFoundOut(MySqlRelay::Fault::kHoldQuery, 1);
}

}  // namespace
}  // namespace roomtest
