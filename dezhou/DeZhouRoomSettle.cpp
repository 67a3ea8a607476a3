// Showdown and settlement: the live hands are compared, every pot is paid to the best hands
// among its contenders, the service fee is taken from each winner and booked, and the hand is
// handed on to its report and its end. Every chip of the pot reaches a stack or a fee.

#include <cassert>
#include <string>

#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"
#include "dezhou/Showdown.h"
#include "src/Player.h"
#include "src/PotShares.h"

namespace {

constexpr int kServiceFeeReason = 17;

}  // namespace

void DeZhouRoom::SettleOnePot(std::vector<HsBasePtr>& tcl, Pot_type& pot) {
  const std::vector<int> best = BestSeats(tcl);
  if (best.empty()) {
    RefundPot(pot);
    return;
  }
  for (const auto& [seat_no, share] : SplitPot(pot.amount_, best, dealer_, !IsFundRoom())) {
    GetSeatData(seat_no)->win_chips_ += share;
    pot.winners_[seat_no] += share;
  }
}

void DeZhouRoom::RefundPot(Pot_type& pot) {
  // Chips that nobody matched have no contender by nature; contenders without a hand are odd.
  const bool unmatched = pot.vseats_.empty() && !pot.player_bets_.empty();
  if (!unmatched) {
    FLOG(ERROR) << "no contender of pot " << pot.index_ << " has a hand, it goes back, roomid:"
                << GetID() << ",amount:" << pot.amount_;
  }
  std::map<int, decimal_double> bets = pot.player_bets_;
  if (bets.empty()) {  // a single pot of the whole hand
    for (auto it = table()->begin(); it != table()->end(); ++it) {
      if (it->poker_data_) bets[it->no_] = it->poker_data_->m_data_dz.GetTotalFactor();
    }
  }
  for (const auto& [seat_no, amount] : bets) {
    GetSeatData(seat_no)->win_chips_ += amount;
    pot.winners_[seat_no] += amount;
  }
}

void DeZhouRoom::SettleRound() {
  CancelTimer(RoomTimerContext::DZ_CAL_DELAY, nullptr);
  if (game_state_ != Playing && game_state_ != Freezing) {
    FLOG(ERROR) << "the hand is settled already, roomid:" << GetID() << ",game_state_:"
                << game_state_;
    return;
  }
  if (betting_round_ == Preflop) SendChipPool(true);
  game_state_ = Freezing;
  if (chips_pool > max_pool) max_pool = chips_pool;
  const score_value_type stacks_before = StacksOnTable();

  if (liveplayers_ == 1) {
    Seat* survivor = m_iWinner.empty() || m_iWinner[0].empty() ? nullptr
                                                                : GetSeat(m_iWinner[0][0]);
    if (survivor != nullptr) {
      survivor->data_->win_chips_ = chips_pool;
    } else {
      Pot_type whole;
      whole.amount_ = chips_pool;
      RefundPot(whole);
    }
    for (auto it = table()->begin(); it != table()->end(); ++it) {
      if (it->poker_data_) it->poker_data_->m_data_dz.bet = 0;
    }
  } else {
    if (pots_.empty() && chips_pool > score_value_type(0)) CollectBets();
    for (Pot_type& pot : pots_) {
      if (!(pot.amount_ > score_value_type(0))) continue;
      std::vector<HsBasePtr> tcl;
      for (int seat_no : pot.vseats_) {  // ascending seat numbers
        for (const HsBasePtr& hand : cl) {
          if (hand->getId() == seat_no) tcl.push_back(hand);
        }
      }
      SettleOnePot(tcl, pot);
    }
  }
  // A player who left during the hand takes back at once what the pots gave back to his seat.
  const score_value_type to_departed = ReturnToDepartedSeats();
  // The premiums of missed insurance come out of their buyers' winnings (then chips) first.
  const InsuranceCollected premiums = CollectInsuranceDebts();

  for (auto it = table()->begin(); it != table()->end(); ++it) {
    if (!NewIsValidSeat(*it) || it->poker_data_->m_data_dz.m_iGiveUp != 0) continue;
    const score_value_type net =
        it->data_->win_chips_ - it->poker_data_->m_data_dz.GetTotalFactor();
    if (net < score_value_type(0)) {
      one_game_loser_lost_[static_cast<int>(it->data_->player_->GetUID())] = {
          net, it->data_->final_score_};
    }
  }

  score_value_type paid_out = 0;
  const int cost_rate = GetCostRate();
  for (auto it = table()->begin(); it != table()->end(); ++it) {
    if (NewIsValidSeat(*it) && it->data_->win_chips_ > score_value_type(0)) {
      paid_out += it->data_->win_chips_;
      TakeServiceFee(*it, cost_rate);
    }
  }
  CheckSettlementConserves(stacks_before, paid_out, to_departed, premiums);

  LogLoserServiceFee(0);
  proto_dezhou::CProtoNotifyCalScoreDZ report;
  EndCalScore(report);
  OnGameOver(isEnd);
}

void DeZhouRoom::TakeServiceFee(Seat* seat, int cost_rate) {
  MaJiangSeatData* data = seat->data_.get();
  DataOfDeZhou& dz = seat->poker_data_->m_data_dz;
  PlayerInterface* player = data->player_;
  const bool gold_room = !IsFundRoom();
  const score_value_type fee = ServiceFee(data->win_chips_ - dz.GetTotalFactor(), cost_rate, gold_room);
  const bool creator_wins = player->GetUID() == creater_mid_;
  const int club_id = GetClubID();
  const std::string room_text = std::to_string(GetID());
  // The creator is credited once the hand's records no longer claim the fee as a stake.
  if (fee > score_value_type(0) && !creator_wins) OweCreator(fee, kServiceFeeReason);
  dz.fuwu_cost = fee;
  data->win_chips_ -= fee;
  data->final_score_ += data->win_chips_;
  player->add_fuwu_cost(fee);
  player->get_player_record_one().fuwu_cost = fee;
  if (!(fee > score_value_type(0)) || creator_wins) return;
  if (gold_room) {
    player->insert_card_log(-static_cast<int>(fee.GetValue()), club_id,
                            static_cast<int>(data->final_score_.GetValue()), game_count_,
                            kServiceFeeReason, room_text, std::to_string(club_id));
  } else {
    const fund_type losers_part = LosersPartOfFee(fee);
    one_game_loser_total_fee_ += losers_part;
    LogPlayerServiceFee(player, fee - losers_part, data->final_score_, 0);
    if (GetOfficialClubRoom()) has_cost = true;
  }
}

score_value_type DeZhouRoom::StacksOnTable() {
  score_value_type stacks = 0;
  for (auto it = table()->begin(); it != table()->end(); ++it) {
    if (it->data_) stacks += it->data_->final_score_;
  }
  return stacks;
}

void DeZhouRoom::CheckSettlementConserves(score_value_type stacks_before,
                                          score_value_type paid_out,
                                          score_value_type to_departed,
                                          const InsuranceCollected& premiums) {
  score_value_type fees = 0;
  for (auto it = table()->begin(); it != table()->end(); ++it) {
    if (it->poker_data_) fees += it->poker_data_->m_data_dz.fuwu_cost;
  }
  const bool pot_paid = paid_out + to_departed + premiums.from_wins == chips_pool;
  const bool stacks_grew =
      StacksOnTable() + fees + premiums.from_stacks == stacks_before + paid_out;
  if (pot_paid && stacks_grew) return;
  FLOG(ERROR) << "chips not conserved, roomid:" << GetID() << ",game_count_:" << game_count_
              << ",chips_pool:" << chips_pool << ",paid_out:" << paid_out
              << ",to_departed:" << to_departed
              << ",premiums:" << premiums.from_wins << "+" << premiums.from_stacks
              << ",stacks_before:" << stacks_before
              << ",stacks_after:" << StacksOnTable() << ",fees:" << fees;
  assert(false && "chips not conserved at settlement");
}
