// A money request while a store is away is answered "try again" (ERROR_SERVER_ERROR), never a
// lack of money the player has: a fund read as 0 for want of an answer, or a buy-in whose record
// Redis could not take, says nothing of his fund. Nothing moves meanwhile, and once the store is
// back the same request goes through. The players' money is real (MoneyHandTest), the data
// layer watched as the server watches it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "money_hand_fixture.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

class StoreAwayTest : public MoneyHandTest {
 protected:
  void SetUp() override {
    MoneyHandTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    WatchTheDatabase();
  }

  // How the store is taken away, and brought back.
  struct Away {
    const char* what;
    std::function<void(MoneyFaults&)> begin;
    std::function<bool(MoneyFaults&)> end;
  };
  static std::vector<Away> Aways() {
    return {
        // The fund's reading stalls; the relay gives it up and nobody reaches the database after.
        {"the database stalls",
         [](MoneyFaults& m) {
           m.relay().Arm(MySqlRelay::Fault::kStallAnswer, "`club_members`", 1, true);
         },
         [](MoneyFaults& m) {
           m.RestoreDatabase();
           return true;
         }},
        {"the database cannot be reached",
         [](MoneyFaults& m) { m.BeginRefusal(MoneyFaults::Refusal::kDatabaseAway); },
         [](MoneyFaults& m) { return m.EndRefusal(MoneyFaults::Refusal::kDatabaseAway); }},
        {"Redis is away", [](MoneyFaults& m) { m.BeginRefusal(MoneyFaults::Refusal::kRedisAway); },
         [](MoneyFaults& m) { return m.EndRefusal(MoneyFaults::Refusal::kRedisAway); }},
    };
  }

  // `player` applies for `gold`: the code of the answer.
  int Apply(FakePlayer* player, int gold) {
    proto::CProtoReqApplyScoreBoard buy_in;
    buy_in.set_gold(gold);
    Send(player, proto::ReqApplyScoreBoard, buy_in);
    return player->Last<proto::CProtoRspApplyScoreBoard>(proto::RspApplyScoreBoard).err();
  }
};

TEST_F(StoreAwayTest, ABuyInIsAnsweredTryAgainAndGoesThroughOnceTheStoreIsBack) {
  struct Request {
    const char* what;
    std::function<FakePlayer*()> player;
    int gold;
  };
  ClubTable({{1, 200}, {2, 200}});
  const std::vector<Request> requests = {
      // The creator needs nobody's approval: his buy-in seats him at once.
      {"the creator's buy-in", [this] { return creator_; }, 200},
      {"a seated player's top-up", [this] { return At(1); }, 50},
  };
  for (const Away& away : Aways()) {
    for (const Request& r : requests) {
      SCOPED_TRACE(std::string(away.what) + ", " + r.what);
      FakePlayer* player = r.player();
      const int mid = static_cast<int>(player->GetUID());
      const fund_type fund = money_.Fund(mid);
      const std::optional<fund_type> claim = money_.Claim(mid);
      const int seat = player->GetSeat();

      away.begin(money_);
      EXPECT_EQ(proto::ERROR_SERVER_ERROR, Apply(player, r.gold)) << "not ERROR_CLUB_FUND_LACK";
      EXPECT_EQ(seat, player->GetSeat());
      ASSERT_TRUE(away.end(money_)) << money_.error();
      ASSERT_TRUE(StoresBack());
      EXPECT_EQ(fund, money_.Fund(mid)) << "nothing taken";
      EXPECT_EQ(claim, money_.Claim(mid)) << "nothing claimed";

      EXPECT_EQ(0, Apply(player, r.gold));
      EXPECT_EQ(fund - fund_type(r.gold), money_.Fund(mid));
      EXPECT_NE(0, player->GetSeat());
      // Back to where the next case starts: the creator stands up again.
      if (player == creator_) {
        Send(creator_, proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
        ASSERT_EQ(0, creator_->GetSeat());
        ASSERT_EQ(fund, money_.Fund(mid));
      }
    }
  }
}

// While the stores answer, a buy-in beyond the fund is still refused as what it is.
TEST_F(StoreAwayTest, ABuyInBeyondTheFundIsStillALackOfFund) {
  ClubTable({{1, 200}, {2, 200}});
  const int creator = static_cast<int>(CreatorMid());
  money_.Open(creator, 150);
  EXPECT_EQ(proto::ERROR_CLUB_FUND_LACK, Apply(creator_, 200));
  EXPECT_EQ(fund_type(150), money_.Fund(creator));
}

}  // namespace
}  // namespace roomtest
