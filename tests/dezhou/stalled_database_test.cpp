// A hold'em table's money paths while the database stalls: the real client meets a MariaDB of the
// test's own, paused as a request makes its money change, just before the statement goes, and
// resumed once the statement, its look-up or the money retry's first round too was given up
// (DatabaseStall); the statement then runs on the server, its client gone, while the look-up,
// the retry and the next start ask what became of it. Whatever the moment, every unit of the
// table (the accounts of the seats and of the creator, the chips on the table, what the system
// paid or kept insuring in the creator's stead when his debit was found not made, and what a
// player bought of the platform) is somebody's exactly once after the retry and again after the
// next start, and the records tell how every account moved.
#include <functional>
#include <ostream>
#include <string>
#include <tuple>

#include "harness/database_stall.h"
#include "money_hand_fixture.h"

namespace roomtest {
namespace {

class StalledHoldemTest;

struct HoldemPath {
  const char* name;
  // Sets the table up and plays the path, its money statement's request stalled at `moment`.
  void (StalledHoldemTest::*play)(Stall moment);
  int seats;  // seats 1 to `seats` play
};

void PrintTo(const HoldemPath& path, std::ostream* out) { *out << path.name; }

class StalledHoldemTest : public MoneyHandTest,
                          public ::testing::WithParamInterface<std::tuple<HoldemPath, Stall>> {
 public:
  StalledHoldemTest() : MoneyHandTest(MoneyFaults::kPausable) {}

  // Seat 1 stands up between hands and is paid his stack of 390.
  void StandUp(Stall moment) {
    Begin(ClubTable({{1, 390}, {2, 400}}));
    Stalled(moment, [&] { Send(At(1), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp()); });
  }

  // Both put 40 in, and the first to act on the flop folds to a bet: the winner pays a tenth of
  // what he won to the creator as the hand settles.
  void FeeAtSettlement(Stall moment) {
    Begin(ClubDealt({{1, 200}, {2, 200}}, ClubOptions(10)));
    Raise(Turn(room_), "39");
    Call(Turn(room_));
    BoardDelay();
    Raise(Turn(room_), "40");
    Stalled(moment, [&] {
      Fold(Turn(room_));
      UntilSettled(room_);
    });
  }

  // A player not seated yet buys in for 200.
  void BuyIn(Stall moment) {
    const proto::CProtoPlayType options = ClubOptions();
    TestDeZhouRoom* room = ClubTable({{1, 200}, {2, 200}}, options);
    OpenFor(options, Mid(3));
    FakePlayer* newcomer = Player(SeatedMid(3));
    Enter(newcomer, room);
    Begin(room);
    proto::CProtoReqApplyScoreBoard buy_in;
    buy_in.set_gold(200);
    Stalled(moment, [&] { Send(newcomer, proto::ReqApplyScoreBoard, buy_in); });
  }

  // Heads-up with insurance: seat 1 (As Ac) goes all-in for 100 and seat 2 (7h 8h) calls; on
  // the flop 2h 9h Kc seat 1 insures 20 of the pot, and the turn brings seat 2 his flush: the
  // creator, who insures, pays seat 1 out of his fund.
  void InsurancePayout(Stall moment) {
    proto::CProtoPlayType options = ClubOptions(5);
    options.mutable_m_dezhou()->set_m_insurance(true);
    Begin(ClubDealt({{1, 100}, {2, 100}}, options,
                    {"As", "Ac", "7h", "8h", "2h", "9h", "Kc", "3h", "4d"}));
    Raise(1, "99");
    Call(2);
    AdvanceMs(3500);  // the run-out's pause before the offers
    ASSERT_EQ(1, At(1)->Count(proto_dezhou::NotifyInsuranceInfo)) << "seat 1 is offered insurance";
    Stalled(moment, [&] { Buy(1, 0, 20, 20); });
    ASSERT_NO_FATAL_FAILURE(UntilSettledRefusingInsurance(room_));
  }

  // At a gold table, seat 1 sends seat 2 a gift, which costs him 50 room cards: the platform's
  // when the table saw the gift, his again when it did not.
  void Gift(Stall moment) {
    proto::CProtoPlayType options = ClubOptions();
    options.mutable_m_dezhou()->set_m_gold_type(1);
    Begin(ClubTable({{1, 200}, {2, 200}}, options));
    proto_dezhou::CProtoReqGiftGiving gift;
    gift.set_gift_id(1);
    gift.set_player_id(Mid(2));
    Stalled(moment, [&] { Send(At(1), proto_dezhou::ReqGiftGiving, gift); });
    const auto seen = At(2)->Received<proto_dezhou::CProtoRspGiftGiving>(
        proto_dezhou::RspGiftGiving);
    if (!seen.empty() && seen.back().err() == 0) sold_ = 50;
  }

 protected:
  // The path begins: every unit of the table now, and the records from here on.
  void Begin(TestDeZhouRoom* room) {
    room_ = room;
    before_ = Everything(room_);
    accounts_ = money_.Accounts();
    from_ = records_.Now();
  }
  // The database is paused as `request` makes its money change, across `moment`.
  void Stalled(Stall moment, const std::function<void()>& request) {
    DatabaseStall stall(&money_, moment);
    request();
    EXPECT_TRUE(stall.PathDone()) << "the money statement's answer was lost";
  }

  TestDeZhouRoom* room_ = nullptr;
  fund_type before_ = 0;
  std::map<int, MoneyFaults::Account> accounts_;
  MoneyRecords records_{&money_, TableReading()};
  MoneyRecords::Mark from_;
  fund_type sold_ = 0;  // what the path's player bought of the platform
};

TEST_P(StalledHoldemTest, EveryUnitIsPaidOnce) {
  const auto& [path, moment] = GetParam();
  SCOPED_TRACE(Describe(moment));
  ASSERT_TRUE(records_.Started()) << records_.error();
  ASSERT_NO_FATAL_FAILURE((this->*path.play)(moment));
  // The process lives on: the retry finds the statement out and finishes what waited for it.
  MoneyFaults::RetryRounds();
  EXPECT_EQ(0u, MoneyChanges::Count()) << "everything found out";
  EXPECT_EQ(before_, Everything(room_) + room_->xitong_pay + sold_)
      << "every unit is somebody's once";
  records_.ExpectLoggedAsMoved(from_, accounts_);
  // The process stops: the next start refunds what the records claim.
  money_.Restart();
  EXPECT_EQ(before_, Funds() + room_->xitong_pay + sold_)
      << "every unit is somebody's once after the next start";
  for (int no = 1; no <= path.seats; ++no) EXPECT_EQ(std::nullopt, money_.Claim(Mid(no)));
  EXPECT_EQ(0, money_.Restart()) << "nothing left to pay twice";
  records_.ExpectLoggedAsMoved(from_, accounts_);
}

const HoldemPath kPaths[] = {
    {"AStandUp", &StalledHoldemTest::StandUp, 2},
    {"AFeeAtTheSettlement", &StalledHoldemTest::FeeAtSettlement, 2},
    {"ABuyIn", &StalledHoldemTest::BuyIn, 3},
    {"AnInsurancePayout", &StalledHoldemTest::InsurancePayout, 2},
    {"AGift", &StalledHoldemTest::Gift, 2},
};

INSTANTIATE_TEST_SUITE_P(PathsAndMoments, StalledHoldemTest,
                         ::testing::Combine(::testing::ValuesIn(kPaths),
                                            ::testing::ValuesIn(kStalls)),
                         [](const ::testing::TestParamInfo<std::tuple<HoldemPath, Stall>>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  TestNameOf(std::get<1>(info.param));
                         });

}  // namespace
}  // namespace roomtest
