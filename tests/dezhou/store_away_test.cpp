// A money request while a store is away is answered "try again" (ERROR_SERVER_ERROR), never a
// lack of money the player has: a fund read as 0 for want of an answer, or a buy-in whose record
// Redis could not take, says nothing of his fund. Nothing moves meanwhile, and once the store is
// back the same request goes through. The players' money is real (MoneyHandTest), the data
// layer watched as the server watches it.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness/away_for_one_read.h"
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

// Money whose reading the data layer refused (the database believed away) while every store
// answers again by the time the room decides: what he holds was never read, so each path that
// decides on it answers "try again", moves nothing and seats nobody, whichever money the room
// plays for; once the stores answer, the buy-in approved meanwhile goes through.
class UnreadMoneyTest : public StoreAwayTest, public ::testing::WithParamInterface<int> {
 protected:
  bool GoldRoom() const { return GetParam() == 1; }
  FakePlayer* Newcomer() { return newcomer_; }

  // A table of seats 1 and 2 whose buy-ins the creator approves, playing for the money of the
  // parameter, and the newcomer (seat 3's account) in the room.
  void Open() {
    proto::CProtoPlayType options = ClubOptions();
    options.mutable_m_dezhou()->set_m_allow_enter(true);
    options.mutable_m_dezhou()->set_m_gold_type(GetParam());
    room_ = ClubTable({{1, 200}, {2, 200}}, options);
    OpenFor(options, Mid(3));
    newcomer_ = Player(SeatedMid(3));
    Enter(newcomer_, room_);
  }

  // What `player` holds of the room's money, and his whole account.
  fund_type Held(FakePlayer* player) {
    const int mid = static_cast<int>(player->GetUID());
    return GoldRoom() ? fund_type(money_.Gold(mid)) : money_.Fund(mid);
  }
  MoneyFaults::Account AccountOf(FakePlayer* player) {
    const int mid = static_cast<int>(player->GetUID());
    return {money_.Fund(mid), money_.Gold(mid)};
  }
  std::optional<fund_type> Claimed(FakePlayer* player) {
    return money_.Claim(static_cast<int>(player->GetUID()), GetParam());
  }

  void Approve(FakePlayer* player) {
    proto::CProtoReqAckScoreBoard approval;
    approval.set_agree(1);
    approval.set_mid(static_cast<int32_t>(player->GetUID()));
    Send(creator_, proto::ReqAckScoreBoard, approval);
  }
  // The seat notice `player` got last.
  static int SeatNotice(FakePlayer* player) {
    return player->Last<proto::CProtoNotifyPlayerSitDown>(proto::NotifyPlayerSitDown).err();
  }

  TestDeZhouRoom* room_ = nullptr;
  FakePlayer* newcomer_ = nullptr;
};

TEST_P(UnreadMoneyTest, EveryDecisionOnMoneyThatWasNotReadIsTryAgain) {
  struct Path {
    const char* what;
    std::function<FakePlayer*()> player;
    std::function<void()> before;  // with the stores answering
    std::function<int()> request;  // its money read with the database believed away: the answer
  };
  Open();
  const std::vector<Path> paths = {
      {"a newcomer's application", [this] { return Newcomer(); }, [] {},
       [this] { return Apply(Newcomer(), 200); }},
      {"the creator's approval of a newcomer's application", [this] { return Newcomer(); },
       [this] { ASSERT_EQ(0, Apply(Newcomer(), 200)) << "pending"; },
       [this] {
         Approve(Newcomer());
         return SeatNotice(Newcomer());
       }},
      {"a seated player's top-up", [this] { return At(1); }, [] {},
       [this] { return Apply(At(1), 50); }},
      {"a sit-down", [this] { return Newcomer(); }, [] {},
       [this] {
         Send(Newcomer(), proto::ReqPlayerSitDown, proto::CProtoReqPlayerSitDown());
         return Newcomer()->Last<proto::CProtoRspPlayerSitDown>(proto::RspPlayerSitDown).err();
       }},
      {"a paid chat", [this] { return At(1); }, [] {},
       [this] {
         proto::CProtoReqChatMsg chat;
         chat.set_m_type(1);
         chat.set_m_id(7);
         chat.set_m_msg("gg");
         chat.set_cost_type(1);  // two room cards
         Send(At(1), proto::ReqChatMsg, chat);
         return At(1)->Last<proto::CProtoRspChatMsg>(proto::RspChatMsg).err();
       }},
      {"the buy-in settings", [this] { return Newcomer(); }, [] {},
       [this] {
         Send(Newcomer(), proto::ReqGetBuBiSetting, proto::CProtoReqGetBuBiSetting());
         const auto rsp =
             Newcomer()->Last<proto::CProtoRspGetBuBiSetting>(proto::RspGetBuBiSetting);
         EXPECT_EQ("", rsp.m_usable_gold()) << "no amount nobody read";
         return rsp.err();
       }},
  };
  for (const Path& path : paths) {
    SCOPED_TRACE(path.what);
    FakePlayer* player = path.player();
    path.before();
    const MoneyFaults::Account account = AccountOf(player);
    const std::optional<fund_type> claim = Claimed(player);
    const int seat = player->GetSeat();
    {
      AwayForOneRead away(&money_, io_);
      EXPECT_EQ(proto::ERROR_SERVER_ERROR, path.request()) << "not a lack of money";
      EXPECT_TRUE(away.Met()) << away.error();
    }
    EXPECT_TRUE(account == AccountOf(player)) << "nothing taken";
    EXPECT_EQ(claim, Claimed(player)) << "nothing claimed";
    EXPECT_EQ(seat, player->GetSeat());
  }
  // The approval that met the database away is still the creator's to give.
  const fund_type held = Held(Newcomer());
  Approve(Newcomer());
  EXPECT_EQ(0, SeatNotice(Newcomer()));
  EXPECT_NE(0, Newcomer()->GetSeat());
  EXPECT_EQ(held - fund_type(200), Held(Newcomer()));
}

INSTANTIATE_TEST_SUITE_P(RoomMoney, UnreadMoneyTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param == 0 ? "ClubFund" : "Gold");
                         });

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
