// A Big Pineapple stand-up whose payment's answer is lost, on the real MariaDB (behind a relay)
// and a Redis of the test's own: the seat waits out of play while nobody can look the payment
// up, and the player's next stand-up, once the database answers, finds it out and lets the seat
// go at once, paid once.
#include <optional>

#include "bp_room_fixture.h"
#include "harness/money_faults.h"
#include "harness/money_test.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

class BpStandUpPaidOnceTest : public MoneyTest<BpRoomTest> {
 protected:
  int StandUp(FakePlayer* player) {
    player->ClearReceived();
    Send(player, proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
    return player->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err();
  }

};

TEST_F(BpStandUpPaidOnceTest, HisNextStandUpFindsThePaymentOutAndLetsTheSeatGo) {
  const int creator = money_.Mid(9);
  const int mid = money_.Mid(1);
  const int other = money_.Mid(2);
  for (int account : {creator, mid, other}) money_.Open(account, 1000);
  proto::CProtoPlayType options = Options(3, "1");
  options.mutable_m_comm()->set_m_club_id(money_.club());
  BpRoom* room = OpenRoom(options, static_cast<uid_type>(creator));
  FakePlayer* player = Player(static_cast<uid_type>(mid));
  Seat(room, player, 1, 200);
  Seat(room, Player(static_cast<uid_type>(other)), 2, 200);

  money_.relay().Arm(MySqlRelay::Fault::kLoseAnswer, "`ChangeClubFund`(200.0,", 1, true);
  ASSERT_EQ(proto::ERROR_SERVER_ERROR, StandUp(player));
  ASSERT_EQ(1, player->GetSeat()) << "the seat waits for the payment";

  money_.RestoreDatabase();
  EXPECT_EQ(0, StandUp(player)) << "his stand-up is finished, not refused";
  EXPECT_EQ(0, player->GetSeat());
  EXPECT_EQ(nullptr, room->GetSeatData(1)->player_);
  EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "his stack, paid once";
  EXPECT_EQ(std::nullopt, money_.Claim(mid)) << "his record is settled";
  money_.Restart();  // refunds the other seat's record
  EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "paid once";
}

}  // namespace
}  // namespace roomtest
