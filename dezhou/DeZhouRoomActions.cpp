// The three things a seat does on its turn: bet or raise, check or call, fold. Each checks the
// request, moves the chips from the stack into the hand, tells the table, records the action in
// the replay and the text history, keeps the round-closing flag and hands over to the round
// logic. A fold that leaves one seat ends the hand.

#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"
#include "dezhou/HoldemBets.h"
#include "src/PlayerInterface.h"
#include "src/RefusalLine.h"
#include "src/ServerCore.h"

using Step = proto_dezhou::CProtoStepsInfoDZ;

// Shared gate for all three actions: returns the caller's own seat, or nullptr once the refusal is
// logged, so callers just return on null. The fold flag changes only the wording of the log.
// Nothing in the room is modified here.
Seat* DeZhouRoom::ActingSeat(PlayerInterface* player, bool fold) {
  if (player == nullptr) {
    FLOG(ERROR) << "player == NULL";
    return nullptr;
  }
  Seat* seat = GetSeat(player->GetSeat());
  // The seat number comes from the player object, so the seat must also point back to that same
  // player; otherwise a stale number could act for another occupant.
  if (!NewIsValidSeat(seat) || seat->data_->player_ != player) {
    REFUSAL_LOG(player) << "seat == NULL, room:" << GetID() << ", mid:" << player->GetUID();
    return nullptr;
  }
  const char* who = fold ? ", room:" : "";
  if (room_state_ != emRoomState_Playing || game_state_ != Playing) {
    if (fold) {
      REFUSAL_LOG(player) << who << GetID() << ", mid:" << player->GetUID()
                          << " room_state_ != RoomInterface::emRoomState_Playing || game_state_ "
                             "!= RoomInterface::Playing";
    } else {
      REFUSAL_LOG(player) << "room_state_ != RoomInterface::emRoomState_Playing || game_state_ != "
                             "RoomInterface::Playing";
    }
    return nullptr;
  }
  // No betting action is accepted while an insurance round is running; EndOfAction can leave the
  // turn suspended in that state.
  if (insurance_round_ != emInsuranceRound_None) {
    if (fold) {
      REFUSAL_LOG(player) << who << GetID() << ", mid:" << player->GetUID()
                          << ", insurance_round_ != GameRoom::emInsuranceRound_None";
    } else {
      REFUSAL_LOG(player) << "insurance_round_ != GameRoom::emInsuranceRound_None";
    }
    return nullptr;
  }
  return seat;
}

// Counts turns played automatically without a choice made beforehand. An automatic action that
// carries out a pre-selected operation resets the count just as a manual one does, so this must
// run before pre_opration is cleared.
void DeZhouRoom::UpdateOfflineCount(PlayerInterface* player, const DataOfDeZhou& dz, bool bAuto) {
  if (bAuto && dz.pre_opration == holdem::kPreNone) {
    player->add_offline_count(1);
  } else {
    player->set_offline_count(0);
  }
}

// Moves chips from the stack to the hand and keeps the totals in step. With a stack of 100 and an
// amount of 30, round_bet and chips_pool grow by 30 and the stack drops to 70. The caller must not
// pass more than the stack.
void DeZhouRoom::PutIn(Seat* seat, decimal_double amount) {
  DataOfDeZhou& dz = seat->poker_data_->m_data_dz;
  // Zero is stored too: a check leaves a 0 as the last entry, which OnCall later reads to tell
  // whether the next seat has checked.
  dz.factor_list_.push_back(amount);
  dz.bet = dz.GetTotalFactor();
  dz.round_bet += amount;
  chips_pool += amount;
  seat->data_->final_score_ -= amount;
  if (amount > 0) dz.enter_bet = true;
  DCHECK(seat->data_->final_score_ >= 0);
}

// Every refusal comes before the first state change, so a rejected raise leaves chips, flags and
// the turn as they were.
void DeZhouRoom::OnRaise(PlayerInterface* player, proto_dezhou::CProtoReqDoubleDZ* req) {
  Seat* seat = ActingSeat(player, false);
  if (seat == nullptr) return;
  DataOfDeZhou& dz = seat->poker_data_->m_data_dz;
  if (dz.m_iGiveUp > 0) {
    REFUSAL_LOG(player) << " CurrentSeat:" << seat->no_ << " m_iGiveUp: " << dz.m_iGiveUp;
    return;
  }
  if (!TurnOffered(seat->no_)) {
    REFUSAL_LOG(player) << "OnRaise errorSeatOp:" << seat->no_ << ", CurrentSeat:" << activeplayer_;
    return;
  }
  // A seat with a pre-selected operation cannot raise by hand. There is no automatic raise, so
  // unlike OnCall this has no bAuto exception.
  if (dz.pre_opration > holdem::kPreNone) {
    REFUSAL_LOG(player) << "OnRaise errorSeatOp:" << seat->no_ << ", CurrentSeat:" << activeplayer_
                        << ", pre_opration:" << dz.pre_opration;
    return;
  }
  const decimal_double stack = seat->data_->final_score_;
  const std::optional<decimal_double> amount =
      holdem::ParseBetAmount(req->m_ifactor(), gold_type_ == emGt_Gold);
  // Staking the exact stack is all-in and skips the size rule, so a short stack can still commit
  // everything. With a stack of 35, an amount of 35 passes here while 34 must satisfy
  // IsRightFactor.
  const bool allin = amount && *amount == stack;
  if (!amount || (!allin && !holdem::IsRightFactor(*amount, stack, FindCurMaxScore() != 0,
                                                   Seats().ToCall(seat->no_)))) {
    REFUSAL_LOG(player) << "OnRaise seat:=" << seat->no_ << ", factor:=" << req->m_ifactor();
    // Only a bad amount is reported back to the client; the earlier refusals are just logged.
    ServerCore::Get().SendErrorToClient(static_cast<int>(player->GetUID()),
                                        proto::ERROR_DOUBLE_FAIL, "");
    return;
  }
  current_op = 0;  // the turn is played
  player->set_offline_count(0);
  dz.last_op = allin ? Allin : Raise;
  if (allin) new_allin = true;
  const bool preflop = betting_round_ == Begin || betting_round_ == Preflop;
  ++dz.raise_count;
  if (preflop) dz.pre_raise = true;
  bGuo = false;
  if (preflop && *amount > 0) ++preflop_raise_count;
  // From here final_score_ is what remains after the bet and round_bet includes it, which is what
  // the notice below sends.
  PutIn(seat, *amount);

  proto_dezhou::CProtoNotifyDoubleDZ notice;
  notice.set_m_ifactor(amount->str(1));
  notice.set_m_iseatno(seat->no_);
  notice.set_m_cur_factor(seat->data_->final_score_.str(1));
  notice.set_m_bet(dz.round_bet.str(1));
  notice.set_m_allin(allin);
  BroadMessage(proto_dezhou::NotifyDoubleDZ, &notice, nullptr);
  LogAction(Step::emDoubleStoC, seat->no_, *amount);
  // Must read new_round before it is cleared below: the first chips of a round go into the text
  // history as a bet, later ones as a raise. The replay entry above makes no such distinction.
  LogTextAction(new_round && *amount > 0 ? Step::emBet : Step::emDoubleStoC, seat->no_, *amount,
                seat->data_->final_score_);
  new_round = false;
  cur_round_bet_player.insert(seat->no_);
  // Holds the chips added by this action, not the seat's total for the round: a seat with 10 in
  // that adds 30 has round_bet 40 but sets 30 here.
  cur_bet_amount = *amount;
  if (preflop && *amount > 0) preflop_raise = true;
  EndOfAction(seat->no_);
}

// Check and call share this path; an amount of 0 is the check.
void DeZhouRoom::OnCall(PlayerInterface* player, bool bAuto) {
  Seat* seat = ActingSeat(player, false);
  if (seat == nullptr) return;
  DataOfDeZhou& dz = seat->poker_data_->m_data_dz;
  if (dz.m_iGiveUp > 0) {
    REFUSAL_LOG(player) << "OnCall Seat:" << seat->no_ << " GiveUp:" << dz.m_iGiveUp;
    return;
  }
  if (!TurnOffered(seat->no_)) {
    REFUSAL_LOG(player) << "OnCall errorSeatOp:" << seat->no_ << ", CurrentSeat:" << activeplayer_;
    return;
  }
  // A pre-selected operation blocks only manual requests; the automatic call that carries it out
  // passes with bAuto set.
  if (dz.pre_opration > holdem::kPreNone && !bAuto) {
    REFUSAL_LOG(player) << "OnCall errorSeatOp:" << seat->no_
                        << ", pre_opration:" << dz.pre_opration << ", bAuto:" << bAuto;
    return;
  }
  current_op = 0;  // the turn is played
  CancelTimer(RoomTimerContext::DZ_AUTO_FLOW, nullptr);
  UpdateOfflineCount(player, dz, bAuto);
  HoldemSeats seats = Seats();
  const decimal_double stack = seat->data_->final_score_;
  decimal_double amount = 0;
  // With no leader there is nothing to match, so the amount stays 0 and the action is a check.
  if (seats.Leader() != Table::INVALID_SEAT) {
    amount = holdem::CappedCall(seats.ToCall(seat->no_), stack);
  }

  // A check that hands the turn to a seat that has not checked yet leaves the street open.
  const int next = seats.NextReal(seat->no_, GetSeatPlayerCount());
  Seat* next_seat = GetSeat(next);
  // If the next seat is invalid or has no entries yet, bGuo keeps its previous value.
  if (NewIsValidSeat(next_seat) && !next_seat->poker_data_->m_data_dz.factor_list_.empty()) {
    const bool next_checked = next_seat->poker_data_->m_data_dz.factor_list_.back() == 0;
    // True only for a check facing a seat whose last entry is not 0. For example, amount 0 with a
    // last entry of 20 gives true, while a last entry of 0, or any positive amount, gives false.
    bGuo = !(amount > 0 || next_checked);
  }

  PutIn(seat, amount);
  // Tested after PutIn, so it looks at the remaining stack: a call that uses the last chip is
  // recorded as all-in.
  if (seat->data_->final_score_ == 0) {
    dz.last_op = Allin;
    new_allin = false;
  } else {
    dz.last_op = Call;
  }
  ++dz.call_count;

  proto_dezhou::CProtoNotifyFlowDZ notice;
  notice.set_m_iseatno(seat->no_);
  notice.set_m_ifactor(amount.str(1));
  notice.set_m_cur_factor(seat->data_->final_score_.str(1));
  notice.set_m_bet(dz.round_bet.str(1));
  notice.set_m_allin(dz.last_op == Allin);
  BroadMessage(proto_dezhou::NotifyFlowDZ, &notice, nullptr);
  LogAction(Step::emFlowStoC, seat->no_, amount);

  // Has to follow the next-seat test above, because it overrides the bGuo value worked out there.
  if (seat->no_ == bb_ && betting_round_ == Preflop && amount == 0 && !HasNotOpPlayer()) {
    // The big blind used its option: the pre-flop round can close.
    bGuo = false;
    preflop_raise = true;
  }
  LogTextAction(new_round && amount > 0 ? Step::emBet : Step::emFlowStoC, seat->no_, amount,
                seat->data_->final_score_);
  new_round = false;
  // A check leaves the current bet amount and the set of bettors untouched.
  if (amount > 0) {
    cur_round_bet_player.insert(seat->no_);
    cur_bet_amount = amount;
  }
  EndOfAction(seat->no_);
}

// iActive is stored as the seat's fold mark and sent to the table. It must be positive, since the
// guards here and in the other actions recognise a folded seat by m_iGiveUp > 0.
void DeZhouRoom::OnFold(PlayerInterface* player, int iActive, bool bAuto) {
  Seat* seat = ActingSeat(player, true);
  if (seat == nullptr) return;
  DataOfDeZhou& dz = seat->poker_data_->m_data_dz;
  if (!TurnOffered(seat->no_)) {
    REFUSAL_LOG(player) << ", room:" << GetID() << ", mid:" << player->GetUID()
                        << ", errorSeatOp:" << seat->no_ << ", CurrentSeat:" << activeplayer_;
    return;
  }
  if (dz.m_iGiveUp > 0) {
    REFUSAL_LOG(player) << ", room:" << GetID() << ", mid:" << player->GetUID()
                        << ",m_iGiveUp:=" << dz.m_iGiveUp;
    return;
  }
  current_op = 0;  // the turn is played
  CancelTimer(RoomTimerContext::DZ_AUTO_GIVEUP, nullptr);
  UpdateOfflineCount(player, dz, bAuto);
  dz.last_op = Fold;

  // A fold hands the turn on without closing the street when the seat folds on its first turn
  // before the seat the street started from, with two or more others still able to act.
  HoldemSeats seats = Seats();
  const int max_skips = roombasecfg_.maxplayer;
  const int next = seats.NextReal(seat->no_, max_skips);
  // Worked out before the seat is marked as folded, so the count still includes it and 1 is taken
  // off. A count of 4 leaves 3 others and can keep the street open; a count of 2 leaves 1 and
  // cannot.
  bGuo = next != Table::INVALID_SEAT && next != seats.NextReal(dealer_, max_skips) &&
         dz.op_count == 1 && seats.NotAllinCount() - 1 > 1;

  dz.m_iGiveUp = iActive;
  proto_dezhou::CProtoNotifyGiveUpDZ notice;
  notice.set_m_iseatno(seat->no_);
  notice.set_m_iactive(iActive);
  BroadMessage(proto_dezhou::NotifyGiveUpDZ, &notice, nullptr);

  // The amount -1 marks an action without chips, distinct from the 0 of a check.
  LogAction(Step::emGiveUpStoC, seat->no_, -1);
  LogTextAction(Step::emGiveUpStoC, seat->no_, -1, seat->data_->final_score_);
  dz.pre_opration = holdem::kPreNone;
  // Only the round figure is cleared. The entries in factor_list_ and the chips already in the
  // pool stay, so RecordFold can still total the loss.
  dz.round_bet = 0;
  RecordFold(seat);

  --liveplayers_;
  // The last live seat wins without further betting. This branch returns without EndOfAction, so
  // no next player is chosen, and the hand resumes from the show-delay timer.
  if (liveplayers_ == 1) {
    const int winner = seats.NextLive(seat->no_);
    m_iWinner.push_back({winner});
    OfferRemainingBoard();
    Seat* winner_seat = GetSeat(winner);
    if (IsValidSeat(winner_seat)) {
      proto_dezhou::CProtoNotifyShowHandCard show;
      winner_seat->data_->player_->SendProto(proto_dezhou::NotifyShowHandCard, &show);
    }
    NewTimer(kFoldShowDelayMs, RoomTimerContext::DZ_SHOW_DELAY, nullptr);
    return;
  }
  EndOfAction(seat->no_);
}

// Snapshots the folding seat's cards, result and insurance score at the moment of folding. It adds
// to running totals, so it must run once per fold, and it relies on ActingSeat having confirmed
// the seat's player.
void DeZhouRoom::RecordFold(Seat* seat) {
  PlayerInterface* player = seat->data_->player_;
  const MaJiangSeatData& data = *seat->data_;
  const DataOfDeZhou& dz = seat->poker_data_->m_data_dz;
  const decimal_double total = dz.GetTotalFactor();
  const int mid = static_cast<int>(player->GetUID());

  SeatDZ& record = fold_seat[mid];
  record.m_data = seat->poker_data_->m_card;
  record.no_ = seat->no_;
  record.uid = mid;
  record.nickname = player->GetLoginData().nickname();
  // The loss is everything the seat put in during the hand, as a negative: 40 in gives -40.
  record.fold_win_score = -total;
  record.final_score_ = data.final_score_;
  record.baoxian_score = data.scores_;
  record.player_one = player->get_player_record_one();
  record.seat_mark = seat->seat_mark_;
  one_game_loser_lost_[mid] = {-total, data.final_score_};

  player->set_final_score(data.final_score_);
  const PlayerInterface::PlayerCarryInfo* carry = player->getCarrInfo(GetID());
  if (carry != nullptr) {
    // With a carry record the win is recomputed from what was brought in: 200 carried plus 100
    // replenished less an add_score_ of 50 is 250, so a final stack of 180 gives -70. Without one,
    // this hand's loss is added to the running win score.
    const decimal_double brought = carry->carry_bet + carry->replenishment - data.add_score_;
    player->set_bubi(brought);
    player->set_win_score(data.final_score_ - brought);
  } else {
    player->add_win_score(-total);
  }
  player->add_insure_score(data.scores_);
  const int club = player->get_from_club_id();
  club_insure[club] += data.scores_;
  club_mid[club].insert(mid);
  UpdatePlayerGameStat(player, true);
}

void DeZhouRoom::OfferRemainingBoard() {
  const std::optional<decimal_double> cost =
      holdem::RemainBoardCost(static_cast<int>(Center_Cards_.size()), sb_score, bb_score);
  // No cost means no offer for this board, and end_time stays unchanged.
  if (!cost) return;
  end_time = static_cast<int32_t>(Now());
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    // The offer goes to every valid seat, folded ones included.
    if (!NewIsValidSeat(*it)) continue;
    proto_dezhou::CProtoNotifyCanShowRemainCard offer;
    offer.set_seatno(it->no_);
    offer.set_cost(cost->str(1));
    it->data_->player_->SendProto(proto_dezhou::NotifyCanShowRemainCard, &offer);
  }
}

// Last step of each action that does not end the hand, called once the seat's chips and flags are
// final because it moves the turn on.
void DeZhouRoom::EndOfAction(int seat) {
  // Bets level with at most one player able to bet after the flop: insurance may come first.
  if (InsuranceDue()) {
    if (!is_collect) SendChipPool(true);
    // A true result means insurance has taken over, so the turn must not advance; otherwise play
    // continues below.
    if (InsuranceRound(1)) return;
  }
  // The betting round is settled before the next player is picked.
  SetBettingRound(seat, false);
  GoToNextPlayer();
}
