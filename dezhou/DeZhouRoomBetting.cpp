// Betting rounds and turn order: after every action the room asks whether the street is
// complete, deals the next board cards when it is, runs the board out when nobody can bet any
// more, and otherwise offers the turn to the next seat with what it may bet.

#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"
#include "dezhou/HoldemBets.h"
#include "src/PlayerInterface.h"

using Step = proto_dezhou::CProtoStepsInfoDZ;

// ---- counting queries ----

HoldemSeats DeZhouRoom::Seats() { return HoldemSeats(table_.get()); }
int DeZhouRoom::FindCurMaxScore() { return Seats().Leader(); }
int DeZhouRoom::NotAllinCount() { return Seats().NotAllinCount(); }
int DeZhouRoom::AllinCount() { return Seats().AllinCount(); }
bool DeZhouRoom::CheckAllChipEq() { return Seats().BetsLevel(); }
bool DeZhouRoom::HasNotOpPlayer() { return Seats().HasNotActed(sb_, bb_, betting_round_ == Preflop); }
void DeZhouRoom::CleanZeroFactor() { Seats().CleanZeroFactor(); }

// ---- the street ----

void DeZhouRoom::SetBettingRound(int /*seat*/, bool insure) {
  const bool level = CheckAllChipEq() && !bGuo;
  if (betting_round_ == Preflop && level && !HasNotOpPlayer()) {
    Seat* big_blind = GetSeat(bb_);
    if (!preflop_raise && IsValidSeat(big_blind) &&
        big_blind->poker_data_->m_data_dz.m_iGiveUp == 0) {
      // Everybody limped: the big blind has its option, next after the small blind.
      if (!is_collect) SendChipPool(false);
      SetCurrentSeat(sb_);
      return;
    }
    DealStreet(Flop, 3, 4);
    return;
  }
  const bool insured = insurance_round_ > emInsuranceRound_None;
  if (betting_round_ == Flop && (insured || level)) {
    DealStreet(Turn, 1, 2);
    if (insured) InsurancePayment(insure);
    return;
  }
  if (betting_round_ == Turn && (insured || level)) {
    DealStreet(River, 1, 1);
    if (insured) InsurancePayment(insure);
    return;
  }
  if (betting_round_ == River && level) {
    betting_round_ = End;
    bGuo = false;
    if (!is_collect) SendChipPool(true);
    CleanZeroFactor();
    return;
  }
  if (!is_collect) SendChipPool(false);
  if (insured) {
    FLOG(ERROR) << " roomid:" << GetID() << " betting_round_" << betting_round_
                << " check_eq:" << CheckAllChipEq() << " Guo:" << bGuo
                << " insurance_round_:" << insurance_round_;
  }
}

void DeZhouRoom::DealStreet(BettingRound street, int cards, int delay_seconds) {
  betting_round_ = street;
  if (!is_collect) SendChipPool(true);
  Cards dealt;
  GetRoundCommCards(cards, dealt);
  Center_Cards_.insert(Center_Cards_.end(), dealt.begin(), dealt.end());
  proto_dezhou::CProtoCardDZ board;
  for (const CardPtr& card : Center_Cards_) board.add_cards(card->getName());
  SendBestCardToPlayer();
  dealy_time += delay_seconds;
  new_round = true;
  new_allin = false;
  if (insurance_round_ == emInsuranceRound_None) {
    cur_round_bet_player.clear();
    cur_bet_amount = 0;
  }
  LogTextAction(Step::emCenterCard, 0, -1, 0, &board);
}

// ---- the next turn ----

void DeZhouRoom::GoToNextPlayer() {
  CancelTimer(RoomTimerContext::DZ_AUTO_FLOW, nullptr);
  CancelTimer(RoomTimerContext::DZ_AUTO_GIVEUP, nullptr);
  CancelTimer(RoomTimerContext::DZ_START_DELAY, nullptr);
  // The turn moves on: no offer runs any more, and one still waiting for the board's cards to
  // be shown would go a second time to the seat that is no longer current.
  CancelTimer(RoomTimerContext::PUSH_CARD_DELAY, nullptr);
  current_op = 0;
  if (room_state_ != emRoomState_Playing || game_state_ != Playing || activeplayer_ == 0) {
    FLOG(ERROR) << " room_state_:" << room_state_ << " game_state_:" << game_state_
                << " activeplayer_:" << activeplayer_;
    return;
  }
  if (betting_round_ == End || liveplayers_ == 1) {
    ShowGame();
    NewTimer(kSettleDelayMs, RoomTimerContext::DZ_CAL_DELAY, nullptr);
    return;
  }
  UpdatePlayerPreOperation();

  HoldemSeats seats = Seats();
  activeplayer_ = seats.NextLive(activeplayer_);
  int skips = 0;
  const int seated = GetSeatPlayerCount();
  while (activeplayer_ != Table::INVALID_SEAT) {
    Seat* seat = GetSeat(activeplayer_);
    if (!HoldemSeats::IsAllin(seat) && seat->data_->final_score_ > 0) break;
    if (++skips > seated) break;
    activeplayer_ = seats.NextLive(activeplayer_);
  }
  if (betting_round_ > Preflop && (skips > seated || seats.NotAllinCount() == 1)) {
    if (RunOut()) return;
  }

  cur_op_time = room_options_->m_think_time();
  start_op_time = static_cast<int32_t>(Now());
  used_op_time = 0;
  AutoOp();
  if (dealy_time == 0) {
    SendPlayerOp(activeplayer_, false);
  } else {
    // The time-out armed above already counts the delay.
    NewTimer(dealy_time * 1000L, RoomTimerContext::PUSH_CARD_DELAY, nullptr);
    dealy_time = 0;
  }
}

bool DeZhouRoom::RunOut() {
  if (CheckAllChipEq()) {
    proto_dezhou::CProtoNotifyPlayerHoldCard shown;
    for (auto it = table_->begin(); it != table_->end(); ++it) {
      if (!IsValidSeat(*it) || it->poker_data_->m_data_dz.m_iGiveUp != 0) continue;
      auto* item = shown.add_item();
      item->set_seatno(it->no_);
      for (const card_data_t::SubItem& card : it->poker_data_->m_card.holdcard_) {
        item->add_m_card(card.card->getName());
      }
    }
    BroadMessage(proto_dezhou::NotifyPlayerHoldCard, &shown, nullptr);
  }
  for (int street = 0; street < 5; ++street) {
    if (InsuranceDue() && InsuranceRound(3)) return true;
    if (betting_round_ == End) {
      NewTimer((dealy_time + 1) * 1000L, RoomTimerContext::SHOW_CARD_DELAY, nullptr);
      return true;
    }
    const BettingRound before = betting_round_;
    SetBettingRound(activeplayer_, false);
    // A street that cannot close (somebody still has to answer a bet) waits for that answer.
    if (betting_round_ == before) break;
  }
  return false;
}

bool DeZhouRoom::InsuranceDue() {
  return (betting_round_ == Flop || betting_round_ == Turn) && room_options_->m_insurance() &&
         NotAllinCount() <= 1 && CheckAllChipEq();
}

void DeZhouRoom::SendPlayerOp(int seatno, bool from_cutline) {
  Seat* seat = GetSeat(seatno);
  if (room_state_ != emRoomState_Playing || game_state_ != Playing || !NewIsValidSeat(seat)) {
    return;
  }
  DataOfDeZhou& dz = seat->poker_data_->m_data_dz;
  PlayerInterface* player = seat->data_->player_;
  const decimal_double stack = seat->data_->final_score_;
  // A returning player's offer is the turn he already has: it is neither counted again (the
  // big blind's option reads the count) nor does it restart a pre-selected play's second. A
  // turn offered again after a pause is the same turn and is not counted again either (a fold
  // reads the count to know whether the street is complete).
  if (!from_cutline) {
    if (current_op != seatno) ++dz.op_count;
    current_op = seatno;
    start_factor = 0;
  }
  switch (dz.pre_opration) {
    case holdem::kPreCheckOrFold:
      if (!from_cutline) {
        NewTimer(kPreOpDelayMs,
                 dz.pre_flow_factor_ == 0 ? RoomTimerContext::DZ_AUTO_FLOW
                                          : RoomTimerContext::DZ_AUTO_GIVEUP,
                 nullptr);
      }
      return;
    case holdem::kPreCheck:
    case holdem::kPreCall:
      if (!from_cutline) NewTimer(kPreOpDelayMs, RoomTimerContext::DZ_AUTO_FLOW, nullptr);
      return;
    case holdem::kPreCallAny:
      if (stack > 0) {
        if (!from_cutline) NewTimer(kPreOpDelayMs, RoomTimerContext::DZ_AUTO_FLOW, nullptr);
        return;
      }
      break;
    default:
      break;
  }

  proto_dezhou::CProtoNotifyCurrentSeatDZ current;
  current.set_m_iseatno(seatno);
  // A returning player is shown what is left of the turn; the clock itself never changes.
  const int left = from_cutline ? static_cast<int>(turn_deadline_ - Now()) : cur_op_time;
  current.set_m_ioptime(std::max(left, 0));
  current.set_m_cost(holdem::ExtensionPrice(player->get_delay_count(), bb_score));
  current.set_m_second(room_options_->m_think_time());
  player->SendProto(proto_dezhou::NotifyCurrentSeatDZ, &current);

  if (player->get_oper_options().empty()) player->InitOperOptions();
  holdem::TurnOffer offer;
  offer.to_call = dz.pre_flow_factor_;
  offer.stack = stack;
  offer.unit = holdem::BetUnit(sb_score);
  offer.pool = chips_pool;
  offer.not_allin_count = NotAllinCount();
  offer.presets = player->get_oper_options();
  proto_dezhou::CProtoRspUserOperationDZ op;
  start_factor = holdem::FillTurnOffer(offer, &op);
  player->SendProto(proto_dezhou::RspUserOperationDZ, &op);
  if (!from_cutline) BroadMessage(proto_dezhou::NotifyCurrentSeatDZ, &current, nullptr);
}
