// Entering, taking a seat, standing up, leaving, kicks and lost connections. A seat in the
// running hand is never released at once: the request is remembered on the seat
// (is_auto_situp, is_auto_leave) and carried out when the hand ends.

#include <string>

#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"
#include "src/Player.h"
#include "src/RefusalLine.h"

// Serves both a first entry and a return to a room that still knows the player. On a return
// RestoreDeparted is skipped, so his running sums are not overwritten, and the others get no
// second entry broadcast. The join answer and the snapshot are sent in either case.
int32_t DeZhouRoom::Enter(PlayerInterface* player) {
  player->SetConnectStatus(true);
  const bool really_enter = all_players_.count(player->GetUID()) == 0;
  if (really_enter) {
    RoomBase::Enter(player);
    RestoreDeparted(player);
  }
  proto::CProtoRspJoinRoom rsp;
  rsp.set_m_errorcode(0);
  player->SendProto(proto::RspJoinRoom, &rsp);
  player->SetSitDown(PlayerInterface::Invalid);

  NotifyPlayerEnter(player, !really_enter);
  SendOthersInfoToMe(player, really_enter);
  NotifyPlayerSitDownToMe(player);
  if (really_enter) BroadCastMeEnter(player);
  TableSnapShot(player, proto_dezhou::NotifyTableShotDZ);
  OnReConnect(player);
  return 0;
}

// Gives a returning player the sums he left with, so his figures for the room go on from there; a
// player without a record starts new ones.
void DeZhouRoom::RestoreDeparted(PlayerInterface* player) {
  auto cached = cache_seat.find(static_cast<int>(player->GetUID()));
  if (cached == cache_seat.end()) return StartRoomSums(player);
  SeatDZ& record = cached->second;
  player->set_final_score(record.final_score_);
  player->set_bubi(record.bubi);
  player->set_win_score(record.win_score);
  player->set_normal_game(record.is_normal_game);
  player->set_insure_score(record.baoxian_score);
  player->set_inusre_buy(record.insure_buy);
  player->set_inusre_pay(record.insure_pay);
  player->set_inusre_win(record.insure_win);
  player->set_fuwu_cost(record.fuwu_cost);
  player->set_base_score(record.base_score_heji_);
  player->set_small_blind(record.small_blind_heji_);
  player->set_big_blind(record.big_blind_heji_);
  for (auto& [time, info] : record.apply_dz) {
    // Cancelled applications are not brought back. Each one kept overwrites apply_time, so the
    // last of them decides it.
    if (info.state == PlayerInterface::Player_Cancel) continue;
    player->addStatInfo(info);
    player->set_apply_time(info.apply_time);
  }
  for (auto& [room, carry] : record.carry_dz) player->addCarryInfo(carry);
  // The record must go once its sums are back on the player: FinalReport lists both all_players_
  // and cache_seat, and would otherwise report him twice. The reference `record` is dead from here
  // on.
  cache_seat.erase(cached);
}

// The checks change nothing, so a refused player stays as he was. The stake check comes before the
// departed owner is erased, because that entry says whose chips the seat still has in the pot.
int32_t DeZhouRoom::SitDown(PlayerInterface* player, int seatno) {
  if (player->GetSeat() > 0) return proto::ERROR_ALREADY_SITDOWN;
  Seat* seat = GetSeat(seatno);
  MaJiangSeatData* data = GetSeatData(seat);
  if (data == nullptr || data->player_ != nullptr) {
    REFUSAL_LOG(player) << "seat not free, roomid:" << GetID() << ",seatno:" << seatno
                        << ",mid:" << player->GetUID();
    return proto::ERROR_SEAT_DISABLE;
  }
  if (SeatHoldsHandStake(seat)) {
    REFUSAL_LOG(player) << "seat holds a departed player's stake until the hand is settled, roomid:"
                        << GetID() << ",seatno:" << seatno << ",mid:" << player->GetUID();
    return proto::ERROR_SEAT_DISABLE;
  }
  departed_stake_owner_.erase(seatno);  // a stake of an earlier hand, settled since
  OccupySeat(seat, player);
  return 0;
}

// The game state is tested first, so a factor list left over from a finished hand does not block
// the seat.
bool DeZhouRoom::SeatHoldsHandStake(Seat* seat) {
  // A seat left during the hand still carries its player's chips in the pot until the hand
  // is settled; nobody else may take it before then.
  if (game_state_ != Playing && game_state_ != Freezing) return false;
  PokerData* poker = GetPokerData(seat);
  return poker != nullptr && !poker->m_data_dz.factor_list_.empty();
}

// Ends in one of three ways: refused, put off until the hand ends, or done at once and broadcast.
// Putting off returns ERROR_INSURE_WATTING with is_auto_situp set, and Leave relies on that code
// to add its own request.
int32_t DeZhouRoom::SitUp(PlayerInterface* player, int type) {
  Seat* seat = GetSeat(player->GetSeat());
  MaJiangSeatData* data = GetSeatData(seat);
  if (data == nullptr || data->player_ != player) {
    REFUSAL_LOG(player) << "seat is not table! roomid:" << GetID() << ",mid:" << player->GetUID();
    return proto::ERROR_SEAT_DISABLE;
  }
  DataOfDeZhou& dz = GetPokerData(seat)->m_data_dz;
  const bool in_hand = data->status_.test(SeatData::emStatus_Ready);
  // Folding does not help here: while the hand is frozen, everyone dealt into it has to wait.
  if (game_state_ == Freezing && in_hand) {
    REFUSAL_LOG(player) << "game is freezzing! roomid:" << GetID() << ",mid:" << player->GetUID();
    dz.is_auto_situp = true;
    return proto::ERROR_INSURE_WATTING;
  }
  // During play only a player who has not folded must wait. One who folded may stand up now, and
  // his chips stay in the pot.
  if (game_state_ == Playing && in_hand && dz.m_iGiveUp == 0) {
    dz.is_auto_situp = true;
    return proto::ERROR_INSURE_WATTING;
  }
  // The hang-up timer belongs to the seat, so it is cancelled before the seat is let go and cannot
  // run on for whoever sits there next.
  if (data->seat_state_ == SeatData::emStatus_LeaveDesk) {
    CancelTimer(RoomTimerContext::HANGE_UP_GAME, seat);
    data->hangup_game_ = false;
  }
  const int32_t err = SitUp_(player);
  if (err != 0) return err;
  proto::CProtoNotifyPlayerSitUp notice;
  notice.set_err(0);
  notice.set_seatno(seat->no_);
  notice.set_win_top_flag(type);
  BroadMessage(proto::NotifyPlayerSitUp, &notice, nullptr);
  player->set_offline_count(0);
  return 0;
}

// Expects a seat already checked to be this player's, as SitUp does, and uses its data without
// null checks. It tests the game state again, so a direct call cannot refund a player in the
// middle of his hand.
int32_t DeZhouRoom::SitUp_(PlayerInterface* player) {
  Seat* seat = GetSeat(player->GetSeat());
  MaJiangSeatData* data = GetSeatData(seat);
  PokerData* poker = GetPokerData(seat);
  const bool in_hand = data->status_.test(SeatData::emStatus_Ready);
  if (room_state_ == emRoomState_Playing && game_state_ == Freezing && in_hand) {
    FLOG(ERROR) << "mid:=" << player->GetUID() << ", room:=" << GetID()
                << ", game_state_:=" << game_state_;
    return -1;
  }
  // Here it is the hole cards that show a player was dealt in, not the Ready status that SitUp
  // reads.
  if (!poker->holdpoker_.empty() && room_state_ == emRoomState_Playing &&
      game_state_ == Playing && poker->m_data_dz.m_iGiveUp == 0) {
    FLOG(ERROR) << ", mid:=" << player->GetUID() << ", room:=" << GetID()
                << ", game_state_:=" << game_state_ << "room_state_" << room_state_
                << "pdata->holdpoker_.size()" << poker->holdpoker_.size() << "room_state_"
                << room_state_ << "pdata->m_data_dz.m_iGiveUp" << poker->m_data_dz.m_iGiveUp;
    return proto::ERROR_INSURE_WATTING;
  }
  // The chips go back before the seat is let go, and never without their fund record going:
  // a refund the account refuses, or a record Redis does not lower, keeps the player seated
  // with his chips and his record, so nothing is lost or paid twice; a refund whose answer was
  // lost keeps him seated out of play until it is found out (PayStandUp). His chips in the pot
  // stay claimed in the record until the hand settles, beside whatever else the table holds of
  // him.
  const int mid = static_cast<int>(player->GetUID());
  const fund_type in_pot = SeatHoldsHandStake(seat) ? GetSeatHandStake(seat) : fund_type(0);
  const FundRecords::Payout payout = PayStandUp(player, in_pot + ClaimedBesideSeat(mid));
  if (payout != FundRecords::Payout::kPaid) {
    FLOG(ERROR) << "refund not made, player stays seated, roomid:" << GetID()
                << ",mid:" << player->GetUID() << ",final_score_:" << data->final_score_
                << ",add_score_:" << data->add_score_;
    // Returning here skips both the departure record and the release of the seat.
    return StandUpRefusal(payout, proto::ERROR_PHP_DB_ERROR);
  }
  // Both this test and the two steps after it read the seat's data, so they have to come before
  // ReleaseSeat.
  if (SeatHoldsHandStake(seat)) departed_stake_owner_[seat->no_] = mid;
  RecordDeparture(player, *data);
  player->set_final_score(data->final_score_);
  ReleaseSeat(seat);
  RaiseEvent(RoomListener::PLAYER_SITUP, player);
  return 0;
}

// Compares the stack with what the player brought, add_score_ left out. With carry_bet 200,
// replenishment 100 and add_score_ 50 he brought 250, so a stack of 300 is remembered in
// leave_fond_mids_, with a win of 50. Anyone not ahead loses an entry from an earlier departure.
void DeZhouRoom::RecordDeparture(PlayerInterface* player, const MaJiangSeatData& data) {
  const int mid = static_cast<int>(player->GetUID());
  PlayerInterface::PlayerCarryInfo* carry = player->getCarrInfo(GetID());
  if (carry == nullptr) {
    leave_fond_mids_.erase(mid);
    return;
  }
  const score_value_type stack = data.final_score_;
  const score_value_type brought = carry->carry_bet + carry->replenishment - data.add_score_;
  if (stack > brought) {
    leave_fond_mids_[mid] = stack;
  } else {
    if (stack < brought) {
      // Below the minimum stack the carry is rewritten to the loss, filling carry_bet first. With
      // carry_bet 200, replenishment 100, add_score_ 50 and a stack of 30, replenishment drops to
      // 50 and the loss is 220; carry_bet stays 200 and replenishment becomes 20.
      carry->replenishment -= data.add_score_;
      const score_value_type loss = carry->carry_bet + carry->replenishment - stack;
      if (stack < GetMinGold()) {
        if (loss > carry->carry_bet) {
          carry->replenishment = loss - carry->carry_bet;
        } else {
          carry->carry_bet = loss;
        }
      }
    }
    leave_fond_mids_.erase(mid);
  }
  const score_value_type win = stack - (carry->carry_bet + carry->replenishment - data.add_score_);
  if (win >= topWinBet) leave_win_fond_mids[mid] = win;
}


// A success has already been broadcast by SitUp, so only a refusal or a postponement is answered
// here, and to the asking player alone.
int DeZhouRoom::OnReqPlayerSitUp(PlayerInterface* player, proto::CProtoReqPlayerSitUp*) {
  const int32_t err = SitUp(player, 0);
  if (err == 0) return 0;
  proto::CProtoNotifyPlayerSitUp notice;
  notice.set_err(err);
  notice.set_seatno(player->GetSeat());
  player->SendProto(proto::NotifyPlayerSitUp, &notice);
  return 0;
}

// A seated player must stand up first. If that is put off he stays in the room, and is_auto_leave
// is set beside is_auto_situp so that he also leaves afterwards; any other error ends the request.
int32_t DeZhouRoom::Leave(PlayerInterface* player) {
  if (player->GetSeat() > 0) {
    const int32_t err = SitUp(player, 0);
    if (err == proto::ERROR_INSURE_WATTING) {
      PokerData* poker = GetPokerData(player->GetSeat());
      if (poker != nullptr) poker->m_data_dz.is_auto_leave = true;
    }
    if (err != 0) return err;
  }
  player->SetSitDown(PlayerInterface::Sit_Up);
  return Leave_(player);
}

// The insurance figures are copied into the record because RestoreDeparted hands them back from
// there.
int32_t DeZhouRoom::Leave_(PlayerInterface* player) {
  SeatDZ record = DepartedRecordOf(player);
  record.insure_buy = player->get_inusre_buy();
  record.insure_pay = player->get_inusre_pay();
  record.insure_win = player->get_inusre_win();
  record.carry_bet = player->get_carry_bet();
  return LeaveWithRecord(player, record, clear_room_time_out_);
}

// Removes nobody itself: the callback does the work. The result is 0 even when the player is
// unknown or no callback is set.
int32_t DeZhouRoom::Kick(uid_type mid, bool /*add_to_blacklist*/) {
  auto it = players_.find(mid);
  if (it != players_.end() && kickcallback_) kickcallback_(it->second, true);
  return 0;
}

