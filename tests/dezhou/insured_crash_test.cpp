// A process that stops anywhere in an insured hand, on the real MariaDB (behind a relay) and a
// Redis of the test's own: the start-up refund of the next start leaves every account (the
// players' and the creator's, who insures) as it was before the hand, whether the card the
// insurance was bought on hit or missed.
#include "money_hand_fixture.h"

namespace roomtest {
namespace {

// Where the process stops.
enum class Stop { kAfterTheBuy, kAfterTheCard, kAfterTheSettlement };

struct InsuredCrashCase {
  const char* what;
  const char* turn;  // the card the insurance was bought on: "3h" is an out, "3c" is not
  Stop stop;
};

class InsuredCrashTest : public MoneyHandTest,
                         public ::testing::WithParamInterface<InsuredCrashCase> {};

TEST_P(InsuredCrashTest, AStopAnywhereInAnInsuredHandLeavesEveryAccountAsBeforeIt) {
  const InsuredCrashCase& c = GetParam();
  // Heads-up with insurance and a fee: seat 1 (As Ac) deals and goes all-in for 100, seat 2 (7h
  // 8h) calls; the flop 2h 9h Kc leaves seat 2 nine hearts.
  proto::CProtoPlayType options = ClubOptions(5);
  options.mutable_m_dezhou()->set_m_insurance(true);
  TestDeZhouRoom* room = ClubDealt({{1, 100}, {2, 100}}, options,
                                   {"As", "Ac", "7h", "8h", "2h", "9h", "Kc", c.turn, "4d"});
  const fund_type before = Everything(room, 2);
  Raise(1, "99");
  Call(2);
  AdvanceMs(3500);  // the run-out's pause before the offers
  ASSERT_EQ(1, At(1)->Count(proto_dezhou::NotifyInsuranceInfo)) << "seat 1 is offered insurance";
  proto_dezhou::CProtoReqBuyInsurance buy;
  buy.set_type(1);
  buy.set_total_amount(20);
  auto* item = buy.add_item();
  item->set_pot_index(0);
  item->set_buy_amount(20);
  if (c.stop != Stop::kAfterTheBuy) {
    Send(At(1), proto_dezhou::ReqBuyInsurance, buy);
    ASSERT_EQ(DeZhouRoom::Turn, room->GetBettingRound()) << "the card came";
  }
  if (c.stop == Stop::kAfterTheSettlement) {
    ASSERT_NO_FATAL_FAILURE(UntilSettledRefusingInsurance(room));
    EXPECT_EQ(before, Everything(room, 2)) << "every unit is somebody's";
  }

  // The process stops: the next start refunds what the records claim.
  money_.Restart();
  EXPECT_EQ(before, Funds(2));
  for (int no = 1; no <= 2; ++no) EXPECT_EQ(std::nullopt, money_.Claim(Mid(no)));
  EXPECT_EQ(0, money_.Restart()) << "nothing is left to pay twice";
}

INSTANTIATE_TEST_SUITE_P(
    Stops, InsuredCrashTest,
    ::testing::Values(
        InsuredCrashCase{"bought", "3h", Stop::kAfterTheBuy},
        InsuredCrashCase{"paid_on_an_out", "3h", Stop::kAfterTheCard},
        InsuredCrashCase{"owed_on_a_miss", "3c", Stop::kAfterTheCard},
        InsuredCrashCase{"settled_after_an_out", "3h", Stop::kAfterTheSettlement},
        InsuredCrashCase{"settled_after_a_miss", "3c", Stop::kAfterTheSettlement}),
    [](const ::testing::TestParamInfo<InsuredCrashCase>& info) {
      return std::string(info.param.what);
    });

}  // namespace
}  // namespace roomtest
