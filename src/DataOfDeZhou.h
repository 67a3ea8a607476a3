#pragma once
// The hold'em and Omaha state of one seat (PokerData::m_data_dz). The Big Pineapple and
// hundred-player rooms reset it too and read a few fields.

#include <vector>

#include "Common/decimal_double.h"

struct DataOfDeZhou {
  static constexpr int kFinalStatCount = 21;

  // Every amount the seat put in during this hand (a zero entry for a check).
  std::vector<decimal_double> factor_list_;
  fund_type bubi = 0;  // buy-ins added to the seat while in this room
  int op_count = 0;
  int leave_desk_time = 0;  // when the player left the desk, or 0
  int insure_win_rate = 0;
  int insure_bucard = 0;
  bool max_win_rate = false;
  int final_win_rate = 0;
  int final_win_rate_no = 0;
  bool is_new = false;  // joined after the first hand and not ready: posts a big blind
  bool is_op = false;
  bool is_auto_situp = false;  // stand up when the hand ends
  bool is_auto_leave = false;  // leave the room before the next hand
  score_value_type fuwu_cost = 0;
  int final_score_dz[kFinalStatCount] = {};
  int m_iGiveUp = 0;  // above 0 once the seat folded
  int pre_opration = 0;
  score_value_type pre_flow_factor_ = 0;
  bool load_score = false;
  bool enter_bet = false;
  bool pre_raise = false;
  int raise_count = 0;
  int call_count = 0;
  score_value_type bet = 0;
  score_value_type round_bet = 0;
  int last_op = 0;  // the seat's last action; 5 = all-in
  score_value_type start_factor = 0;

  // The seat's total in the hand: the sum of factor_list_.
  decimal_double GetTotalFactor() const;
  // Resets the record: mode 1 before every hand, mode 2 when the seat is released; any other
  // mode resets only what both share.
  void clear(int mode);
  void ResetPreOp();
  void ClearFinalStat();
  void ClearWinRate();
};
