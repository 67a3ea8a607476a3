/*
 * Keeps one seat's betting record: the total is summed on demand from factor_list_, and clear
 * resets the shared fields before those its mode adds.
 */
#include "src/DataOfDeZhou.h"

decimal_double DataOfDeZhou::GetTotalFactor() const {
  decimal_double total = 0;
  for (const decimal_double& factor : factor_list_) total += factor;
  return total;
}

void DataOfDeZhou::clear(int mode) {
  m_iGiveUp = 0;
  pre_opration = 0;
  op_count = 0;
  round_bet = 0;
  start_factor = 0;
  enter_bet = false;
  pre_raise = false;
  ClearWinRate();
  is_new = false;
  is_op = false;
  is_auto_situp = false;
  raise_count = 0;
  call_count = 0;
  // bubi, bet and final_score_dz carry over from hand to hand.
  if (mode == 1) {
    last_op = 0;
    fuwu_cost = 0;
    factor_list_.clear();
    is_auto_leave = false;
    load_score = false;
    ResetPreOp();
  } else if (mode == 2) {
    // factor_list_ is untouched here, so GetTotalFactor still returns the last hand's sum until a
    // mode 1 clear.
    bet = 0;
    bubi = 0;
    leave_desk_time = 0;
    ClearFinalStat();
  }
}

void DataOfDeZhou::ResetPreOp() {
  pre_flow_factor_ = 0;
  pre_opration = 0;
}

void DataOfDeZhou::ClearFinalStat() {
  for (int& stat : final_score_dz) stat = 0;
}

void DataOfDeZhou::ClearWinRate() {
  insure_win_rate = 0;
  final_win_rate = 0;
  final_win_rate_no = 0;
  insure_bucard = 0;
  max_win_rate = false;
}
