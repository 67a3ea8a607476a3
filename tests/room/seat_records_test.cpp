// The per-game seat records and what each form of clear keeps.

#include <gtest/gtest.h>

#include "src/DataOfBigPinea.h"
#include "src/DataOfDeZhou.h"
#include "src/DataOfHundred.h"

namespace {

// Fills the seat records of three games with values that differ from their cleared state, clears
// them in each mode and checks which fields survive. The hold'em record comes from this function,
// the other two are filled inside their tests. The values have to differ from zero, empty or
// false, since otherwise a field that was kept would look the same as one that was reset. The sums
// over a hand's results are checked as well.
DataOfDeZhou PlayedHoldemSeat() {
  DataOfDeZhou d;
  d.factor_list_ = {1, 2, 0, 4.5};
  d.bubi = 200;
  d.op_count = 3;
  d.leave_desk_time = 1700000000;
  d.insure_bucard = 2;
  d.max_win_rate = true;
  d.is_new = true;
  d.is_auto_situp = true;
  d.is_auto_leave = true;
  d.fuwu_cost = 0.5;
  d.final_score_dz[20] = 7;
  d.m_iGiveUp = 2;
  d.pre_opration = 3;
  d.pre_flow_factor_ = 2;
  d.load_score = true;
  d.raise_count = 1;
  d.bet = 7.5;
  d.round_bet = 4.5;
  d.last_op = 5;
  d.start_factor = 100;
  return d;
}

TEST(DataOfDeZhouTest, TotalFactorSumsTheHandsContributions) {
  // 1 + 2 + 0 + 4.5 = 7.5 from factor_list_. A fresh record has an empty list and sums to 0.
  EXPECT_EQ(PlayedHoldemSeat().GetTotalFactor(), 7.5);
  EXPECT_EQ(DataOfDeZhou().GetTotalFactor(), 0);
}

TEST(DataOfDeZhouTest, EachClearModeResetsItsOwnFields) {
  struct Case {
    int mode;
    bool hand_reset;  // last_op, fuwu_cost, factor_list_, is_auto_leave, load_score, pre-op
    bool seat_reset;  // bet, bubi, leave_desk_time, the final statistics
  };
  // Mode 1 starts a new hand, mode 2 releases the seat, and 0 resets only what the modes have in
  // common. Neither 1 nor 2 includes the other: a new hand keeps bet and bubi, and a released seat
  // keeps last_op and the factor list.
  for (const Case& c : {Case{1, true, false}, Case{2, false, true}, Case{0, false, false}}) {
    DataOfDeZhou d = PlayedHoldemSeat();
    d.clear(c.mode);
    SCOPED_TRACE(c.mode);
    // Every mode.
    EXPECT_EQ(d.m_iGiveUp, 0);
    EXPECT_EQ(d.op_count, 0);
    EXPECT_EQ(d.round_bet, 0);
    EXPECT_EQ(d.start_factor, 0);
    EXPECT_EQ(d.insure_bucard, 0);
    EXPECT_FALSE(d.max_win_rate);
    EXPECT_FALSE(d.is_new);
    EXPECT_FALSE(d.is_auto_situp);
    EXPECT_EQ(d.raise_count, 0);
    EXPECT_EQ(d.pre_opration, 0);
    // New hand only.
    EXPECT_EQ(d.last_op == 0, c.hand_reset);
    // Comparing with the flag checks both directions: the field has to be zero in the mode that
    // resets it and still hold its value in the other two.
    EXPECT_EQ(d.fuwu_cost == 0, c.hand_reset);
    EXPECT_EQ(d.factor_list_.empty(), c.hand_reset);
    EXPECT_EQ(!d.is_auto_leave, c.hand_reset);
    EXPECT_EQ(!d.load_score, c.hand_reset);
    EXPECT_EQ(d.pre_flow_factor_ == 0, c.hand_reset);
    // Released seat only.
    EXPECT_EQ(d.bet == 0, c.seat_reset);
    EXPECT_EQ(d.bubi == 0, c.seat_reset);
    EXPECT_EQ(d.leave_desk_time == 0, c.seat_reset);
    EXPECT_EQ(d.final_score_dz[20] == 0, c.seat_reset);
  }
}

TEST(DataOfBigPineaTest, ClearKeepsFantasyUnlessAskedAndDealsTheFantasyHand) {
  struct Case {
    int fantasy;
    int op;
    int kept_fantasy;
    int handler_count;
    bool requests_kept;
  };
  // The number of cards follows from the fantasy left after clearing: 0 gives 5, 2 gives 15 and 4
  // gives 14. With op 1 the fantasy of 3 is dropped first, so the count is 5 again and the request
  // to leave is gone too.
  for (const Case& c : {Case{0, 0, 0, 5, true}, Case{2, 0, 2, 15, true}, Case{4, 0, 4, 14, true},
                        Case{3, 1, 0, 5, false}}) {
    DataOfBigPinea d;
    d.fantasy = c.fantasy;
    d.actual_bet = -12.5;
    d.bet = 3;
    d.is_auto_leave = true;
    d.handler_round_flag = true;
    d.set_all_win[2] = 1;
    d.seat_road_bet[2][1] = 2;
    d.clear(c.op);
    // Puts both inputs into one number for the failure message: fantasy 3 with op 1 shows as 31.
    SCOPED_TRACE(c.fantasy * 10 + c.op);
    EXPECT_EQ(d.fantasy, c.kept_fantasy);
    EXPECT_EQ(d.handler_count, c.handler_count);
    EXPECT_EQ(d.is_auto_leave, c.requests_kept);
    // Survives both forms of clear, unlike bet, which starts again from 0.
    EXPECT_EQ(d.actual_bet, -12.5);
    EXPECT_EQ(d.bet, 0);
    EXPECT_FALSE(d.handler_round_flag);
    EXPECT_TRUE(d.set_all_win.empty());
    EXPECT_TRUE(d.seat_road_bet.empty());
  }
}

TEST(DataOfBigPineaTest, TotalFactorAddsRowsRoyaltiesAndScoops) {
  DataOfBigPinea d;
  d.clear(1);
  // Against seat 2: all three rows won with royalties 2 in the back row; against seat 3: rows
  // +1, -1, -1 and a royalty of -4 in the middle row.
  d.seat_road_win_lose[2] = {{1, 1}, {2, 1}, {3, 1}};
  d.seat_road_bet[2] = {{3, 2}};
  d.set_all_win[2] = 1;
  d.seat_road_win_lose[3] = {{1, 1}, {2, -1}, {3, -1}};
  d.seat_road_bet[3] = {{2, -4}};
  d.set_all_win[3] = 0;
  // Seat 2 brings 3 for the rows, 2 in royalties and 3 for winning all of them. Seat 3 brings -1
  // for the rows and -4 in royalties. The total is 3, and the call also stores it in bet.
  EXPECT_EQ(d.GetTotalFactor(), 3 + 2 + 3 - 1 - 4);
  EXPECT_EQ(d.bet, 3);
  // The call also adds up each row over both opponents, royalties included: row 1 is 1 + 1 = 2,
  // row 2 is 1 - 1 - 4 = -4, row 3 is 1 + 2 - 1 = 2. These come to 0, because the 3 for winning
  // all rows belongs to no single row.
  EXPECT_EQ(d.road_win_lose[1], 2);
  EXPECT_EQ(d.road_win_lose[2], -4);
  EXPECT_EQ(d.road_win_lose[3], 2);
}

TEST(DataOfHundredTest, ClearBetweenRoundsKeepsTheBankerAndTheSeatedPlayer) {
  for (bool is_end : {false, true}) {
    DataOfHundred d;
    d.mid = 1001;
    d.DealerCount = 4;
    d.state = 1;
    d.win_money = 30;
    d.bet_money = 30;
    d.holeCount = 3;
    d.Ranking = 15;
    d.bet_player[7] = 30;
    d.clear(is_end);
    SCOPED_TRACE(is_end);
    // Only the final clear forgets who sits here and the dealer count. The round's state, money
    // and bets go in both cases.
    EXPECT_EQ(d.mid, is_end ? 0 : 1001);
    EXPECT_EQ(d.DealerCount, is_end ? 0 : 4);
    EXPECT_EQ(d.state, 0);
    EXPECT_EQ(d.win_money, 0);
    EXPECT_EQ(d.bet_money, 0);
    // Two fields do not go back to zero: holeCount returns to 5, and Ranking to -1.
    EXPECT_EQ(d.holeCount, 5);
    EXPECT_EQ(d.Ranking, -1);
    EXPECT_TRUE(d.bet_player.empty());
  }
}

}  // namespace
