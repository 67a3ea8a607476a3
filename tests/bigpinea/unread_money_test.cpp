// A Big Pineapple player whose money the data layer refused to read (the database believed
// away), every store answering again by the time the table decides how he comes to it: nobody
// read what he holds, so his sit-down and his application are answered "try again", nothing is
// taken and he holds no seat; asked again, he applies and sits. On real accounts (MoneyFaults).

#include <functional>
#include <optional>

#include "bp_room_fixture.h"
#include "harness/away_for_one_read.h"
#include "harness/money_faults.h"
#include "harness/money_test.h"

namespace roomtest {
namespace {

class BpUnreadMoneyTest : public MoneyTest<BpRoomTest> {};

TEST_F(BpUnreadMoneyTest, HowHeComesToTheTableIsTryAgain) {
  struct Request {
    const char* what;
    std::function<int(FakePlayer*)> ask;  // the answer's code
  };
  const Request requests[] = {
      {"a sit-down",
       [this](FakePlayer* p) {
         Send(p, proto::ReqPlayerSitDown, proto::CProtoReqPlayerSitDown());
         return p->Last<proto::CProtoRspPlayerSitDown>(proto::RspPlayerSitDown).err();
       }},
      {"an application",
       [this](FakePlayer* p) {
         proto::CProtoReqApplyScoreBoard buy_in;
         buy_in.set_gold(100);
         Send(p, proto::ReqApplyScoreBoard, buy_in);
         return p->Last<proto::CProtoRspApplyScoreBoard>(proto::RspApplyScoreBoard).err();
       }},
  };
  const int creator = money_.Mid(9);
  const int mid = money_.Mid(1);
  money_.Open(creator, 1000);
  money_.Open(mid, 1000);
  proto::CProtoPlayType options = Options();
  options.mutable_m_comm()->set_m_club_id(money_.club());
  BpRoom* room = OpenRoom(options, static_cast<uid_type>(creator));
  FakePlayer* player = Player(static_cast<uid_type>(mid));
  Enter(player, room);
  for (const Request& r : requests) {
    SCOPED_TRACE(r.what);
    {
      AwayForOneRead away(&money_, io_);
      EXPECT_EQ(proto::ERROR_SERVER_ERROR, r.ask(player)) << "not a lack of money";
      EXPECT_TRUE(away.Met()) << away.error();
    }
    EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "nothing taken";
    EXPECT_EQ(std::nullopt, money_.Claim(mid)) << "nothing claimed";
    EXPECT_EQ(0, player->GetSeat());
    EXPECT_EQ(0, r.ask(player));
  }
  EXPECT_NE(0, player->GetSeat());
  EXPECT_EQ(fund_type(900), money_.Fund(mid));
}

}  // namespace
}  // namespace roomtest
