// The steps after the result is shown: the room's lifetime, the seats that leave, go broke or
// run out of chips, a fantasy player left alone, and the start check of the next hand.

#include <vector>

#include "Common/func_log.h"
#include "bigpinea/BigPineaRoom.h"

namespace {

constexpr long kNextHandMs = 3000;
constexpr int kHoldSeconds = 180;
constexpr int kMaxTimeOutsInARow = 2;

}  // namespace

void BigPineaRoom::OnPrereadyTimeout(Seat*) {
  game_state_ = Readying;
  CancelTimer(RoomTimerContext::BP_PREREADY_TIME, nullptr);
  if (create_room_time_ + room_options_->m_game_time() * 60 <= Now()) {
    room_state_ = emRoomState_End;
    FinalReport(false);
    ClearRoom(false, false);
    return;
  }

  std::vector<Seat*> playing;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (NewIsValidSeat(*it)) playing.push_back(*it);
  }
  int remaining = liveplayers_;
  for (Seat* seat : playing) {
    if (!EndHandForSeat(seat)) --remaining;
  }
  if (fantasy_count == remaining && remaining == 1) {
    for (auto it = table_->begin(); it != table_->end(); ++it) {
      if (NewIsValidSeat(*it)) it->poker_data_->m_data_bp.fantasy = 0;
    }
  }
  // Only the seats still in the game keep a fantasy deal pending.
  fantasy_count = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (NewIsValidSeat(*it) && it->poker_data_->m_data_bp.fantasy > 0) ++fantasy_count;
  }
  GameClean();
  NewTimer(kNextHandMs, RoomTimerContext::BP_READY_TIME, nullptr);
}

void BigPineaRoom::OnReadyTimeout(Seat*) {
  CancelTimer(RoomTimerContext::BP_READY_TIME, nullptr);
  CheckCanStartGame();
}

bool BigPineaRoom::EndHandForSeat(Seat* seat) {
  MaJiangSeatData* data = seat->data_.get();
  PlayerInterface* player = data->player_;
  const DataOfBigPinea& bp = seat->poker_data_->m_data_bp;
  const bool fantasy_pending = fantasy_count > 0;
  const fund_type chips = data->final_score_ + data->add_score_;

  if ((!fantasy_pending && player->get_offline_count() > kMaxTimeOutsInARow) ||
      bp.is_auto_situp || bp.is_auto_leave) {
    const int mid = static_cast<int>(player->GetUID());
    const PlayerInterface::PlayerCarryInfo* carry = player->getCarrInfo(GetID());
    const fund_type brought =
        carry == nullptr ? fund_type(0) : carry->carry_bet + carry->replenishment - data->add_score_;
    if (carry != nullptr && data->final_score_ > brought) {
      leave_fond_mids_[mid] = data->final_score_;
      leave_win_fond_mids[mid] = data->final_score_ - brought;
    } else {
      leave_fond_mids_.erase(mid);
    }
    player->set_final_score(data->final_score_);
    // Out of the next hand before he goes: the stand-up he asked for during the hand must not
    // be deferred again.
    data->status_.reset(SeatData::emStatus_Ready);
    if (bp.is_auto_leave) {
      kickcallback_(player, true);
    } else {
      SitUp(player, 0);
    }
    return false;
  }
  if (!fantasy_pending && chips <= GetMinBubi()) {
    HoldSeat(seat);
    return false;
  }
  if (chips <= fund_type(0)) {
    if (fantasy_pending) {
      player->set_final_score(data->final_score_);
      SitUp(player, 0);
    } else {
      HoldSeat(seat);
    }
    return false;
  }
  return true;
}

void BigPineaRoom::HoldSeat(Seat* seat) {
  MaJiangSeatData* data = seat->data_.get();
  data->seat_state_ = SeatData::emStatus_LeaveDesk;
  seat->poker_data_->m_data_dz.leave_desk_time = Now();
  data->status_.reset(SeatData::emStatus_Ready);
  data->player_->set_final_score(data->final_score_);
  proto_dezhou::CProtoNotifyHangUpGame notice;
  notice.set_seatno(seat->no_);
  notice.set_time(kHoldSeconds);
  BroadMessage(proto_dezhou::NotifyHangUpGame, &notice, nullptr);
  NewTimer(kHoldSeconds * 1000L, RoomTimerContext::HANGE_UP_GAME, seat);
}
