// The turn clock and what bends it: pre-selected actions (with the refresh after every
// action), the time-out that checks or folds for a seat, the time extension bought with room
// cards, and the creator's pause and continue.

#include <algorithm>

#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"
#include "dezhou/HoldemBets.h"
#include "src/PlayerInterface.h"
#include "src/RefusalLine.h"

using Step = proto_dezhou::CProtoStepsInfoDZ;

namespace {

constexpr int kExtensionSeconds = 15;
constexpr int kExtensionReason = 8;

void SendPreOperation(PlayerInterface* player, int seatno, int pre_op, decimal_double factor) {
  proto_dezhou::CProtoRspPreOprationDZ rsp;
  rsp.set_m_seatno(seatno);
  rsp.set_m_ipreoptype(pre_op);
  rsp.set_m_ifactor(factor.str(1));
  player->SendProto(proto_dezhou::RspPreOprationDZ, &rsp);
}

}  // namespace

// ---- pre-selected actions ----

void DeZhouRoom::OnPreOperation(PlayerInterface* player, proto_dezhou::CProtoReqPreOprationDZ* req) {
  if (room_state_ != emRoomState_Playing) {
    REFUSAL_LOG(player) << "OnPreOperation mid:=" << player->GetUID() << ", room:=" << GetID();
    return;
  }
  Seat* seat = GetSeat(player->GetSeat());
  if (!NewIsValidSeat(seat) || seat->data_->player_ != player) return;
  // Both are compared because activeplayer_ is already set while the offer waits for the board
  // cards, whereas current_op stays 0 until the offer goes out.
  if (seat->no_ == current_op || seat->no_ == activeplayer_) {
    REFUSAL_LOG(player) << "OnPreFlow errorSeatOp:" << seat->no_ << ", CurrentSeat:" << current_op
                        << " GetCurrentSeat:" << activeplayer_;
    return;
  }
  const int pre_op = req->m_ipreoptype();
  // The range check comes before the store, as SendPlayerOp later switches on the stored value.
  if (pre_op < holdem::kPreNone || pre_op > holdem::kPreCallAny) {
    REFUSAL_LOG(player) << "OnPreOperation mid:=" << player->GetUID()
                        << ", pre_opration:=" << pre_op;
    return;
  }
  DataOfDeZhou& dz = seat->poker_data_->m_data_dz;
  dz.pre_opration = pre_op;
  // Only a pre-selected call works out its amount here; the other choices keep the amount from the
  // last UpdatePlayerPreOperation.
  if (pre_op == holdem::kPreCall) {
    dz.pre_flow_factor_ = holdem::CappedCall(Seats().ToCall(seat->no_), seat->data_->final_score_);
  }
  SendPreOperation(player, seat->no_, pre_op, dz.pre_flow_factor_);
  LogAction(Step::emPreOperation, seat->no_, pre_op);
}

void DeZhouRoom::UpdatePlayerPreOperation() {
  if (room_state_ != emRoomState_Playing || game_state_ != Playing) {
    FLOG(ERROR) << "room_state_ != RoomInterface::emRoomState_Playing || game_state_ != Playing";
    return;
  }
  HoldemSeats seats = Seats();
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    Seat* seat = *it;
    if (!HoldemSeats::CanAct(seat)) continue;
    DataOfDeZhou& dz = seat->poker_data_->m_data_dz;
    const decimal_double to_call = seats.ToCall(seat->no_);
    const decimal_double stack = seat->data_->final_score_;
    // GoToNextPlayer calls this before it moves the turn, so activeplayer_ is here the seat the
    // turn is leaving, not the one about to act.
    dz.pre_opration =
        holdem::RefreshPreOp(dz.pre_opration, to_call, stack, seat->no_ == activeplayer_);
    // SendPlayerOp reads this as the amount to call, and for check-or-fold a zero or non-zero
    // value picks the timer, so it must be fresh before the next offer.
    dz.pre_flow_factor_ = holdem::CappedCall(to_call, stack);
    SendPreOperation(seat->data_->player_, seat->no_, dz.pre_opration, dz.pre_flow_factor_);
  }
}

// ---- the clock ----

void DeZhouRoom::AutoOp() {
  // Both time-outs are cleared first, since the one armed below may be of the other kind. With no
  // valid seat the turn is left without a clock.
  CancelTimer(RoomTimerContext::DZ_AUTO_FLOW, nullptr);
  CancelTimer(RoomTimerContext::DZ_AUTO_GIVEUP, nullptr);
  Seat* seat = GetSeat(activeplayer_);
  if (!IsValidSeat(seat)) return;
  // The offer goes out only after dealy_time, so that wait is added on top. With 15 seconds to
  // think and a delay of 2, the timer runs 17 seconds; a seat in emStatus_TuoGuan gets 3.
  int seconds = seat->data_->seat_state_ == SeatData::emStatus_TuoGuan ? dealy_time + 1
                                                                        : cur_op_time + dealy_time;
  // Pauses and extensions subtract used time and may leave nothing; the turn still gets one
  // second.
  seconds = std::max(seconds, 1);
  // SendPlayerOp derives from this deadline the time shown to a returning player.
  turn_deadline_ = Now() + seconds;
  const bool owes = Seats().ToCall(activeplayer_) > 0;
  NewTimer(seconds * 1000L,
           owes ? RoomTimerContext::DZ_AUTO_GIVEUP : RoomTimerContext::DZ_AUTO_FLOW, nullptr);
}

void DeZhouRoom::OnTurnTimeOut(bool fold) {
  // A time-out that arrives while the room is paused must not act for the seat.
  if (room_state_ != emRoomState_Playing) return;
  Seat* seat = GetSeat(activeplayer_);
  if (!IsValidSeat(seat)) return;
  if (fold) {
    OnFold(seat->data_->player_, 2, true);
  } else {
    OnCall(seat->data_->player_, true);
  }
}

// The room state is not part of this test, so callers have to check for a pause themselves.
bool DeZhouRoom::TurnUnderWay() const {
  return game_state_ == Playing && betting_round_ >= Preflop && betting_round_ < End &&
         liveplayers_ > 1 && insurance_round_ == emInsuranceRound_None && activeplayer_ != 0;
}

// A turn can belong to a seat before it is offered: GoToNextPlayer resets current_op to 0 and
// SendPlayerOp sets it. Seat 0 is excluded, or two unset values would match.
bool DeZhouRoom::TurnOffered(int seat) const {
  return seat != 0 && seat == activeplayer_ && seat == current_op;
}

// ---- time extension ----

void DeZhouRoom::OnReqAddDelayTime(PlayerInterface* player) {
  Seat* seat = GetSeat(player->GetSeat());
  if (player->GetSeat() == Table::INVALID_SEAT || seat == nullptr || !TurnOffered(seat->no_) ||
      room_state_ != emRoomState_Playing || !TurnUnderWay()) {
    REFUSAL_LOG(player) << "player == nullptr || player->GetSeat() == Table::INVALID_SEAT || "
                           "activeplayer_ != seat->no_";
    return;
  }
  // Read before add_delay_count, so it prices this purchase, while count + 1 further down prices
  // the next one.
  const int count = player->get_delay_count();
  const int32_t price = holdem::ExtensionPrice(count, bb_score);
  proto_dezhou::CProtoRspAddDelayTime rsp;
  proto_dezhou::CProtoNotifyCurrentSeatDZ* info = rsp.mutable_info();
  info->set_m_iseatno(activeplayer_);
  info->set_m_second(kExtensionSeconds);
  // Charged first: no extra second without the room cards.
  if (const int refusal = ChargeCards(player, price, kExtensionReason, proto::ERROR_GOLD_LACK);
      refusal != 0) {
    // A refusal goes to the buyer alone and leaves the clock and the extension count as they were.
    rsp.set_err(refusal);
    info->set_m_ioptime(std::max(cur_op_time, 0));
    info->set_m_cost(price);
    player->SendProto(proto_dezhou::RspAddDelayTime, &rsp);
    return;
  }
  const int32_t now = static_cast<int32_t>(Now());
  used_op_time = now - start_op_time;
  // With 20 seconds granted and 12 used, 20 - 12 + 15 leaves 23. The start moves to now along with
  // it; otherwise the same 12 seconds would be taken off again at the next extension or pause.
  cur_op_time = cur_op_time - used_op_time + kExtensionSeconds;
  start_op_time = now;
  player->add_delay_count();
  rsp.set_err(0);
  info->set_m_ioptime(std::max(cur_op_time, 0));
  info->set_m_cost(holdem::ExtensionPrice(count + 1, bb_score));
  BroadMessage(proto_dezhou::RspAddDelayTime, &rsp, nullptr);
  // Replaces the running time-out, and must come after cur_op_time is updated because the new
  // timer is computed from it.
  AutoOp();
  if (count == 0) player->update_free_delay();
}

// ---- pause and continue ----

void DeZhouRoom::OnPauseGame(PlayerInterface* player, bool sys_pause) {
  int err = 0;
  const bool creator = player != nullptr && static_cast<int>(player->GetUID()) == GetCreaterUID();
  if (room_state_ != emRoomState_Playing) {
    REFUSAL_LOG(player) << "room_state_ != RoomInterface::emRoomState_Playing || game_state_ != "
                           "RoomInterface::Playing";
    err = proto::ERROR_GAME_NOT_START;
  } else if (sys_pause) {
    // A system pause skips the creator check and leaves the turn timers alone.
    HoldPause();
  } else if (!creator) {
    err = proto::ERROR_CLUB_NO_AUTHORITY;
  } else if (game_state_ != Playing) {
    // Between hands; the timer makes sure a forgotten pause ends.
    HoldPause();
  } else if (insurance_round_ != emInsuranceRound_None) {
    room_pause = true;  // taken when the hand ends
    // The creator is told that the pause did not take effect at once.
    err = proto::ERROR_INSURE_PAUSE;
  } else {
    HoldPause();
    const int32_t now = pause_time;
    CancelTimer(RoomTimerContext::DZ_AUTO_FLOW, nullptr);
    CancelTimer(RoomTimerContext::DZ_AUTO_GIVEUP, nullptr);
    // The wait before a turn is held too, and resumed by the continue; only a turn that has
    // been offered has used any of its time.
    if (CancelTimer(RoomTimerContext::DZ_START_DELAY, nullptr)) {
      // Remembered so that OnContinueGame can tell a hand whose first turn never began from one
      // already in its betting.
      held_turn_timer_ = RoomTimerContext::DZ_START_DELAY;
    } else if (CancelTimer(RoomTimerContext::PUSH_CARD_DELAY, nullptr)) {
      held_turn_timer_ = RoomTimerContext::PUSH_CARD_DELAY;
    }
    if (TurnOffered(activeplayer_)) {
      used_op_time = now - start_op_time;
      // With 15 seconds granted and 6 used, 9 remain for AutoOp when the game continues. A turn
      // not yet offered keeps its full time.
      cur_op_time -= used_op_time;
    }
  }
  AnswerPause(player, err);
}

void DeZhouRoom::OnContinueGame(PlayerInterface* player, bool time_out) {
  if (room_state_ != emRoomState_Pause) {
    REFUSAL_LOG(player) << "room_state_ != RoomInterface::emRoomState_Playing || game_state_ != "
                           "RoomInterface::Playing";
    return;
  }
  proto_dezhou::CProtoRspContinueGame rsp;
  rsp.set_creater_uid(GetCreaterUID());
  // An expired pause needs no creator. A refusal is broadcast to the room and leaves the pause in
  // force.
  if (!time_out && (player == nullptr || static_cast<int>(player->GetUID()) != GetCreaterUID())) {
    rsp.set_err(proto::ERROR_CLUB_NO_AUTHORITY);
    BroadMessage(proto_dezhou::RspContinueGame, &rsp, nullptr);
    return;
  }
  CancelTimer(RoomTimerContext::PAUSE_GAME, nullptr);
  // The state has to change before the branches below, because GoToNextPlayer and SendPlayerOp
  // both do nothing unless the room is playing.
  room_state_ = emRoomState_Playing;
  rsp.set_err(0);
  BroadMessage(proto_dezhou::RspContinueGame, &rsp, nullptr);
  const int held = held_turn_timer_;
  // Cleared before any branch returns, so a later pause cannot act on an old value.
  held_turn_timer_ = 0;
  if (game_state_ != Playing) {
    CheckCanStartGame();
    return;
  }
  if (held == RoomTimerContext::DZ_START_DELAY) {
    // Paused before the first turn: the turn goes to the seat after the big blind now.
    GoToNextPlayer();
    return;
  }
  // During insurance or after the last street there is no turn to give back, so no clock is armed.
  if (!TurnUnderWay()) return;
  AutoOp();
  // The start is moved to now so that the time spent paused is not charged to the player at his
  // next extension or pause.
  start_op_time = static_cast<int32_t>(Now());
  // A turn held before its offer has current_op 0 and is counted now for the first time; its offer
  // goes out at once, without the rest of the card delay.
  SendPlayerOp(activeplayer_, false);
}
