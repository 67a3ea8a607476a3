// Taking a seat, standing up with the refund of the stack, kicks and lost connections.

#include "Common/func_log.h"
#include "bigpinea/BigPineaRoom.h"
#include "src/Player.h"
#include "src/PlayerInterface.h"
#include "src/RefusalLine.h"
#include "src/RoomListener.h"

namespace {
constexpr int kBlacklistSeconds = 3600;
}  // namespace

int32_t BigPineaRoom::SitDown(PlayerInterface* player, int seatno) {
  if (player->GetSeat() > 0) return proto::ERROR_ALREADY_SITDOWN;
  Seat* seat = GetSeat(seatno);
  MaJiangSeatData* data = GetSeatData(seat);
  if (data == nullptr || data->player_ != nullptr) return proto::ERROR_SEAT_DISABLE;
  OccupySeat(seat, player);
  return 0;
}

int BigPineaRoom::OnReqPlayerSitUp(PlayerInterface* player, proto::CProtoReqPlayerSitUp*) {
  const int32_t err = SitUp(player, 0);
  if (err != 0) {
    proto::CProtoNotifyPlayerSitUp rsp;
    rsp.set_err(err);
    rsp.set_seatno(player->GetSeat());
    player->SendProto(proto::NotifyPlayerSitUp, &rsp);
  }
  return 0;
}

int32_t BigPineaRoom::SitUp(PlayerInterface* player, int type) {
  Seat* seat = GetSeat(player->GetSeat());
  MaJiangSeatData* data = GetSeatData(seat);
  if (data == nullptr || data->player_ != player) {
    REFUSAL_LOG(player) << "seat is not table!";
    return proto::ERROR_SEAT_DISABLE;
  }
  const bool ready = data->status_.test(SeatData::emStatus_Ready);
  int32_t deferred = 0;
  // A room that ends deals no fantasy hand: its stand-ups release the players and their stacks.
  const bool session_goes_on = room_state_ != emRoomState_End;
  if (session_goes_on && fantasy_count >= 1 && data->final_score_ > fund_type(0) && ready) {
    deferred = proto::ERROR_FANTASY_ERROR;  // a fantasy hand is owed to the table
  } else if (game_state_ == Playing && ready) {
    deferred = proto::ERROR_INSURE_WATTING;
  }
  if (deferred != 0) {
    seat->poker_data_->m_data_bp.is_auto_situp = true;
    REFUSAL_LOG(player) << " roomid" << GetID() << " fantasy_count:" << fantasy_count;
    return deferred;
  }
  if (data->seat_state_ == SeatData::emStatus_LeaveDesk) {
    CancelTimer(RoomTimerContext::HANGE_UP_GAME, seat);
    data->hangup_game_ = false;
  }
  const int seatno = seat->no_;
  const int32_t result = SitUp_(player);
  proto::CProtoNotifyPlayerSitUp notice;
  notice.set_seatno(seatno);
  notice.set_win_top_flag(type);
  notice.set_err(result);
  if (result == 0) {
    BroadMessage(proto::NotifyPlayerSitUp, &notice, nullptr);
    player->set_offline_count(0);
  }
  return result;
}

int32_t BigPineaRoom::SitUp_(PlayerInterface* player) {
  Seat* seat = GetSeat(player->GetSeat());
  MaJiangSeatData* data = seat->data_.get();
  PokerData* poker = seat->poker_data_.get();
  if (!poker->holdpoker_.empty() && room_state_ == emRoomState_Playing && game_state_ == Playing) {
    FLOG(ERROR) << ", mid:" << player->GetUID() << ", room:" << GetID()
                << ", game_state_:" << game_state_ << " room_state:" << room_state_
                << " holdpoker_size:" << poker->holdpoker_.size() << " room_state:" << room_state_;
    return proto::ERROR_INSURE_WATTING;
  }
  // The stack goes back before the seat is let go, and never without its fund record going: a
  // refund the account refuses, or a record Redis does not remove, keeps the player seated
  // with his chips and his record; one whose answer was lost keeps him seated out of play
  // until it is found out (PayStandUp).
  const FundRecords::Payout payout = PayStandUp(player);
  if (payout != FundRecords::Payout::kPaid) {
    FLOG(ERROR) << "roomid:" << GetID() << " mid:" << player->GetUID()
                << " refund not made, player stays seated:" << data->HeldAtTable().str(1)
                << " gold_type:" << gold_type_;
    return StandUpRefusal(payout, proto::ERROR_FUND_OPTION);
  }

  const int mid = static_cast<int>(player->GetUID());
  PlayerInterface::PlayerCarryInfo* carry = player->getCarrInfo(GetID());
  if (carry != nullptr &&
      data->final_score_ > carry->carry_bet + carry->replenishment - data->add_score_) {
    leave_fond_mids_[mid] = data->final_score_;
  } else {
    if (carry != nullptr && data->final_score_ < carry->carry_bet + carry->replenishment -
                                                     data->add_score_) {
      carry->replenishment -= data->add_score_;
      const fund_type diff = carry->carry_bet + carry->replenishment - data->final_score_;
      if (data->final_score_ < GetMinGold()) {
        if (diff > carry->carry_bet) {
          carry->replenishment = diff - carry->carry_bet;
        } else {
          carry->carry_bet = diff;
        }
      }
    }
    leave_fond_mids_.erase(mid);
  }
  if (carry != nullptr) {
    const fund_type won =
        data->final_score_ - (carry->carry_bet + carry->replenishment - data->add_score_);
    if (won > fund_type(0)) leave_win_fond_mids[mid] = won;
  }
  player->set_final_score(data->final_score_);

  ClearSeat(seat);
  RaiseEvent(RoomListener::PLAYER_SITUP, player);
  return 0;
}

void BigPineaRoom::ClearSeat(Seat* seat) {
  seat->poker_data_->m_data_bp.clear(1);
  ReleaseSeat(seat);
}

int32_t BigPineaRoom::Kick(uid_type mid, bool add_to_blacklist) {
  auto seated = players_.find(mid);
  if (seated != players_.end()) kickcallback_(seated->second, true);
  if (add_to_blacklist) blacklisk_[mid] = Now() + kBlacklistSeconds;
  return 0;
}

