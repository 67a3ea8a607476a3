// The end of a hand and the per-hand clean-up. OnGameOver stops the hand's timers, writes the
// hand's statistics and records, ends the room when its game time is over, and otherwise decides
// for every seat whether it stays, stands up, is put on hold for lack of chips or (a big winner
// of an official club room) moves on; then it arms the next hand. GameClean resets the hand at
// the start of the next one, so the last hand stays visible until then.

#include <cstdlib>

#include "Common/helper.h"
#include "dezhou/DeZhouRoom.h"
#include "src/ServerCore.h"

namespace {

constexpr int kHoldSeconds = 180;
constexpr long kNextHandMs = 7000;
constexpr long kNextHandAfterRemainingBoardMs = 9000;

}  // namespace

void DeZhouRoom::OnGameOver(bool /*bEnd*/) {
  for (int type = 1; type <= RoomTimerContext::TIMER_TYPE_END; ++type) {
    const auto kind = static_cast<RoomTimerContext::TimerType>(type);
    // A pause taken during the hand outlives it: without its end the room would wait for the
    // creator for ever.
    if (kind == RoomTimerContext::DISMISS_TIMEOUT_TIMER_V2 ||
        kind == RoomTimerContext::DZ_ONE_SECOND || kind == RoomTimerContext::HANGE_UP_GAME ||
        kind == RoomTimerContext::PAUSE_GAME) {
      continue;
    }
    if (kind != RoomTimerContext::BUY_INSURE) {
      CancelTimer(kind, nullptr);
      continue;
    }
    for (auto it = table()->begin(); it != table()->end(); ++it) CancelTimer(kind, *it);
  }
  if (GameTimeOver()) room_state_ = emRoomState_End;
  game_state_ = Readying;

  StatData(false);
  // Money leaves the table only once its records no longer claim it as before the hand.
  PayDepartedOwed();
  PaySettledMoney();
  LogGame(dealer_);
  LogPlayerRoom();
  LogRoomBrief();
  if (room_state_ == emRoomState_End) {
    FinalReport(false);
    ClearRoom(false, false);
    return;
  }

  for (auto it = table()->begin(); it != table()->end(); ++it) {
    if (NewIsValidSeat(*it)) SeatAfterHand(*it);
  }
  if (IsOffiRobotGame()) CheckQuitRobot();
  ArmTimer(show_remain_card ? kNextHandAfterRemainingBoardMs : kNextHandMs,
           RoomTimerContext::AUTO_READY);
  // A pause asked for during the insurance decision is taken now.
  if (room_pause) OnPauseGame(nullptr, true);
}

// Records the chips a leaving player takes away (and, from `top_win` up, his winnings) for his
// return; a player who leaves with no more than he brought is forgotten.
void DeZhouRoom::RecordChipsTaken(PlayerInterface* player, const MaJiangSeatData& data,
                                  bool with_win) {
  const int mid = static_cast<int>(player->GetUID());
  const PlayerInterface::PlayerCarryInfo* carry = player->getCarrInfo(GetID());
  if (carry == nullptr) {
    leave_fond_mids_.erase(mid);
    return;
  }
  const score_value_type reference = carry->carry_bet + carry->replenishment - data.add_score_;
  if (!(data.final_score_ > reference)) {
    leave_fond_mids_.erase(mid);
    return;
  }
  leave_fond_mids_[mid] = data.final_score_;
  const score_value_type table_win = data.final_score_ - reference;
  if (with_win && table_win >= topWinBet) leave_win_fond_mids[mid] = table_win;
}

void DeZhouRoom::SeatAfterHand(Seat* seat) {
  MaJiangSeatData& data = *seat->data_;
  DataOfDeZhou& dz = seat->poker_data_->m_data_dz;
  PlayerInterface* player = data.player_;
  const bool robot = IsRobot(player);
  const int mid = static_cast<int>(player->GetUID());
  if (!robot && data.win_chips_ > score_value_type(0)) sendAddTaskValue(mid, 3, 1);
  const PlayerInterface::PlayerCarryInfo* carry = player->getCarrInfo(GetID());

  if ((player->get_offline_count() > 2 && !robot) || (dz.is_auto_situp && !dz.is_auto_leave)) {
    RecordChipsTaken(player, data, true);
    player->set_final_score(data.final_score_);
    SitUp(player, 0);
    return;
  }
  const score_value_type ante = std::strtod(GetCommPlayType()->m_basescore().c_str(), nullptr);
  if (data.final_score_ + data.add_score_ <= bb_score + ante) {
    RecordChipsTaken(player, data, false);
    data.seat_state_ = SeatData::emStatus_LeaveDesk;
    dz.leave_desk_time = static_cast<int>(Now());
    data.status_.reset(SeatData::emStatus_Ready);
    player->set_final_score(data.final_score_);
    proto_dezhou::CProtoNotifyHangUpGame hold;
    hold.set_seatno(seat->no_);
    hold.set_time(kHoldSeconds);
    BroadMessage(proto_dezhou::NotifyHangUpGame, &hold, nullptr);
    NewTimer(robot ? RandInt(1, 3) * 1000L : kHoldSeconds * 1000L,
             RoomTimerContext::HANGE_UP_GAME, seat);
    return;
  }
  if (!GetOfficialClubRoom() || !IsFundRoom() || robot || carry == nullptr) return;
  const score_value_type table_win =
      data.final_score_ - (carry->carry_bet + carry->replenishment - data.add_score_);
  if (table_win < topWinBet) return;
  player->set_final_score(data.final_score_);
  leave_win_fond_mids[mid] = table_win;
  player->addWinTopRoom(GetID());
  if (ServerCore::Get().OfficialClubChangeRoom(player, GetClubID(), GetID(),
                                               room_options_->m_level()) != 0) {
    SitUp(player, 1);
  }
}

void DeZhouRoom::GameClean() {
  activeplayer_ = current_op = sb_ = bb_ = 0;
  dealy_time = preflop_raise_count = end_time = liveplayers_ = 0;
  sb_score = bb_score = cur_bet_amount = chips_pool = 0;
  total_blind_score_ = total_base_score_ = ins = xitong_ins = total_insure = 0;
  bGuo = new_round = preflop_raise = new_allin = is_collect = false;
  room_pause = show_remain_card = show_fold_card = has_cost = false;
  betting_round_ = Preflop;
  insurance_round_ = emInsuranceRound_None;

  m_iWinner.clear();
  cur_round_bet_player.clear();
  pot_max_seatnos_.clear();
  pot_pay_seatnos_.clear();
  seatno_pots_insert.clear();
  insure_info_.clear();
  pots_.clear();
  cl.clear();
  gl.clear();
  round_mids.clear();
  Center_Cards_.clear();
  Comm_Cards_.clear();
  Test_Gen_Cards.clear();
  m_vTestCards.clear();
  fold_seat.clear();
  one_game_loser_lost_.clear();
  one_game_loser_total_fee_ = 0;
  log_game_detail_dz_.Clear();
  log_game_detail_text_dz_.Clear();
  log_gold.Clear();

  for (auto it = table()->begin(); it != table()->end(); ++it) {
    if (!it->data_ || !it->poker_data_) continue;
    MaJiangSeatData& data = *it->data_;
    data.win_chips_ = data.win_chips_insure_ = data.scores_ = 0;
    data.pay_insure_info.clear();
    it->poker_data_->m_data_dz.clear(1);
    it->poker_data_->m_card.clear();
    it->poker_data_->holdpoker_.clear();
    it->poker_data_->bupoker_.clear();
    if (PlayerInterface* player = data.player_) {
      player->get_player_record_one().clear();
      player->set_robot_next_step_idx(0);
      player->set_robot_game_steps({});
    }
  }
}
