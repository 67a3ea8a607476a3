// The table as a player entering or coming back finds it: the snapshot (5214) with what is
// running (his unanswered insurance offer, his own turn, or whose turn it is), and the
// reconnection data (his cards and stake, or the insurance show-down, and the hand count).
//
// Coming back never moves a clock: the seconds shown are what is left of the turn or of the
// insurance decision, and every time-out stays as it was armed.

#include <algorithm>

#include "dezhou/DeZhouRoom.h"
#include "src/PlayerInterface.h"

namespace {

// The status a folded seat shows in the snapshot, whatever its seat state.
constexpr int kFoldedStatus = 4;

int32_t SecondsLeft(time_t deadline, time_t now) {
  return static_cast<int32_t>(std::max<time_t>(0, deadline - now));
}

}  // namespace

void DeZhouRoom::PackTableProto(PlayerInterface* player,
                                proto_dezhou::CProtoNotifyTableShotDZ& msg) {
  msg.set_m_iroomstatu(room_state_);
  if (room_state_ == emRoomState_Pause) {
    msg.set_pause_time(SecondsLeft(static_cast<time_t>(pause_time) + kPauseSeconds, Now()));
  }
  msg.set_m_idealer(dealer_);
  msg.set_m_igamestatu(game_state_);
  if (pots_.empty()) {
    msg.add_inert_chip(chips_pool.str(1));
  } else {
    for (const Pot_type& pot : pots_) msg.add_inert_chip(pot.amount_.str(1));
  }
  msg.set_pot(chips_pool.str(1));
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it)) continue;
    const DataOfDeZhou& dz = it->poker_data_->m_data_dz;
    proto_dezhou::CSubTableInfoDZ* info = msg.add_m_tableinfo();
    info->set_m_iseatno(it->no_);
    info->set_m_cur_factor(it->data_->final_score_.str(1));
    info->set_m_roubd_bet(dz.round_bet.str(1));
    info->set_m_istatu(dz.m_iGiveUp > 0 ? kFoldedStatus : it->data_->seat_state_);
  }
  Seat* own = GetSeat(player->GetSeat());
  if (IsValidSeat(own) && own->data_->player_ == player) {
    const DataOfDeZhou& dz = own->poker_data_->m_data_dz;
    msg.set_m_ipreoptype(dz.pre_opration);
    msg.set_m_iprefactor(dz.pre_flow_factor_.str(1));
  }
  PackShowCard(player, msg.mutable_m_cardinfo());
}

void DeZhouRoom::TableSnapShot(PlayerInterface* player, int cmd) {
  proto_dezhou::CProtoNotifyTableShotDZ snapshot;
  PackTableProto(player, snapshot);
  player->SendProto(cmd, &snapshot);
  if (room_state_ != emRoomState_Playing || game_state_ != Playing) return;

  const time_t now = Now();
  Seat* own = GetSeat(player->GetSeat());
  const int seatno = IsValidSeat(own) && own->data_->player_ == player ? own->no_ : 0;
  auto offer = insure_info_.find(seatno);
  if (seatno != 0 && insurance_round_ == emInsuranceRound_Buying &&
      pot_max_seatnos_.count(seatno) != 0 && pot_pay_seatnos_.count(seatno) == 0 &&
      offer != insure_info_.end()) {
    proto_dezhou::CProtoNotifyBuying buying;
    for (int leader : pot_max_seatnos_) buying.add_seatno(leader);
    buying.set_time(SecondsLeft(insure_deadline_, now));
    player->SendProto(proto_dezhou::NotifyBuying, &buying);
    player->SendProto(proto_dezhou::NotifyInsuranceInfo, &offer->second);
  }

  // Only a turn that has been offered is shown: before the first turn of a hand, and while the
  // board's cards are shown, nobody is acting yet.
  if (!TurnUnderWay() || !TurnOffered(activeplayer_)) return;
  if (seatno == activeplayer_) {
    SendPlayerOp(seatno, true);
    return;
  }
  // The watchers' form: the seat and its seconds only, as the table was told at the offer.
  proto_dezhou::CProtoNotifyCurrentSeatDZ current;
  current.set_m_iseatno(activeplayer_);
  current.set_m_ioptime(SecondsLeft(turn_deadline_, now));
  player->SendProto(proto_dezhou::NotifyCurrentSeatDZ, &current);
}

void DeZhouRoom::OnReConnect(PlayerInterface* player) {
  Seat* seat = GetSeat(player->GetSeat());
  if (IsValidSeat(seat) && seat->data_->player_ == player) {
    seat->data_->status_.set(SeatData::emStatus_Netstat);
    BroadNetStat(player);
    if (game_state_ == Playing) {
      if (insurance_round_ == emInsuranceRound_None) {
        proto_dezhou::CProtoRspReconnectDZ view;
        PackShowCard(player, view.mutable_m_cardinfo());
        view.set_m_ifactor(seat->poker_data_->m_data_dz.GetTotalFactor().str(1));
        player->SendProto(proto_dezhou::RspReconnectDZ, &view);
      } else {
        InsureanceShow();
      }
    }
  }
  SendRoundCount(player);
}
