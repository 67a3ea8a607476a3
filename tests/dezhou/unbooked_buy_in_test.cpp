// A first buy-in whose booking fails leaves no seat behind, whatever failed: Redis away or
// refusing writes, the debit found not made, or its answer lost and found taken later. The seat
// taken for it is given back paying nothing, nobody but the player hears of it (no seat notice
// to the table, no sit-down event to the listeners), he is told to try again, and once the
// store is back the same buy-in seats him for one debit. While a hand runs, on the players'
// real money (MoneyHandTest), the data layer watched as the server watches it.

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "money_hand_fixture.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

// How the booking fails, and how the store comes back (false, money.error() set, when not).
struct Failure {
  const char* name;
  std::function<bool(MoneyFaults&)> begin;
  std::function<bool(MoneyFaults&)> end;
};

// The refusals MoneyFaults makes, begun and ended as they are.
Failure Refusal(const char* name, MoneyFaults::Refusal refusal) {
  return {name, [refusal](MoneyFaults& m) { return m.BeginRefusal(refusal); },
          [refusal](MoneyFaults& m) { return m.EndRefusal(refusal); }};
}

const Failure kFailures[] = {
    Refusal("RedisAway", MoneyFaults::Refusal::kRedisAway),
    Refusal("RedisRefusesWrites", MoneyFaults::Refusal::kRedisRefusesWrites),
    Refusal("DebitFoundNotMade", MoneyFaults::Refusal::kFundChangeFoundNotMade),
    // The debit commits and its answer is lost; nobody can ask after it until the database is
    // reachable again, when the money retry finds it taken (and its booking pays it back).
    {"DebitAnswerLost",
     [](MoneyFaults& m) {
       m.relay().Arm(MySqlRelay::Fault::kLoseAnswer, "`ChangeClubFund`(", 1, true);
       return true;
     },
     [](MoneyFaults& m) {
       m.RestoreDatabase();
       return m.relay().Hit();
     }},
};

// How the newcomer's buy-in comes to be carried out.
enum class Path { kAutomatic, kCreatorsApproval };

class UnbookedBuyInTest : public MoneyHandTest,
                          public ::testing::WithParamInterface<std::tuple<Failure, Path>> {
 protected:
  void SetUp() override {
    MoneyHandTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    WatchTheDatabase();
    // As the server starts: the start-up refund runs before any room opens, and from then on a
    // player's fund record is read before this run first writes it.
    money_.RefundAtStart();
  }

  // A hand of seats 1 and 2 runs; the newcomer (seat 3's account) is in the room and, when the
  // creator approves buy-ins, has applied for 200.
  void Open(Path path) {
    path_ = path;
    proto::CProtoPlayType options = ClubOptions();
    options.mutable_m_dezhou()->set_m_allow_enter(path == Path::kCreatorsApproval);
    room_ = ClubDealt({{1, 200}, {2, 200}}, options);
    OpenFor(options, Mid(3));
    newcomer_ = Player(SeatedMid(3));
    newcomer_->AcceptPartial(proto_dezhou::NotifyCurrentSeatDZ);  // he enters during a turn
    Enter(newcomer_, room_);
    if (path == Path::kCreatorsApproval) {
      ASSERT_EQ(0, Apply(200));
    }
  }

  // The newcomer applies for `gold`: the code of the answer.
  int Apply(int gold) {
    proto::CProtoReqApplyScoreBoard buy_in;
    buy_in.set_gold(gold);
    Send(newcomer_, proto::ReqApplyScoreBoard, buy_in);
    return newcomer_->Last<proto::CProtoRspApplyScoreBoard>(proto::RspApplyScoreBoard).err();
  }
  // His buy-in of 200 is carried out (applied for, or approved by the creator): the seat notice
  // he gets.
  proto::CProtoNotifyPlayerSitDown BuyIn() {
    if (path_ == Path::kAutomatic) {
      const int answer = Apply(200);
      EXPECT_EQ(answer, Told().err()) << "the application is answered as the seat";
    } else {
      proto::CProtoReqAckScoreBoard approval;
      approval.set_agree(1);
      approval.set_mid(static_cast<int32_t>(newcomer_->GetUID()));
      Send(creator_, proto::ReqAckScoreBoard, approval);
    }
    return Told();
  }
  proto::CProtoNotifyPlayerSitDown Told() {
    return newcomer_->Last<proto::CProtoNotifyPlayerSitDown>(proto::NotifyPlayerSitDown);
  }

  // What the table and the listeners heard of the newcomer: seat and stand-up notices to the
  // others in the room, and sit-down and stand-up events naming him.
  struct Heard {
    int seat_notices = 0;
    int stand_up_notices = 0;
    int sat_down = 0;
    int stood_up = 0;
  };
  Heard HeardOfHim() {
    Heard heard;
    const int mid = static_cast<int>(newcomer_->GetUID());
    for (FakePlayer* other : {creator_, At(1), At(2)}) {
      for (const auto& notice :
           other->Received<proto::CProtoNotifyPlayerSitDown>(proto::NotifyPlayerSitDown)) {
        heard.seat_notices += notice.mid() == mid ? 1 : 0;
      }
      heard.stand_up_notices += other->Count(proto::NotifyPlayerSitUp);
    }
    for (size_t i = 0; i < events_.events.size(); ++i) {
      if (events_.players[i] != mid) continue;
      heard.sat_down += events_.events[i] == RoomListener::PLAYER_SITDOWN ? 1 : 0;
      heard.stood_up += events_.events[i] == RoomListener::PLAYER_SITUP ? 1 : 0;
    }
    return heard;
  }

  // Which seat of the room holds the newcomer: 0 for none.
  int SeatHoldingHim() {
    for (int no = 1; no <= 9; ++no) {
      const MaJiangSeatData* data = room_->GetSeatData(no);
      if (data != nullptr && data->player_ == newcomer_) return no;
    }
    return 0;
  }

  Path path_ = Path::kAutomatic;
  TestDeZhouRoom* room_ = nullptr;
  FakePlayer* newcomer_ = nullptr;
};

TEST_P(UnbookedBuyInTest, LeavesNoSeatAndTheBuyInAfterTheStoreIsBackSeatsHimForOneDebit) {
  const auto& [failure, path] = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open(path));
  const int mid = static_cast<int>(newcomer_->GetUID());
  const fund_type before = Everything(room_);
  const int asked = creator_->Count(proto::NotifyApplyScoreBoard);

  ASSERT_TRUE(failure.begin(money_)) << money_.error();
  const proto::CProtoNotifyPlayerSitDown refused = BuyIn();
  EXPECT_EQ(proto::ERROR_SERVER_ERROR, refused.err()) << "try again: his fund is there";
  EXPECT_EQ(0, refused.seatno());
  EXPECT_EQ(0, newcomer_->GetSeat());
  EXPECT_EQ(0, SeatHoldingHim());
  EXPECT_EQ(2, room_->GetSeatPlayerCount());
  const Heard nothing = HeardOfHim();
  EXPECT_EQ(0, nothing.seat_notices) << "the table never saw the seat";
  EXPECT_EQ(0, nothing.stand_up_notices);
  EXPECT_EQ(0, nothing.sat_down) << "no listener believes he sits";
  EXPECT_EQ(0, nothing.stood_up);
  if (path == Path::kCreatorsApproval) {
    EXPECT_EQ(asked + 1, creator_->Count(proto::NotifyApplyScoreBoard))
        << "the creator is asked again: the application still waits for him";
  }

  ASSERT_TRUE(failure.end(money_)) << money_.error();
  ASSERT_TRUE(StoresBack());
  MoneyFaults::RetryRounds();  // what is still unknown is found out
  EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "nothing taken, or taken and paid back";
  EXPECT_EQ(std::nullopt, money_.Claim(mid)) << "nothing claimed";
  if (path == Path::kCreatorsApproval) {
    EXPECT_EQ(proto::ERROR_APPLY_EXIST, Apply(200)) << "his application still waits";
  }

  const proto::CProtoNotifyPlayerSitDown seated = BuyIn();
  EXPECT_EQ(0, seated.err());
  ASSERT_NE(0, newcomer_->GetSeat());
  EXPECT_EQ(newcomer_->GetSeat(), seated.seatno());
  EXPECT_EQ(newcomer_->GetSeat(), SeatHoldingHim());
  EXPECT_EQ(fund_type(800), money_.Fund(mid)) << "one debit";
  EXPECT_EQ(fund_type(200), money_.Claim(mid));
  EXPECT_EQ(fund_type(200), room_->GetSeatData(newcomer_->GetSeat())->final_score_);
  const Heard once = HeardOfHim();
  EXPECT_EQ(3, once.seat_notices) << "each of the three others told once";
  EXPECT_EQ(0, once.stand_up_notices);
  EXPECT_EQ(1, once.sat_down);
  EXPECT_EQ(0, once.stood_up);
  EXPECT_EQ(before, Everything(room_)) << "his 200 moved from his fund to his seat";
}

INSTANTIATE_TEST_SUITE_P(
    FailuresAndPaths, UnbookedBuyInTest,
    ::testing::Combine(::testing::ValuesIn(kFailures),
                       ::testing::Values(Path::kAutomatic, Path::kCreatorsApproval)),
    [](const ::testing::TestParamInfo<std::tuple<Failure, Path>>& info) {
      return std::string(std::get<0>(info.param).name) +
             (std::get<1>(info.param) == Path::kAutomatic ? "_Automatic" : "_CreatorsApproval");
    });

}  // namespace
}  // namespace roomtest
