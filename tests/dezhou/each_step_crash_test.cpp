// Every money path of a hold'em or Omaha table on the players' real accounts, stopped by a kill -9
// before and after each of its moves (a change of a fund, a round trip of fund records, a record
// deleted), then refunded by the next start: every account ends as a stop at a quiet moment of
// the path (before it, between two of its requests, after it) would leave it, no record is left
// and no unit is made or lost.

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "harness/money_steps.h"
#include "money_hand_fixture.h"
#include "src/money/FundRecords.h"

namespace roomtest {
namespace {

class EachStepCrashTest;

// How Redis fails to take the fund records while the path runs (none: it takes them).
using Refusal = MoneyFaults::Refusal;

struct MoneyPath {
  const char* name;
  int game;  // 23 hold'em, 24 Omaha
  // Sets the table up, then plays the path from Begin to End, marking the quiet moments
  // between its requests.
  void (EachStepCrashTest::*play)(const proto::CProtoPlayType& options, MoneySteps* points);
  int gold_type = 0;  // 0: the seats bring club fund; 1: room cards (a gold room)
  // How Redis fails at the path's money move, for the paths that read it.
  std::optional<Refusal> redis;
};

// Names the path in the test's name.
void PrintTo(const MoneyPath& path, std::ostream* out) { *out << path.name; }

class EachStepCrashTest : public MoneyHandTest, public ::testing::WithParamInterface<MoneyPath> {
 protected:
  // The path starts here: every unit, in the accounts and on the table, and the watch begins.
  void Begin(TestDeZhouRoom* room, MoneySteps* points) {
    room_ = room;
    before_ = Everything(room);
    points->Begin();
  }
  void End(MoneySteps* points) {
    points->End();
    EXPECT_EQ(before_ + paid_in_, Everything(room_)) << "the path itself";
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

  // The paths, named in the table of cases.
 public:
  // A player who is not seated yet buys in for 200 and takes a seat (WhileRedisFails).
  void BuyIn(const proto::CProtoPlayType& options, MoneySteps* points) {
    TestDeZhouRoom* room = ClubTable({{1, 200}, {2, 200}}, options);
    OpenFor(options, Mid(3));
    FakePlayer* newcomer = Player(SeatedMid(3));
    Enter(newcomer, room);
    Begin(room, points);
    proto::CProtoReqApplyScoreBoard buy_in;
    buy_in.set_gold(200);
    WhileRedisFails(
        points, [&] { Send(newcomer, proto::ReqApplyScoreBoard, buy_in); },
        [&] { return newcomer->GetSeat() == 0; });
    EXPECT_NE(0, newcomer->GetSeat()) << "seated";
    End(points);
  }

  // A seat in a running hand, with its blind in the pot, tops up 100 (WhileRedisFails).
  void TopUp(const proto::CProtoPlayType& options, MoneySteps* points) {
    TestDeZhouRoom* room = ClubDealt({{1, 200}, {2, 200}}, options);
    Begin(room, points);
    proto::CProtoReqApplyScoreBoard top_up;
    top_up.set_gold(100);
    WhileRedisFails(
        points, [&] { Send(At(1), proto::ReqApplyScoreBoard, top_up); },
        [&] { return room->GetSeatData(1)->add_score_ == fund_type(0); });
    EXPECT_EQ(fund_type(100), room->GetSeatData(1)->add_score_) << "topped up";
    End(points);
  }

  // A seat stands up between hands and is paid his stack.
  void StandUp(const proto::CProtoPlayType& options, MoneySteps* points) {
    TestDeZhouRoom* room = ClubTable({{1, 200}, {2, 200}}, options);
    Begin(room, points);
    Send(At(1), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
    EXPECT_EQ(0, At(1)->GetSeat()) << "stood up";
    End(points);
  }

  // A hand from its deal to its settlement: both put 40 in before the flop, on the flop the
  // first to act bets 40 and the other folds; the winner pays a fee of 2 to the creator.
  void SettleWithAFee(const proto::CProtoPlayType& options, MoneySteps* points) {
    HandWithAFee(options, points, std::nullopt);
  }
  // The same hand settles while Redis is away: its records and the creator's claim of the fee
  // fall due together, the fee waits for them, and Redis comes back (the catch-up writes them,
  // then the fee is paid). A stop while Redis is away gives back the stacks of before the hand.
  void SettleWithAFeeWhileRedisIsAway(const proto::CProtoPlayType& options,
                                      MoneySteps* points) {
    HandWithAFee(options, points, Refusal::kRedisAway);
  }
  // The same hand settles while Redis answers reads and deletions but refuses every write (out
  // of memory): the records and the fee wait as while it is away, until it takes writes again.
  void SettleWithAFeeWhileRedisRefusesWrites(const proto::CProtoPlayType& options,
                                             MoneySteps* points) {
    HandWithAFee(options, points, Refusal::kRedisRefusesWrites);
  }

 protected:
  // Redis stops taking the records (`redis`), and takes them again.
  void RedisFails(Refusal redis, MoneySteps* points) {
    ASSERT_TRUE(money_.BeginRefusal(redis)) << money_.error();
    points->Mark(redis == Refusal::kRedisAway ? "Redis went away" : "Redis refuses writes");
  }
  void RedisRecovers(Refusal redis) {
    ASSERT_TRUE(money_.EndRefusal(redis)) << money_.error();
    FundRecords::CatchUp();  // the first command after the reconnection runs it
  }

  void HandWithAFee(const proto::CProtoPlayType& options, MoneySteps* points,
                    std::optional<Refusal> redis) {
    TestDeZhouRoom* room = ClubTable({{1, 200}, {2, 200}}, options);
    Begin(room, points);
    Start();
    WaitForTheFirstTurn(room);
    points->Mark("dealt");
    Raise(Turn(room), "39");
    Call(Turn(room));
    BoardDelay();
    points->Mark("on the flop");
    Raise(Turn(room), "40");
    if (redis) RedisFails(*redis, points);
    Fold(Turn(room));
    UntilSettled(room);
    if (redis) {
      points->Mark("settled while Redis takes no records");
      EXPECT_EQ(fund_type(1000), money_.Fund(static_cast<int>(CreatorMid())))
          << "the fee waits for the hand's records";
      RedisRecovers(*redis);
    }
    End(points);
    EXPECT_EQ(fund_type(1002), money_.Fund(static_cast<int>(CreatorMid()))) << "the fee";
    EXPECT_EQ(0u, FundRecords::DueCount());
  }

 public:
  // A seat folds on the flop with 10 in the pot and stands up in the hand; then the hand
  // settles.
  void DepartedSeat(const proto::CProtoPlayType& options, MoneySteps* points) {
    SeatLeavingInAHand(options, points, std::nullopt, false);
  }
  // The same seat asks to stand up while Redis is away: nothing is paid while his record cannot
  // name the payment (he stays seated, folded), the hand settles with its records due, and once
  // Redis is back and they are written he stands up again and is paid his stack.
  void DepartedSeatWhileRedisIsAway(const proto::CProtoPlayType& options, MoneySteps* points) {
    SeatLeavingInAHand(options, points, Refusal::kRedisAway, true);
  }
  // The same while Redis refuses writes: his record cannot name the payment either.
  void DepartedSeatWhileRedisRefusesWrites(const proto::CProtoPlayType& options,
                                           MoneySteps* points) {
    SeatLeavingInAHand(options, points, Refusal::kRedisRefusesWrites, true);
  }
  // The seat stands up (his stack paid, his stake claimed), then Redis goes away and the hand
  // settles while it is away: the record's claim of his stake is due, and written once Redis is
  // back.
  void DepartedSeatThenRedisGoesAway(const proto::CProtoPlayType& options,
                                     MoneySteps* points) {
    SeatLeavingInAHand(options, points, Refusal::kRedisAway, false);
  }
  // The seat stands up, then Redis refuses writes while the hand settles.
  void DepartedSeatThenRedisRefusesWrites(const proto::CProtoPlayType& options,
                                          MoneySteps* points) {
    SeatLeavingInAHand(options, points, Refusal::kRedisRefusesWrites, false);
  }

 protected:
  // Redis fails as `redis` says, before he asks to stand up or after he stood up.
  void SeatLeavingInAHand(const proto::CProtoPlayType& options, MoneySteps* points,
                          std::optional<Refusal> redis, bool before_he_stands_up) {
    TestDeZhouRoom* room = ClubTable({{1, 200}, {2, 200}, {3, 200}}, options);
    Begin(room, points);
    Start();
    WaitForTheFirstTurn(room);
    points->Mark("dealt");
    const int leaver = FoldOnTheFlopWithTenInThePot(room);
    points->Mark("folded");
    const bool fails = redis.has_value();
    if (fails && before_he_stands_up) RedisFails(*redis, points);
    Send(At(leaver), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
    if (fails && before_he_stands_up) {
      EXPECT_EQ(leaver, At(leaver)->GetSeat()) << "nothing paid while his record cannot say so";
    } else {
      EXPECT_EQ(0, At(leaver)->GetSeat()) << "stood up in the hand";
      points->Mark("stood up");
    }
    if (fails && !before_he_stands_up) RedisFails(*redis, points);
    Fold(Turn(room));
    UntilSettled(room);
    if (fails) {
      points->Mark("settled while Redis takes no records");
      RedisRecovers(*redis);
      points->Mark("Redis takes records again");
    }
    if (At(leaver)->GetSeat() != 0) {
      Send(At(leaver), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
      EXPECT_EQ(0, At(leaver)->GetSeat()) << "stood up once Redis is back";
    }
    End(points);
    EXPECT_EQ(fund_type(990), money_.Fund(Mid(leaver))) << "his stack, paid once";
    EXPECT_EQ(std::nullopt, money_.Claim(Mid(leaver))) << "his stake went to the pot";
    EXPECT_EQ(0u, FundRecords::DueCount());
  }

 public:
  // Heads-up, both all-in for 100 before the flop; on the flop 2h 9h Kc seat 1 (a pair of aces)
  // buys 20 of insurance against seat 2's outs, the turn 3h pays him 20 x (odds - 1) out of the
  // creator's fund at once, and seat 2's flush takes the pot. Hold'em: As Ac against 7h 8h, 9
  // outs (the hearts) at odds 3, 40 paid. Omaha: As Ac Kd Qc against 7h 8h Jd Jc, 10 outs (the
  // hearts and the last jack) at odds 2, 20 paid. Where the path says Redis fails, it takes no
  // records from the offer until the hand settled.
  void InsuredOut(const proto::CProtoPlayType& table, MoneySteps* points) {
    InsuredHand(table, points, "3h");
  }
  // The same hand, and the turn 3c misses: seat 1's aces take the pot, and the 20 he paid for
  // the insurance is owed to the creator, who insures, once the hand's records are written.
  void InsuredMiss(const proto::CProtoPlayType& table, MoneySteps* points) {
    InsuredHand(table, points, "3c");
  }

 protected:
  void InsuredHand(const proto::CProtoPlayType& table, MoneySteps* points, const char* turn) {
    proto::CProtoPlayType options = table;
    options.mutable_m_dezhou()->set_m_insurance(true);
    const bool omaha = table.m_comm().m_gameid() == 24;
    const bool out = std::string(turn) == "3h";
    const std::vector<std::string> holdem_deal = {"As", "Ac", "7h", "8h", "2h",
                                                  "9h", "Kc", turn, "4d"};
    const std::vector<std::string> omaha_deal = {"As", "Ac", "Kd", "Qc", "7h", "8h", "Jd",
                                                 "Jc", "2h", "9h", "Kc", turn, "4d"};
    TestDeZhouRoom* room =
        ClubDealt({{1, 100}, {2, 100}}, options, omaha ? omaha_deal : holdem_deal);
    Begin(room, points);
    Raise(1, "99");
    Call(2);
    AdvanceMs(3500);  // the run-out's pause before the offer
    points->Mark("offered insurance");
    const std::optional<Refusal> redis = GetParam().redis;
    if (redis) RedisFails(*redis, points);
    Buy(1, 0, 20, 20);
    const int offers = At(1)->Count(proto_dezhou::NotifyInsuranceInfo);
    if (out) {
      const fund_type payout = omaha ? fund_type(20) : fund_type(40);
      EXPECT_EQ(payout, room->GetSeatData(1)->final_score_) << "the out is paid at once";
      points->Mark("the out paid");
      // What the creator did not pay of it, the system did (while the buyer's record cannot
      // name the creator's debit, all of it).
      paid_in_ = payout - (fund_type(1000) - money_.Fund(static_cast<int>(CreatorMid())));
    }
    UntilSettledRefusingInsurance(room, {{1, offers}});
    if (redis) {
      points->Mark("settled while Redis takes no records");
      RedisRecovers(*redis);
    }
    End(points);
    if (!out) {
      EXPECT_LT(fund_type(1000), money_.Fund(static_cast<int>(CreatorMid())))
          << "the premium and the fee paid to the creator";
    }
  }

 public:
  // A seat folds on the flop with 10 in the pot and stands up in the hand, then the room is
  // dismissed with the hand running: every stake goes back to whoever paid it, the departed
  // seat's 10 included. Where Redis takes no records by then, what the room could not pay stays
  // claimed in the players' records, for whoever pays them next.
  void CutHandWithADepartedSeat(const proto::CProtoPlayType& options, MoneySteps* points) {
    TestDeZhouRoom* room = ClubTable({{1, 200}, {2, 200}, {3, 200}}, options);
    Begin(room, points);
    Start();
    WaitForTheFirstTurn(room);
    points->Mark("dealt");
    const int leaver = FoldOnTheFlopWithTenInThePot(room);
    points->Mark("folded");
    Send(At(leaver), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
    EXPECT_EQ(0, At(leaver)->GetSeat()) << "stood up in the hand";
    points->Mark("stood up");
    const std::optional<Refusal> redis = GetParam().redis;
    if (redis) RedisFails(*redis, points);
    room->GmDismiss();
    points->Mark("dismissed");
    if (redis) {
      RedisRecovers(*redis);
      points->Mark("Redis takes records again");
    }
    points->End();
    // Each account was opened with 1000 of the table's money (club fund, or room cards at a
    // gold table, beside 1000 club fund the table never moves).
    const int gold_type = options.m_dezhou().m_gold_type();
    const auto table_money = [this, gold_type](int mid) {
      return gold_type == 0 ? money_.Fund(mid) : fund_type(money_.Gold(mid));
    };
    for (int mid : {Mid(1), Mid(2), Mid(3), static_cast<int>(CreatorMid())}) {
      const fund_type claimed = money_.Claim(mid, gold_type).value_or(0);
      EXPECT_EQ(fund_type(1000), table_money(mid) + claimed)
          << mid << ": his stack and stake paid back, or claimed";
      if (gold_type != 0) EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << mid << ": club fund";
      if (!redis) EXPECT_EQ(fund_type(0), claimed) << mid;
    }
  }

 protected:
  TestDeZhouRoom* room_ = nullptr;
  fund_type before_ = 0;
  fund_type paid_in_ = 0;  // what the house paid into the table (an out the creator did not)
};

TEST_P(EachStepCrashTest, TheNextStartLeavesEveryAccountAsAStopAtAQuietMomentWould) {
  const MoneyPath& path = GetParam();
  proto::CProtoPlayType options = Options(6, "1", path.game);
  options.mutable_m_comm()->set_m_club_id(money_.club());
  options.mutable_m_dezhou()->set_m_gold_type(path.gold_type);
  MoneySteps points(&money_, {}, TableReading());
  (this->*path.play)(options, &points);
  ASSERT_FALSE(HasFailure()) << "the path did not run as it should";
  points.ExpectEachStopAsAQuietOne(paid_in_ == fund_type(0) ? MoneySteps::Total::kKept
                                                            : MoneySteps::Total::kMayChange);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, EachStepCrashTest,
    ::testing::Values(
        MoneyPath{"BuyIn", 23, &EachStepCrashTest::BuyIn},
        MoneyPath{"TopUp", 23, &EachStepCrashTest::TopUp},
        MoneyPath{"StandUp", 23, &EachStepCrashTest::StandUp},
        MoneyPath{"GoldBuyIn", 23, &EachStepCrashTest::BuyIn, 1},
        MoneyPath{"GoldTopUp", 23, &EachStepCrashTest::TopUp, 1},
        MoneyPath{"GoldStandUp", 23, &EachStepCrashTest::StandUp, 1},
        MoneyPath{"SettleWithAFee", 23, &EachStepCrashTest::SettleWithAFee},
        MoneyPath{"SettleWithAFeeWhileRedisIsAway", 23,
                  &EachStepCrashTest::SettleWithAFeeWhileRedisIsAway},
        MoneyPath{"DepartedSeat", 23, &EachStepCrashTest::DepartedSeat},
        MoneyPath{"DepartedSeatWhileRedisIsAway", 23,
                  &EachStepCrashTest::DepartedSeatWhileRedisIsAway},
        MoneyPath{"DepartedSeatThenRedisGoesAway", 23,
                  &EachStepCrashTest::DepartedSeatThenRedisGoesAway},
        MoneyPath{"SettleWithAFeeWhileRedisRefusesWrites", 23,
                  &EachStepCrashTest::SettleWithAFeeWhileRedisRefusesWrites},
        MoneyPath{"DepartedSeatWhileRedisRefusesWrites", 23,
                  &EachStepCrashTest::DepartedSeatWhileRedisRefusesWrites},
        MoneyPath{"DepartedSeatThenRedisRefusesWrites", 23,
                  &EachStepCrashTest::DepartedSeatThenRedisRefusesWrites},
        MoneyPath{"InsuredOut", 23, &EachStepCrashTest::InsuredOut},
        MoneyPath{"InsuredMiss", 23, &EachStepCrashTest::InsuredMiss},
        MoneyPath{"OmahaSettleWithAFee", 24, &EachStepCrashTest::SettleWithAFee},
        MoneyPath{"OmahaDepartedSeat", 24, &EachStepCrashTest::DepartedSeat},
        MoneyPath{"OmahaInsuredOut", 24, &EachStepCrashTest::InsuredOut},
        MoneyPath{"OmahaInsuredMiss", 24, &EachStepCrashTest::InsuredMiss},
        MoneyPath{"BuyInWhileRedisIsAway", 23, &EachStepCrashTest::BuyIn, 0, Refusal::kRedisAway},
        MoneyPath{"BuyInWhileRedisRefusesWrites", 23, &EachStepCrashTest::BuyIn, 0,
                  Refusal::kRedisRefusesWrites},
        MoneyPath{"GoldBuyInWhileRedisIsAway", 23, &EachStepCrashTest::BuyIn, 1,
                  Refusal::kRedisAway},
        MoneyPath{"GoldBuyInWhileRedisRefusesWrites", 23, &EachStepCrashTest::BuyIn, 1,
                  Refusal::kRedisRefusesWrites},
        MoneyPath{"TopUpWhileRedisIsAway", 23, &EachStepCrashTest::TopUp, 0, Refusal::kRedisAway},
        MoneyPath{"TopUpWhileRedisRefusesWrites", 23, &EachStepCrashTest::TopUp, 0,
                  Refusal::kRedisRefusesWrites},
        MoneyPath{"GoldTopUpWhileRedisIsAway", 23, &EachStepCrashTest::TopUp, 1,
                  Refusal::kRedisAway},
        MoneyPath{"GoldTopUpWhileRedisRefusesWrites", 23, &EachStepCrashTest::TopUp, 1,
                  Refusal::kRedisRefusesWrites},
        MoneyPath{"InsuredOutWhileRedisIsAway", 23, &EachStepCrashTest::InsuredOut, 0,
                  Refusal::kRedisAway},
        MoneyPath{"InsuredOutWhileRedisRefusesWrites", 23, &EachStepCrashTest::InsuredOut, 0,
                  Refusal::kRedisRefusesWrites},
        MoneyPath{"OmahaInsuredOutWhileRedisRefusesWrites", 24, &EachStepCrashTest::InsuredOut, 0,
                  Refusal::kRedisRefusesWrites},
        MoneyPath{"CutHandWithADepartedSeat", 23, &EachStepCrashTest::CutHandWithADepartedSeat},
        MoneyPath{"CutHandWithADepartedSeatWhileRedisIsAway", 23,
                  &EachStepCrashTest::CutHandWithADepartedSeat, 0, Refusal::kRedisAway},
        MoneyPath{"CutHandWithADepartedSeatWhileRedisRefusesWrites", 23,
                  &EachStepCrashTest::CutHandWithADepartedSeat, 0, Refusal::kRedisRefusesWrites},
        MoneyPath{"OmahaCutHandWithADepartedSeat", 24,
                  &EachStepCrashTest::CutHandWithADepartedSeat},
        MoneyPath{"GoldCutHandWithADepartedSeat", 23, &EachStepCrashTest::CutHandWithADepartedSeat,
                  1},
        MoneyPath{"GoldCutHandWithADepartedSeatWhileRedisRefusesWrites", 23,
                  &EachStepCrashTest::CutHandWithADepartedSeat, 1, Refusal::kRedisRefusesWrites}),
    [](const ::testing::TestParamInfo<MoneyPath>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace roomtest
