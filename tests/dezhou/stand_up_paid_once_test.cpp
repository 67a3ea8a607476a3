// A stand-up whose payment's answer is lost, on the real MariaDB (behind a relay) and a Redis of
// the test's own: the seat stays where it is, out of play, and a second stand-up pays nothing
// again, until the payment is found out; then the stand-up finishes, or the seat plays again.
#include "dezhou_fixture.h"
#include "harness/money_faults.h"
#include "src/MoneyChanges.h"
#include "support/service_test.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

class StandUpPaidOnceTest : public DeZhouRoomTest {
 protected:
  void SetUp() override {
    if (money_.Started()) return;
    if (testsupport::RunningInCi()) GTEST_FAIL() << money_.error();
    GTEST_SKIP() << money_.error();
  }

  // A room of the test's club with two players seated: the first with 999 of his 1000.
  TestDeZhouRoom* Table() {
    proto::CProtoPlayType options = Options(6);
    options.mutable_m_comm()->set_m_club_id(money_.club());
    TestDeZhouRoom* room = OpenRoom(options);
    for (int i = 0; i < 2; ++i) {
      FakePlayer* player = Player(static_cast<uid_type>(money_.Mid(i)));
      money_.Open(money_.Mid(i), 1000);
      Seat(room, player, i + 1, i == 0 ? 999 : 400);
      seated_.push_back(player);
    }
    return room;
  }

  // The first player stands up and the payment's statement meets `fault`, nobody able to look it
  // up; his fund meanwhile is `fund_meanwhile`. Then the database answers again.
  void StandUpWithThePaymentNotFoundOut(MySqlRelay::Fault fault, fund_type fund_meanwhile) {
    TestDeZhouRoom* room = Table();
    FakePlayer* creator = Player(kCreator);
    Enter(creator, room);
    FakePlayer* player = seated_[0];
    const int mid = money_.Mid(0);
    EXPECT_EQ(fund_type(1), money_.Fund(mid));
    money_.relay().Arm(fault, "+ 999.0", 1, true);
    EXPECT_EQ(proto::ERROR_SERVER_ERROR, StandUp(player));
    EXPECT_EQ(1, player->GetSeat()) << "the seat stays";
    EXPECT_EQ(fund_type(999), room->GetSeatData(1)->final_score_);
    EXPECT_EQ(fund_type(999), money_.Claim(mid)) << "the record claims it, naming the payment";
    EXPECT_NE("", money_.Pending(mid));
    // Asked again, nothing is paid again.
    EXPECT_EQ(proto::ERROR_SERVER_ERROR, StandUp(player));
    EXPECT_EQ(fund_meanwhile, money_.Fund(mid));
    // The seat is dealt into no hand meanwhile: one seat cannot play alone.
    Send(creator, proto::ReqStartNewGame, proto::CProtoReqStartNewGame());
    EXPECT_NE(RoomInterface::Playing, room->game_state_);

    // The database answers again: the payment is found out, made if it was not, and the
    // stand-up finishes.
    money_.RestoreDatabase();
    EXPECT_TRUE(MoneyChanges::SettleAll());
    EXPECT_EQ(0, player->GetSeat());
    EXPECT_EQ(0, player->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err());
    EXPECT_EQ(fund_type(1000), money_.Fund(mid));
    if (fault == MySqlRelay::Fault::kHoldQuery) {
      money_.relay().ReleaseHeld();
      ASSERT_TRUE(money_.relay().AwaitAnswered());
    }
    EXPECT_EQ(std::nullopt, money_.Claim(mid)) << "his record is settled";
    money_.Restart();  // refunds the other seat's record
    EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "paid once";
  }

  int StandUp(FakePlayer* player) {
    player->ClearReceived();
    Send(player, proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
    return player->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err();
  }

  MoneyFaults money_;
  std::vector<FakePlayer*> seated_;
};

TEST_F(StandUpPaidOnceTest, APaymentThatCommittedFinishesTheStandUpOnceFoundOut) {
  StandUpWithThePaymentNotFoundOut(MySqlRelay::Fault::kLoseAnswer, 1000);
}

TEST_F(StandUpPaidOnceTest, APaymentThatNeverArrivedIsMadeOnceFoundOutAndTheLateOneFails) {
  StandUpWithThePaymentNotFoundOut(MySqlRelay::Fault::kHoldQuery, 1);
}

}  // namespace
}  // namespace roomtest
