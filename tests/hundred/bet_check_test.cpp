// The checks of a stake request, in their order, over a table with all four areas.

#include <gtest/gtest.h>

#include "Common/game_client.pb.h"
#include "Common/hundred.pb.h"
#include "hundred/HundredBetCheck.h"
#include "stakes_fixture.h"

namespace hundredtest {
namespace {

// An open betting step, a player with 500 and nothing staked, a banker worth 1000, a cap of
// 100 per player.
HundredBetContext Open() {
  // Each test starts from this context and changes just the fields its case is about, so a sound
  // request passes unless the test breaks something. The fields left out here, such as
  // table_total, player_total, streaks and whole_units, keep the defaults of HundredBetContext,
  // and the cases count on these meaning nothing staked and no restriction.
  HundredBetContext ctx;
  ctx.betting_open = true;
  ctx.areas = {2, 3, 4, 5};
  ctx.fund = 500;
  ctx.table_cap = 1000;
  ctx.player_cap = 100;
  return ctx;
}

// Position 3 is sent before 2, so a check that sorted its stakes would fail here. The note keeps
// the text as it was sent, "3.0", while the sum works on the value: 10 + 3 = 13, which is also the
// total claimed.
TEST(HundredBetCheck, AcceptsEntriesInRequestOrderWithTheirNote) {
  const HundredBetCheck check = CheckHundredBet(BetRequest(13, {{3, "10"}, {2, "3.0"}}), Open());
  // Both assertions must stop the test before the indexing below, since a refusal returns no
  // stakes.
  ASSERT_EQ(check.err, 0) << check.why;
  ASSERT_EQ(check.stakes.size(), 2u);
  EXPECT_EQ(check.stakes[0].position, 3);
  EXPECT_EQ(check.stakes[0].amount, fund_type(10));
  EXPECT_EQ(check.stakes[1].position, 2);
  EXPECT_EQ(check.sum, fund_type(13));
  EXPECT_EQ(check.note, "pos:3|bet:10|pos:2|bet:3.0|");
}

// One refused request, together with the change to the open context that provokes it. The name
// becomes the suffix of the generated test's name, so it has to be unique and made of letters,
// digits and underscores.
struct RefusalCase {
  const char* name;
  // The sum the request claims, passed apart from the entries so that the two can disagree, as
  // with 12 claimed for a single entry of 10.
  int total;
  std::vector<std::pair<int, std::string>> entries;
  // A plain function pointer, so the lambdas in the table cannot capture anything. Null leaves the
  // context as Open() made it.
  void (*adjust)(HundredBetContext*);
  int err;
};

class HundredBetRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Where a request breaks two rules, the one expected error also pins the order of the checks. The
// stakes must be empty even when an earlier entry was good: position_six has a valid 5 on area 2
// before its bad entry, and that stake must not be handed back.
TEST_P(HundredBetRefusal, RefusesWithTheFirstFailingCheck) {
  const RefusalCase& c = GetParam();
  HundredBetContext ctx = Open();
  if (c.adjust != nullptr) c.adjust(&ctx);
  const HundredBetCheck check = CheckHundredBet(BetRequest(c.total, c.entries), ctx);
  EXPECT_EQ(check.err, c.err) << check.why;
  EXPECT_TRUE(check.stakes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HundredBetRefusal,
    ::testing::Values(
        RefusalCase{"outside_betting", 10, {{2, "10"}},
                    [](HundredBetContext* c) { c->betting_open = false; },
                    proto::ERROR_BET_GAME_STATE},
        // The step check comes before any entry is read.
        RefusalCase{"outside_betting_before_position", 10, {{1, "10"}},
                    [](HundredBetContext* c) { c->betting_open = false; },
                    proto::ERROR_BET_GAME_STATE},
        RefusalCase{"banker_position", 10, {{1, "10"}}, nullptr,
                    proto::ERROR_BET_DEALER_POSITION},
        RefusalCase{"position_six", 10, {{2, "5"}, {6, "5"}}, nullptr,
                    proto::ERROR_BET_DEALER_POSITION},
        RefusalCase{"area_without_seat", 10, {{5, "10"}},
                    [](HundredBetContext* c) { c->areas = {2, 3}; },
                    proto::ERROR_BET_DEALER_POSITION},
        RefusalCase{"sixth_round_on_hearts", 10, {{3, "10"}},
                    [](HundredBetContext* c) { c->streaks = {{3, 5}}; },
                    proto::ERROR_BET_POST_MORE_FOUR},
        // An entry's position and streak are checked before its amount.
        RefusalCase{"streak_before_amount", 10, {{3, "x"}},
                    [](HundredBetContext* c) { c->streaks = {{3, 5}}; },
                    proto::ERROR_BET_POST_MORE_FOUR},
        // 1.25 and 1.75 are read as 1.2 and 1.7: 2.9 is not the claimed 3.
        RefusalCase{"tenths_truncated", 3, {{2, "1.25"}, {3, "1.75"}}, nullptr,
                    proto::ERROR_BET_FUND},
        RefusalCase{"entry_of_zero", 10, {{2, "10"}, {3, "0"}}, nullptr, proto::ERROR_BET_FUND},
        // A negative entry must not offset another one.
        RefusalCase{"negative_entry", 10, {{2, "20"}, {3, "-10"}}, nullptr,
                    proto::ERROR_BET_FUND},
        RefusalCase{"unreadable_text", 10, {{2, "ten"}}, nullptr, proto::ERROR_BET_FUND},
        RefusalCase{"out_of_range", 10, {{2, "1e999"}}, nullptr, proto::ERROR_BET_FUND},
        RefusalCase{"tenths_in_gold", 3, {{2, "2.5"}, {3, "0.5"}},
                    [](HundredBetContext* c) { c->whole_units = true; }, proto::ERROR_BET_FUND},
        RefusalCase{"no_entries", 0, {}, nullptr, proto::ERROR_BET_FUND},
        RefusalCase{"claim_differs", 12, {{2, "10"}}, nullptr, proto::ERROR_BET_FUND},
        RefusalCase{"fund_short", 10, {{2, "10"}},
                    [](HundredBetContext* c) { c->fund = 9.9; }, proto::ERROR_BET_FUND_LACK},
        RefusalCase{"player_banker", 10, {{2, "10"}},
                    [](HundredBetContext* c) { c->is_player_banker = true; },
                    proto::ERROR_BET_DEALER_NOT_PERMIT},
        // The money check comes before the banker check.
        RefusalCase{"banker_without_money", 10, {{2, "10"}},
                    [](HundredBetContext* c) {
                      // Both rules are broken at once, the banker flag and a fund of 0 against a
                      // stake of 10, so the error shows which check ran first.
                      c->is_player_banker = true;
                      c->fund = 0;
                    },
                    proto::ERROR_BET_FUND_LACK},
        RefusalCase{"table_cap_one_unit_over", 31, {{2, "31"}},
                    [](HundredBetContext* c) {
                      // 70 already on the table plus 31 makes 101, one over the cap of 100. The
                      // stake of 31 stays below the player cap of 100 and the fund of 500, so the
                      // table cap alone can refuse it.
                      c->table_cap = 100;
                      c->table_total = 70;
                    },
                    proto::ERROR_BET_MORE_MAX_BET},
        RefusalCase{"player_cap_one_unit_over", 21, {{4, "21"}},
                    [](HundredBetContext* c) { c->player_total = 80; },
                    proto::ERROR_BET_MORE_MAX_BET}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Both caps are inclusive: 70 + 30 = 100 still fits the table. This is the accepting side of the
// two cases above that go one unit over.
TEST(HundredBetCheck, AStakeReachingEitherCapExactlyIsAccepted) {
  HundredBetContext ctx = Open();
  ctx.table_cap = 100;
  ctx.table_total = 70;
  EXPECT_EQ(CheckHundredBet(BetRequest(30, {{2, "30"}}), ctx).err, 0);

  // Starting over drops the lowered table cap, so this half tests the player's cap alone. It is
  // met by the sum of the request, not by a single entry: 80 + 15 + 5 = 100.
  ctx = Open();
  ctx.player_total = 80;
  EXPECT_EQ(CheckHundredBet(BetRequest(20, {{2, "15"}, {3, "5"}}), ctx).err, 0);
}

TEST(HundredBetCheck, AFifthRoundInARowIsStillAllowedAndOtherAreasStayOpen) {
  HundredBetContext ctx = Open();
  // A streak counts the rounds in a row already staked on an area, before this request. With 4 on
  // area 3 the stake is the fifth and passes; 5 would refuse it, as in sixth_round_on_hearts. Area
  // 2 is closed here, yet a request that does not name it is unaffected.
  ctx.streaks = {{3, 4}, {2, 5}};
  EXPECT_EQ(CheckHundredBet(BetRequest(10, {{3, "10"}}), ctx).err, 0);
  EXPECT_EQ(CheckHundredBet(BetRequest(10, {{4, "10"}}), ctx).err, 0);
}

TEST(HundredBetCheck, GoldRoomsTakeWholeAmounts) {
  HundredBetContext ctx = Open();
  // The accepting side of tenths_in_gold, where 2.5 + 0.5 is refused although it adds up to a
  // whole 3: the rule applies to each entry, not to the sum.
  ctx.whole_units = true;
  const HundredBetCheck check = CheckHundredBet(BetRequest(30, {{2, "10"}, {5, "20"}}), ctx);
  EXPECT_EQ(check.err, 0) << check.why;
  EXPECT_EQ(check.sum, fund_type(30));
}

}  // namespace
}  // namespace hundredtest
