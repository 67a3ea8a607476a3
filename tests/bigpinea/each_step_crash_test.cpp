// The money paths of a Big Pineapple table stopped by a kill -9 before and after each of their
// moves (a change of a fund, a round trip of fund records, a record deleted), then refunded by
// the next start: every account ends as a stop at a quiet moment of the path would leave it, no
// record is left and no unit is made or lost.

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "bp_room_fixture.h"
#include "cards/bp_test_util.h"
#include "harness/crash_points.h"
#include "harness/redis_outage.h"

namespace roomtest {
namespace {

class BpEachStepCrashTest;

struct BpMoneyPath {
  const char* name;
  // Sets the table up, then plays the path from Begin to End.
  void (BpEachStepCrashTest::*play)(CrashPoints* points);
};

// Names the path in the test's name.
void PrintTo(const BpMoneyPath& path, std::ostream* out) { *out << path.name; }

class BpEachStepCrashTest : public BpRoomTest, public ::testing::WithParamInterface<BpMoneyPath> {
 protected:
  void SetUp() override {
    if (redis_.Started()) return;
    if (testsupport::RunningInCi()) GTEST_FAIL() << redis_.error();
    GTEST_SKIP() << redis_.error();
  }

  void Begin(BpRoom* room, CrashPoints* points) {
    room_ = room;
    before_ = ledger_.Total() + room->ChipsOnTable();
    points->Begin();
  }
  void End(CrashPoints* points) {
    points->End();
    EXPECT_TRUE(ledger_.Conserves(before_, room_->ChipsOnTable())) << "the path itself";
  }

 public:
  // A player who is not seated yet buys in for 150 and takes a seat.
  void BuyIn(CrashPoints* points) {
    BpRoom* room = SeatedRoom(2);
    FakePlayer* newcomer = Player(2001);
    Enter(newcomer, room);
    Begin(room, points);
    proto::CProtoReqApplyScoreBoard buy_in;
    buy_in.set_gold(150);
    Send(newcomer, proto::ReqApplyScoreBoard, buy_in);
    EXPECT_NE(0, newcomer->GetSeat()) << "seated";
    End(points);
  }

  // A seat stands up between hands and is paid his stack.
  void StandUp(CrashPoints* points) {
    BpRoom* room = SeatedRoom(2);
    Begin(room, points);
    Send(At(2), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
    EXPECT_EQ(0, At(2)->GetSeat()) << "stood up";
    End(points);
  }

  // A finished hand settles at base score 5 with a fee of 5 %: seat 1 wins 30 less a fee of
  // 1.5, which goes to the creator.
  void SettleWithAFee(CrashPoints* points) {
    proto::CProtoPlayType options = Options(3, "5");
    options.mutable_m_comm()->set_m_cost_rate(5);
    BpRoom* room = HandToSettle(
        options,
        {{1, bptest::Finished("2c 3d 5h", "9h 9d 4c 6s 7s", "Kh Kd 8c Jc Qs")},
         {2, bptest::Finished("Ah As 4h", "Th Js 2s 3h 7d", "9c 8s 6d 4s Tc")}},
        {{1, 200}, {2, 200}});
    Begin(room, points);
    room->OnGameOver(true);
    End(points);
    EXPECT_EQ("1001.5", ledger_.Fund(static_cast<int>(kCreator), kClub).str(1)) << "the fee";
  }

 protected:
  RedisOutage redis_{&ledger_, real_store_};
  BpRoom* room_ = nullptr;
  fund_type before_ = 0;
};

TEST_P(BpEachStepCrashTest, TheNextStartLeavesEveryAccountAsAStopAtAQuietMomentWould) {
  CrashPoints points(&redis_, &ledger_);
  (this->*GetParam().play)(&points);
  ASSERT_FALSE(HasFailure()) << "the path did not run as it should";
  std::vector<std::pair<int, int>> accounts;
  for (int mid : {1001, 1002, 2001, 2002}) accounts.emplace_back(mid, kClub);
  points.ExpectEachStopAsAQuietOne(before_, accounts);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, BpEachStepCrashTest,
    ::testing::Values(BpMoneyPath{"BuyIn", &BpEachStepCrashTest::BuyIn},
                      BpMoneyPath{"StandUp", &BpEachStepCrashTest::StandUp},
                      BpMoneyPath{"SettleWithAFee", &BpEachStepCrashTest::SettleWithAFee}),
    [](const ::testing::TestParamInfo<BpMoneyPath>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace roomtest
