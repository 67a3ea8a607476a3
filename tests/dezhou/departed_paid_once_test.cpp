// A seat that folds and stands up during a hand, whose stack's payment has its answer lost or
// timed out, on the real MariaDB (behind a relay) and a Redis of the test's own: the seat waits
// out of play, his record claims his stack and his chips in the pot until the hand settles, then
// his stack alone; whenever the payment is found out (before the hand settles, after, or only by
// the start-up refund of the next start) he is paid his stack exactly once, and every unit of
// the table is still somebody's.
#include "money_hand_fixture.h"
#include "src/money/FundRecords.h"

namespace roomtest {
namespace {

using testsupport::MySqlRelay;

// When the lost payment is found out.
enum class FoundOut { kBeforeTheHandSettles, kAfterTheHandSettles, kOnlyAtTheNextStart };

struct DepartedCase {
  const char* what;
  // kLoseAnswer: the credit committed; kStallAnswer: it committed and its answer came past the
  // time-out; kHoldQuery: it never arrived
  MySqlRelay::Fault fault;
  FoundOut found_out;
};

class DepartedPaidOnceTest : public MoneyHandTest,
                             public ::testing::WithParamInterface<DepartedCase> {
 protected:
  // Every seated player's record claims what the table holds of him: his stack, and his chips
  // in a running hand.
  void ExpectRecordsClaimTheSeats(TestDeZhouRoom* room) {
    for (int no = 1; no <= 3; ++no) {
      MaJiangSeatData* data = room->GetSeatData(no);
      if (data->player_ == nullptr) continue;
      const bool in_hand = room->game_state_ == RoomInterface::Playing;
      EXPECT_EQ(data->final_score_ + (in_hand ? room->GetSeatHandStake(room->GetSeat(no)) : 0),
                money_.Claim(Mid(no)))
          << "seat " << no;
    }
  }
};

TEST_P(DepartedPaidOnceTest, HisStackIsPaidOnceAndHisStakeStaysClaimedUntilTheHandSettles) {
  const DepartedCase& c = GetParam();
  TestDeZhouRoom* room = ClubDealt({{1, 200}, {2, 200}, {3, 200}});
  const fund_type before = Everything(room);
  const int leaver = FoldOnTheFlopWithTenInThePot(room);
  const int mid = Mid(leaver);

  // He stands up; the credit of his stack meets the fault, and nobody can look it up.
  money_.relay().Arm(c.fault, "`ChangeClubFund`(190.0,", 1, true);
  At(leaver)->ClearReceived();
  Send(At(leaver), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
  EXPECT_EQ(proto::ERROR_SERVER_ERROR,
            At(leaver)->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err());
  EXPECT_TRUE(money_.relay().Hit());
  EXPECT_EQ(leaver, At(leaver)->GetSeat()) << "the seat waits out of play";
  EXPECT_EQ(fund_type(200), money_.Claim(mid)) << "his stack and his chips in the pot";
  EXPECT_NE("", money_.Pending(mid)) << "the record names the payment";
  const bool committed = c.fault != MySqlRelay::Fault::kHoldQuery;
  EXPECT_EQ(committed ? fund_type(990) : fund_type(800), money_.Fund(mid));

  if (c.found_out == FoundOut::kBeforeTheHandSettles) {
    FindOut(c.fault);
    EXPECT_EQ(0, At(leaver)->GetSeat()) << "the stand-up finishes";
    EXPECT_EQ(fund_type(990), money_.Fund(mid));
    EXPECT_EQ(fund_type(10), money_.Claim(mid)) << "his chips in the pot stay claimed";
    EXPECT_EQ("", money_.Pending(mid));
    EXPECT_EQ(before, Everything(room));
  }
  ExpectRecordsClaimTheSeats(room);

  Fold(Turn(room));
  ASSERT_NO_FATAL_FAILURE(UntilSettled(room));
  ExpectRecordsClaimTheSeats(room);
  if (c.found_out == FoundOut::kBeforeTheHandSettles) {
    EXPECT_EQ(std::nullopt, money_.Claim(mid)) << "the pot paid his chips away";
  } else {
    EXPECT_EQ(fund_type(190), money_.Claim(mid)) << "his stack alone, the stake dropped";
    EXPECT_NE("", money_.Pending(mid)) << "still naming the payment";
  }
  if (c.found_out == FoundOut::kAfterTheHandSettles) {
    FindOut(c.fault);
    EXPECT_EQ(0, At(leaver)->GetSeat()) << "the stand-up finishes";
    EXPECT_EQ(std::nullopt, money_.Claim(mid));
  }
  if (c.found_out != FoundOut::kOnlyAtTheNextStart) {
    EXPECT_EQ(fund_type(990), money_.Fund(mid)) << "paid once";
    EXPECT_EQ(before, Everything(room));
  }

  // The process stops and starts again: the records still there are refunded, his payment
  // found out if it was not, and nothing paid twice.
  money_.Restart();
  if (c.found_out == FoundOut::kOnlyAtTheNextStart && c.fault == MySqlRelay::Fault::kHoldQuery) {
    ReleaseHeld();
  }
  EXPECT_EQ(fund_type(990), money_.Fund(mid)) << "his stack, once";
  for (int no = 1; no <= 3; ++no) EXPECT_EQ(std::nullopt, money_.Claim(Mid(no)));
  EXPECT_EQ(before, Funds()) << "every unit of the table is somebody's again";
}

INSTANTIATE_TEST_SUITE_P(
    LostPayments, DepartedPaidOnceTest,
    ::testing::Values(
        DepartedCase{"committed_found_out_mid_hand", MySqlRelay::Fault::kLoseAnswer,
                     FoundOut::kBeforeTheHandSettles},
        DepartedCase{"committed_found_out_after_the_hand", MySqlRelay::Fault::kLoseAnswer,
                     FoundOut::kAfterTheHandSettles},
        DepartedCase{"committed_found_out_at_the_next_start", MySqlRelay::Fault::kLoseAnswer,
                     FoundOut::kOnlyAtTheNextStart},
        DepartedCase{"timed_out_found_out_mid_hand", MySqlRelay::Fault::kStallAnswer,
                     FoundOut::kBeforeTheHandSettles},
        DepartedCase{"timed_out_found_out_after_the_hand", MySqlRelay::Fault::kStallAnswer,
                     FoundOut::kAfterTheHandSettles},
        DepartedCase{"timed_out_found_out_at_the_next_start", MySqlRelay::Fault::kStallAnswer,
                     FoundOut::kOnlyAtTheNextStart},
        DepartedCase{"never_arrived_found_out_mid_hand", MySqlRelay::Fault::kHoldQuery,
                     FoundOut::kBeforeTheHandSettles},
        DepartedCase{"never_arrived_found_out_after_the_hand", MySqlRelay::Fault::kHoldQuery,
                     FoundOut::kAfterTheHandSettles},
        DepartedCase{"never_arrived_found_out_at_the_next_start", MySqlRelay::Fault::kHoldQuery,
                     FoundOut::kOnlyAtTheNextStart}),
    [](const ::testing::TestParamInfo<DepartedCase>& info) {
      return std::string(info.param.what);
    });

// A seat that folds and stands up during a hand while Redis carries the writes out after the
// wrapper gave them up: from his stand-up on (his record cannot be known to name the payment),
// or from the hand's settlement on (its records). Once Redis has carried every write out, the
// process lives on, or stops before anything else runs; either way he is paid his stack once,
// his chips in the pot go where the hand sends them (back to him when it never settled), and
// every unit of the table is somebody's.
struct LateRedisCase {
  const char* what;
  bool late_from_his_stand_up;  // otherwise from the hand's settlement, after his stand-up
  bool stops;                   // the process stops once Redis has carried the writes out
};

class DepartedLateRedisTest : public MoneyHandTest,
                              public ::testing::WithParamInterface<LateRedisCase> {};

TEST_P(DepartedLateRedisTest, HisStackIsPaidOnceAndHisStakeGoesWhereTheHandSendsIt) {
  const LateRedisCase& c = GetParam();
  TestDeZhouRoom* room = ClubDealt({{1, 200}, {2, 200}, {3, 200}});
  const fund_type before = Everything(room);
  const int leaver = FoldOnTheFlopWithTenInThePot(room);
  const int mid = Mid(leaver);
  const auto settle = [&] {
    Fold(Turn(room));
    UntilSettled(room);
  };

  if (c.late_from_his_stand_up) {
    ASSERT_TRUE(money_.HoldRedisWrites());
  }
  Send(At(leaver), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
  if (c.late_from_his_stand_up) {
    EXPECT_EQ(leaver, At(leaver)->GetSeat()) << "nothing paid while his record may not say so";
  } else {
    EXPECT_EQ(0, At(leaver)->GetSeat()) << "stood up in the hand";
    ASSERT_TRUE(money_.HoldRedisWrites());
    settle();
    EXPECT_LT(0u, FundRecords::DueCount()) << "the hand's records wait to be written";
  }
  ASSERT_TRUE(money_.ReleaseRedisWrites()) << "Redis carried every write out";
  const bool settled = !c.late_from_his_stand_up;
  if (c.stops) {
    money_.Restart();
    EXPECT_EQ(settled ? fund_type(990) : fund_type(1000), money_.Fund(mid))
        << "his stack once, and his chips in the pot unless the hand took them";
  } else {
    EXPECT_TRUE(FundRecords::CatchUp());
    if (At(leaver)->GetSeat() != 0) {
      Send(At(leaver), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
      EXPECT_EQ(0, At(leaver)->GetSeat()) << "stood up once Redis answers in time";
    }
    if (!settled) settle();
    EXPECT_EQ(fund_type(990), money_.Fund(mid)) << "his stack, paid once";
    EXPECT_EQ(std::nullopt, money_.Claim(mid)) << "his stake went to the pot";
    EXPECT_EQ(before, Everything(room));
    EXPECT_EQ(0u, FundRecords::DueCount());
    money_.Restart();
    EXPECT_EQ(fund_type(990), money_.Fund(mid)) << "nothing paid twice";
  }
  for (int no = 1; no <= 3; ++no) EXPECT_EQ(std::nullopt, money_.Claim(Mid(no)));
  EXPECT_EQ(before, Funds()) << "every unit of the table is somebody's again";
}

INSTANTIATE_TEST_SUITE_P(
    LateRecords, DepartedLateRedisTest,
    ::testing::Values(LateRedisCase{"from_his_stand_up", true, false},
                      LateRedisCase{"from_his_stand_up_then_a_stop", true, true},
                      LateRedisCase{"from_the_settlement", false, false},
                      LateRedisCase{"from_the_settlement_then_a_stop", false, true}),
    [](const ::testing::TestParamInfo<LateRedisCase>& info) {
      return std::string(info.param.what);
    });

// A hand cut off (the room dismissed) after a seat folded and stood up owes him his chips in the
// pot: a payment whose answer is lost, nobody able to look it up, is that one or his stand-up's
// own, still not found out when the room goes. Found out when the room goes (the database is
// back, the retry has not run), by the retry, or only by the start-up refund of the next start,
// he is paid his stack and his chips in the pot exactly once.
enum class CutOffFoundOut { kWhenTheRoomGoes, kByTheRetry, kAtTheNextStart };

struct CutOffCase {
  const char* what;
  const char* lost;  // the payment whose answer is lost: "`ChangeClubFund`(190.0," his stack's,
                     // "`ChangeClubFund`(10.0," his chips' in the pot
  MySqlRelay::Fault fault;  // kLoseAnswer: the credit committed; kHoldQuery: it never arrived
  CutOffFoundOut found_out;
};

class CutOffPaidOnceTest : public MoneyHandTest,
                           public ::testing::WithParamInterface<CutOffCase> {};

TEST_P(CutOffPaidOnceTest, WhatTheCutOffHandOwesADepartedPlayerIsPaidOnce) {
  const CutOffCase& c = GetParam();
  TestDeZhouRoom* room = ClubDealt({{1, 200}, {2, 200}, {3, 200}});
  const fund_type before = Everything(room);
  const int leaver = FoldOnTheFlopWithTenInThePot(room);
  const int mid = Mid(leaver);
  money_.relay().Arm(c.fault, c.lost, 1, true);
  Send(At(leaver), proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp());
  if (c.found_out == CutOffFoundOut::kWhenTheRoomGoes) money_.RestoreDatabase();
  room->GmDismiss();
  EXPECT_TRUE(money_.relay().Hit());
  if (c.found_out != CutOffFoundOut::kWhenTheRoomGoes) {
    EXPECT_NE(std::nullopt, money_.Claim(mid)) << "claimed until the payment is found out";
    EXPECT_NE("", money_.Pending(mid)) << "the record names the payment";
  }
  if (c.found_out != CutOffFoundOut::kAtTheNextStart) {
    FindOut(c.fault);
    EXPECT_EQ(fund_type(1000), money_.Fund(mid) + money_.Claim(mid).value_or(0))
        << "paid, or still claimed";
  }

  money_.Restart();
  if (c.found_out == CutOffFoundOut::kAtTheNextStart &&
      c.fault == MySqlRelay::Fault::kHoldQuery) {
    ReleaseHeld();
  }
  EXPECT_EQ(fund_type(1000), money_.Fund(mid)) << "his stack and his chips in the pot, once";
  for (int no = 1; no <= 3; ++no) EXPECT_EQ(std::nullopt, money_.Claim(Mid(no)));
  EXPECT_EQ(before, Funds()) << "every unit of the table is somebody's again";
}

INSTANTIATE_TEST_SUITE_P(
    LostPayments, CutOffPaidOnceTest,
    ::testing::Values(
        CutOffCase{"stake_committed_found_out_when_the_room_goes", "`ChangeClubFund`(10.0,",
                   MySqlRelay::Fault::kLoseAnswer, CutOffFoundOut::kWhenTheRoomGoes},
        CutOffCase{"stake_committed_found_out_by_the_retry", "`ChangeClubFund`(10.0,",
                   MySqlRelay::Fault::kLoseAnswer, CutOffFoundOut::kByTheRetry},
        CutOffCase{"stake_committed_found_out_at_the_next_start", "`ChangeClubFund`(10.0,",
                   MySqlRelay::Fault::kLoseAnswer, CutOffFoundOut::kAtTheNextStart},
        CutOffCase{"stake_never_arrived_found_out_when_the_room_goes", "`ChangeClubFund`(10.0,",
                   MySqlRelay::Fault::kHoldQuery, CutOffFoundOut::kWhenTheRoomGoes},
        CutOffCase{"stake_never_arrived_found_out_by_the_retry", "`ChangeClubFund`(10.0,",
                   MySqlRelay::Fault::kHoldQuery, CutOffFoundOut::kByTheRetry},
        CutOffCase{"stake_never_arrived_found_out_at_the_next_start", "`ChangeClubFund`(10.0,",
                   MySqlRelay::Fault::kHoldQuery, CutOffFoundOut::kAtTheNextStart},
        CutOffCase{"stack_committed_found_out_when_the_room_goes", "`ChangeClubFund`(190.0,",
                   MySqlRelay::Fault::kLoseAnswer, CutOffFoundOut::kWhenTheRoomGoes},
        CutOffCase{"stack_committed_found_out_by_the_retry", "`ChangeClubFund`(190.0,",
                   MySqlRelay::Fault::kLoseAnswer, CutOffFoundOut::kByTheRetry},
        CutOffCase{"stack_committed_found_out_at_the_next_start", "`ChangeClubFund`(190.0,",
                   MySqlRelay::Fault::kLoseAnswer, CutOffFoundOut::kAtTheNextStart},
        CutOffCase{"stack_never_arrived_found_out_when_the_room_goes", "`ChangeClubFund`(190.0,",
                   MySqlRelay::Fault::kHoldQuery, CutOffFoundOut::kWhenTheRoomGoes},
        CutOffCase{"stack_never_arrived_found_out_by_the_retry", "`ChangeClubFund`(190.0,",
                   MySqlRelay::Fault::kHoldQuery, CutOffFoundOut::kByTheRetry},
        CutOffCase{"stack_never_arrived_found_out_at_the_next_start", "`ChangeClubFund`(190.0,",
                   MySqlRelay::Fault::kHoldQuery, CutOffFoundOut::kAtTheNextStart}),
    [](const ::testing::TestParamInfo<CutOffCase>& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace roomtest
