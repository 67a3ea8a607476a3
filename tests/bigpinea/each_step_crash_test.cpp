// The money paths of a Big Pineapple table on the players' real accounts, stopped by a kill -9
// before and after each of their moves (a change of a fund, a round trip of fund records, a
// record deleted), then refunded by the next start: every account ends as a stop at a quiet
// moment of the path would leave it, no record is left and no unit is made or lost.

#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bp_room_fixture.h"
#include "cards/bp_test_util.h"
#include "harness/money_faults.h"
#include "harness/money_steps.h"
#include "harness/money_test.h"
#include "src/money/FundRecords.h"

namespace roomtest {
namespace {

class BpEachStepCrashTest;

// How Redis fails to take the fund records while the path runs (none: it takes them).
using Refusal = MoneyFaults::Refusal;

struct BpMoneyPath {
  const char* name;
  // Sets the table up, then plays the path from Begin to End.
  void (BpEachStepCrashTest::*play)(MoneySteps* points);
  // How Redis fails at the path's money move, for the paths that read it.
  std::optional<Refusal> redis;
};

// Names the path in the test's name.
void PrintTo(const BpMoneyPath& path, std::ostream* out) { *out << path.name; }

class BpEachStepCrashTest : public MoneyTest<BpRoomTest>,
                            public ::testing::WithParamInterface<BpMoneyPath> {
 protected:
  // Seat `no` is player money_.Mid(no), the creator money_.Mid(9); each holds 1000 before he
  // sits down.
  uid_type Mid(int no) const { return static_cast<uid_type>(money_.Mid(no)); }
  uid_type Creator() const { return Mid(9); }
  proto::CProtoPlayType ClubOptions(int players, const char* base) const {
    proto::CProtoPlayType options = Options(players, base);
    options.mutable_m_comm()->set_m_club_id(money_.club());
    return options;
  }
  void OpenAccounts(const std::vector<int>& seats) {
    money_.Open(static_cast<int>(Creator()), 1000);
    for (int no : seats) money_.Open(static_cast<int>(Mid(no)), 1000);
  }
  // A table of three seats, base score 1, with 200 chips in seats 1 and 2.
  BpRoom* TwoSeated() {
    OpenAccounts({1, 2});
    BpRoom* room = OpenRoom(ClubOptions(3, "1"), Creator());
    for (int no : {1, 2}) Seat(room, Player(Mid(no)), no, 200);
    return room;
  }
  fund_type Everything(BpRoom* room) {
    fund_type total = room->ChipsOnTable();
    for (const auto& [mid, account] : money_.Accounts()) total += account.fund;
    return total;
  }

  void Begin(BpRoom* room, MoneySteps* points) {
    room_ = room;
    before_ = Everything(room);
    points->Begin();
  }
  void End(MoneySteps* points) {
    points->End();
    EXPECT_EQ(before_, Everything(room_)) << "the path itself";
  }

  // Redis stops taking the records (`redis`), and takes them again.
  void RedisFails(Refusal redis, MoneySteps* points) {
    ASSERT_TRUE(money_.BeginRefusal(redis)) << money_.error();
    points->Mark("Redis takes no records");
  }
  void RedisRecovers(Refusal redis) {
    ASSERT_TRUE(money_.EndRefusal(redis)) << money_.error();
    FundRecords::CatchUp();  // the first command after the reconnection runs it
  }
  // A request that moves money, made while Redis fails as the path says: nothing moves while
  // the player's record cannot name the change (`unmoved` tells), and once Redis takes records
  // again the same request goes through.
  template <typename Request, typename Unmoved>
  void WhileRedisFails(MoneySteps* points, Request request, Unmoved unmoved) {
    const std::optional<Refusal> redis = GetParam().redis;
    if (redis) {
      RedisFails(*redis, points);
      request();
      EXPECT_TRUE(unmoved()) << "nothing moved while his record cannot name it";
      points->Mark("refused while Redis takes no records");
      RedisRecovers(*redis);
      points->Mark("Redis takes records again");
    }
    request();
  }

 public:
  // A player who is not seated yet buys in for 150 and takes a seat (WhileRedisFails).
  void BuyIn(MoneySteps* points) {
    BpRoom* room = TwoSeated();
    money_.Open(static_cast<int>(Mid(3)), 1000);
    FakePlayer* newcomer = Player(Mid(3));
    Enter(newcomer, room);
    Begin(room, points);
    proto::CProtoReqApplyScoreBoard buy_in;
    buy_in.set_gold(150);
    WhileRedisFails(
        points, [&] { Send(newcomer, proto::ReqApplyScoreBoard, buy_in); },
        [&] { return newcomer->GetSeat() == 0; });
    EXPECT_NE(0, newcomer->GetSeat()) << "seated";
    End(points);
  }

  // A seat in a running hand tops up 100, held beside his stack until the next hand; then the
  // hand settles at base score 5, seat 1 winning 30 of him, and its records claim the top-up too
  // (WhileRedisFails).
  void TopUp(MoneySteps* points) {
    OpenAccounts({1, 2});
    BpRoom* room = HandToSettle(ClubOptions(3, "5"), SeatOneWinsThirty(), {{1, 200}, {2, 200}},
                                Creator(), Mid(0));
    Begin(room, points);
    proto::CProtoReqApplyScoreBoard top_up;
    top_up.set_gold(100);
    WhileRedisFails(
        points, [&] { Send(core_.GetPlayer(Mid(2)), proto::ReqApplyScoreBoard, top_up); },
        [&] { return room->GetSeatData(2)->add_score_ == fund_type(0); });
    EXPECT_EQ(fund_type(100), room->GetSeatData(2)->add_score_) << "topped up";
    points->Mark("topped up");
    room->OnGameOver(true);
    End(points);
    EXPECT_EQ(fund_type(270), money_.Claim(static_cast<int>(Mid(2))))
        << "170 left of his stack and the 100 of his top-up";
  }

  // A seat stands up between hands and is paid his stack.
  void StandUp(MoneySteps* points) {
    BpRoom* room = TwoSeated();
    PlayerInterface* leaver = core_.GetPlayer(Mid(2));
    Begin(room, points);
    Send(leaver, proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
    EXPECT_EQ(0, leaver->GetSeat()) << "stood up";
    End(points);
  }

  // A finished hand settles at base score 5 with a fee of 5 %: seat 1 wins 30 less a fee of
  // 1.5, which goes to the creator.
  void SettleWithAFee(MoneySteps* points) { HandWithAFee(points, std::nullopt); }
  // The same hand settles while Redis is away: its records and the creator's claim of the fee
  // fall due together and the fee waits for them until Redis is back and the catch-up writes
  // them. A stop while Redis is away gives back the stacks of before the hand.
  void SettleWithAFeeWhileRedisIsAway(MoneySteps* points) {
    HandWithAFee(points, Refusal::kRedisAway);
  }
  // The same while Redis answers reads and deletions but refuses every write (out of memory).
  void SettleWithAFeeWhileRedisRefusesWrites(MoneySteps* points) {
    HandWithAFee(points, Refusal::kRedisRefusesWrites);
  }

 protected:
  // Seat 1 beats seat 2 on the middle and back rows and loses the front: at base score 5 he
  // wins 30.
  static std::map<int, HandStrengthBp> SeatOneWinsThirty() {
    return {{1, bptest::Finished("2c 3d 5h", "9h 9d 4c 6s 7s", "Kh Kd 8c Jc Qs")},
            {2, bptest::Finished("Ah As 4h", "Th Js 2s 3h 7d", "9c 8s 6d 4s Tc")}};
  }

  void HandWithAFee(MoneySteps* points, std::optional<Refusal> redis) {
    proto::CProtoPlayType options = ClubOptions(3, "5");
    options.mutable_m_comm()->set_m_cost_rate(5);
    OpenAccounts({1, 2});
    BpRoom* room =
        HandToSettle(options, SeatOneWinsThirty(), {{1, 200}, {2, 200}}, Creator(), Mid(0));
    Begin(room, points);
    if (redis) RedisFails(*redis, points);
    room->OnGameOver(true);
    if (redis) {
      points->Mark("settled while Redis takes no records");
      EXPECT_EQ("1000.0", money_.Fund(static_cast<int>(Creator())).str(1))
          << "the fee waits for the hand's records";
      RedisRecovers(*redis);
    }
    End(points);
    EXPECT_EQ("1001.5", money_.Fund(static_cast<int>(Creator())).str(1)) << "the fee";
    EXPECT_EQ(0u, FundRecords::DueCount());
  }

 protected:
  BpRoom* room_ = nullptr;
  fund_type before_ = 0;
};

TEST_P(BpEachStepCrashTest, TheNextStartLeavesEveryAccountAsAStopAtAQuietMomentWould) {
  MoneySteps points(&money_, {}, MoneyRecords::Reading::PokerTables(static_cast<int>(Creator())));
  (this->*GetParam().play)(&points);
  ASSERT_FALSE(HasFailure()) << "the path did not run as it should";
  points.ExpectEachStopAsAQuietOne(MoneySteps::Total::kKept);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BpEachStepCrashTest,
    ::testing::Values(
        BpMoneyPath{"BuyIn", &BpEachStepCrashTest::BuyIn},
        BpMoneyPath{"TopUp", &BpEachStepCrashTest::TopUp},
        BpMoneyPath{"StandUp", &BpEachStepCrashTest::StandUp},
        BpMoneyPath{"SettleWithAFee", &BpEachStepCrashTest::SettleWithAFee},
        BpMoneyPath{"SettleWithAFeeWhileRedisIsAway",
                    &BpEachStepCrashTest::SettleWithAFeeWhileRedisIsAway},
        BpMoneyPath{"SettleWithAFeeWhileRedisRefusesWrites",
                    &BpEachStepCrashTest::SettleWithAFeeWhileRedisRefusesWrites},
        BpMoneyPath{"BuyInWhileRedisIsAway", &BpEachStepCrashTest::BuyIn, Refusal::kRedisAway},
        BpMoneyPath{"BuyInWhileRedisRefusesWrites", &BpEachStepCrashTest::BuyIn,
                    Refusal::kRedisRefusesWrites},
        BpMoneyPath{"TopUpWhileRedisIsAway", &BpEachStepCrashTest::TopUp, Refusal::kRedisAway},
        BpMoneyPath{"TopUpWhileRedisRefusesWrites", &BpEachStepCrashTest::TopUp,
                    Refusal::kRedisRefusesWrites}),
    [](const ::testing::TestParamInfo<BpMoneyPath>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace roomtest
