// All-in insurance, the money: a leader's purchase or refusal, the settlement of the bought
// pots against the card that comes (an out is paid at once, the insurer paying first; a miss
// leaves the premium as the buyer's debt), and the collection of those debts when the hand is
// settled. The insurer of a settlement is the creator's club fund when it covers the round's
// gross insured amount and his debit for its outs is made, the system otherwise.

#include <algorithm>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"
#include "dezhou/InsuranceMath.h"
#include "src/money/AccountStore.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "src/Player.h"
#include "src/RefusalLine.h"

using Step = proto_dezhou::CProtoStepsInfoDZ;

namespace {

constexpr int kMaxOuts = 14;
constexpr int kInsuranceReason = 19;

std::string SeatList(const std::set<int>& seats) {
  std::ostringstream out;
  for (int seat : seats) out << seat << "|";
  return out.str();
}

}  // namespace

// ---- the leaders' answers ----

void DeZhouRoom::OnReqBuyInsurance(PlayerInterface* player,
                                   proto_dezhou::CProtoReqBuyInsurance* req) {
  if (room_state_ != emRoomState_Playing || game_state_ != Playing) {
    REFUSAL_LOG(player) << ", roomid:" << GetID() << " room_state_:" << room_state_
                        << " game_state_:" << game_state_;
    return;
  }
  const int seatno = player->GetSeat();
  if (NotAllinCount() > 1 || seatno < 1 || !room_options_->m_insurance() ||
      (betting_round_ != Flop && betting_round_ != Turn)) {
    REFUSAL_LOG(player) << ", roomid:" << GetID() << " NotAllinCount():" << NotAllinCount()
                        << " seatid:" << seatno << " betting_round_:" << betting_round_;
    return;
  }
  // Answers are taken while the offers are open: one sent while the hands are still shown
  // would end the wait for the offers, and a second leader would never see his.
  if (insurance_round_ != emInsuranceRound_Buying) {
    REFUSAL_LOG(player) << ", roomid:" << GetID() << " seatid:" << seatno
                        << " insurance_round_:" << insurance_round_;
    return;
  }
  if (pot_pay_seatnos_.count(seatno) != 0) {
    REFUSAL_LOG(player) << ", roomid:" << GetID() << " player already op!!!!!";
    return;
  }
  if (pot_max_seatnos_.count(seatno) == 0) {
    REFUSAL_LOG(player) << ", roomid:" << GetID()
                        << " player not exist buy insurance seaton:" << seatno;
    return;
  }
  Seat* seat = GetSeat(seatno);
  if (!NewIsValidSeat(seat) || seat->data_->player_ != player) {
    REFUSAL_LOG(player) << ", roomid:" << GetID() << " player_seat == NULL";
    return;
  }
  decimal_double gross = 0;
  if (req->type() != 0) {
    std::map<int, decimal_double> bought;
    if (!CheckPurchase(player, seatno, *req, &bought)) return;
    gross = CommitPurchase(seat, bought);
  } else {
    proto_dezhou::CProtoRspBuyInsurance rsp;
    rsp.set_err(0);
    rsp.set_seatno(seatno);
    CancelTimer(RoomTimerContext::BUY_INSURE, seat);
    player->SendProto(proto_dezhou::RspBuyInsurance, &rsp);
  }
  pot_pay_seatnos_.insert(seatno);
  total_insure += gross;
  if (pot_pay_seatnos_ == pot_max_seatnos_) {
    pot_pay_seatnos_.clear();
    pot_max_seatnos_.clear();
    insure_info_.clear();
    SetBettingRound(seatno, true);
  } else if (pot_pay_seatnos_.size() == pot_max_seatnos_.size()) {
    FLOG(ERROR) << " roomid:" << GetID() << " pot_max_seatnos_:" << SeatList(pot_max_seatnos_)
                << " :" << pot_max_seatnos_.size()
                << " pot_pay_seatnos_:" << SeatList(pot_pay_seatnos_) << " :"
                << pot_pay_seatnos_.size();
  }
}

bool DeZhouRoom::CheckPurchase(PlayerInterface* player, int seatno,
                               const proto_dezhou::CProtoReqBuyInsurance& req,
                               std::map<int, decimal_double>* bought) {
  const decimal_double budget = req.has_total_amount() ? req.total_amount() : 0;
  decimal_double spent = 0;
  for (const auto& item : req.item()) {
    if (item.buy_amount() <= 0) {
      REFUSAL_LOG(player) << "insure is error! insure:" << item.buy_amount()
                          << " index:" << item.pot_index();
      continue;
    }
    auto pot = std::find_if(pots_.begin(), pots_.end(), [&](const Pot_type& p) {
      return p.index_ == item.pot_index() + 1;
    });
    if (pot == pots_.end()) continue;
    if (!(pot->amount_ > 0)) {
      REFUSAL_LOG(player) << "insure is error! index_:" << pot->index_
                          << " amount_:" << pot->amount_;
      continue;
    }
    // One item that does not fit refuses the whole request.
    if (pot->vseats_.size() < 2 || pot->vseats_.size() > 3) {
      REFUSAL_LOG(player) << "insure is error! pot_index:" << item.pot_index()
                          << " vseats_.size():" << pot->vseats_.size();
      return false;
    }
    const int outs = static_cast<int>(pot->bupoker_.size());
    decimal_double amount = item.buy_amount();
    if (amount > pot->max_buy_insure || outs < 1 || outs > kMaxOuts) {
      REFUSAL_LOG(player) << "insure is error! insure:" << amount
                          << " pot_max_buy_insure:" << pot->max_buy_insure
                          << " bupoker_count:" << outs;
      return false;
    }
    if (pot->max_no_ != seatno) {
      REFUSAL_LOG(player) << "insure is error ! max_no_ " << pot->max_no_
                          << " player seatid:" << seatno;
      return false;
    }
    if (spent + amount > budget) amount = budget - spent > 0 ? budget - spent : decimal_double(0);
    spent += amount;
    (*bought)[item.pot_index()] = amount;
  }
  return true;
}

decimal_double DeZhouRoom::CommitPurchase(Seat* seat, const std::map<int, decimal_double>& bought) {
  PlayerInterface* player = seat->data_->player_;
  const bool flop = Center_Cards_.size() == 3;
  proto_dezhou::CProtoRspBuyInsurance rsp;
  decimal_double total = 0;
  decimal_double gross = 0;
  for (const auto& [pot_index, amount] : bought) {
    const int number = pot_index + 1;  // pots count from 1 (a lambda cannot capture a binding)
    auto pot = std::find_if(pots_.begin(), pots_.end(),
                            [number](const Pot_type& p) { return p.index_ == number; });
    auto* item = rsp.add_item();
    item->set_buy_amount(amount.str(1));
    item->set_pot_index(pot_index);
    item->set_buy_count(flop ? 1 : 2);
    pot->insure_ = amount;
    pot->insure_no_ = seat->no_;
    pot->is_insure_cal = false;
    pot->is_insure_pay = true;
    total += amount;
    gross += amount * decimal_double(insurance::OddsTenths(pot->insure_rate_) / 10.0);
  }
  CancelTimer(RoomTimerContext::BUY_INSURE, seat);
  rsp.set_is_beibao(false);
  rsp.set_buy_amount(total.str(1));
  rsp.set_err(0);
  rsp.set_seatno(seat->no_);
  BroadMessage(proto_dezhou::RspBuyInsurance, &rsp, nullptr);
  player->add_inusre_buy(total);
  player->get_player_record_one().buy_insure[flop ? 0 : 1] = total;
  if (total > 0) LogTextAction(Step::em_Insure_Buy, seat->no_, -1, 0, nullptr, nullptr, nullptr, &rsp);
  LogAction(Step::em_Insure_Buy, seat->no_, -1, nullptr, nullptr, nullptr, nullptr, &rsp);
  return gross;
}

// ---- the card comes ----

void DeZhouRoom::InsurancePayment(bool insure) {
  if (!room_options_->m_insurance() || NotAllinCount() > 1 || !CheckAllChipEq() ||
      insurance_round_ == emInsuranceRound_None) {
    FLOG(ERROR) << "m_insurance:" << room_options_->m_insurance()
                << ",NotAllinCount:" << NotAllinCount()
                << ",insurance_round_:" << insurance_round_;
    return;
  }
  const int creator = static_cast<int>(creater_mid_);
  Seat* creator_seat = nullptr;
  if (PlayerInterface* seated = GetPlayer(creater_mid_)) creator_seat = GetSeat(seated->GetSeat());
  const fund_type creator_fund = creator != 0 ? Player::get_create_fund(creator, GetClubID()) : 0;
  insurance_round_ = emInsuranceRound_Wait;
  if (insure) SettleInsuredPots(creator_seat, creator_fund);
  if (NotAllinCount() <= 1 && room_options_->m_insurance() && betting_round_ > Preflop) {
    if (betting_round_ == River) {
      ShowGame();
      NewTimer(kSettleDelayMs, RoomTimerContext::DZ_CAL_DELAY, nullptr);
    } else if (betting_round_ == Turn) {
      NewTimer(kInsureNotifyDelayMs, RoomTimerContext::INSURE_NOTIFY_DEALY, nullptr);
    }
  }
  pot_pay_seatnos_.clear();
}

void DeZhouRoom::SettleInsuredPots(Seat* creator_seat, fund_type creator_fund) {
  const CardPtr card = Center_Cards_.back();
  const int settlement = Center_Cards_.size() == 4 ? 1 : 2;
  bool system = creator_fund < total_insure || creater_mid_ == 0;
  // Whether the buyer is paid or owes is the card's to say: an out whose payout rounds down to
  // nothing in whole units is still an out, paid nothing and owing nothing.
  struct Result {
    Pot_type* pot;
    Seat* buyer;
    bool hit;
    decimal_double payout;  // 0 on a miss
  };
  std::vector<Result> results;
  decimal_double payouts = 0;
  for (Pot_type& pot : pots_) {
    if (!pot.is_insure_pay || pot.is_insure_cal || !(pot.insure_ > 0)) continue;
    if (creator_seat != nullptr && pot.insure_no_ == creator_seat->no_) continue;
    Seat* buyer = GetSeat(pot.insure_no_);
    pot.is_insure_cal = true;
    pot.is_insure_pay = false;
    if (!IsValidSeat(buyer)) {
      FLOG(ERROR) << "the buyer's seat is empty, nothing paid or owed, roomid:" << GetID()
                  << ",pot:" << pot.index_ << ",seat:" << pot.insure_no_;
      continue;
    }
    const bool hit = std::any_of(pot.bupoker_.begin(), pot.bupoker_.end(),
                                 [&](const CardPtr& out) { return out->getName() == card->getName(); });
    const decimal_double payout =
        hit ? insurance::Payout(pot.insure_, insurance::OddsTenths(pot.insure_rate_), !IsFundRoom())
            : decimal_double(0);
    payouts += payout;
    results.push_back({&pot, buyer, hit, payout});
  }
  // The insurer pays before anybody is paid: a creator's fund that cannot be debited leaves the
  // payouts to the system.
  if (!system && payouts > 0) {
    std::map<int, decimal_double> paid;
    for (const Result& r : results) {
      if (r.hit) paid[static_cast<int>(r.buyer->data_->player_->GetUID())] += r.payout;
    }
    if (!CreatorPaysInsurance(paid, payouts, creator_fund)) {
      FLOG(ERROR) << "the creator's fund could not pay the insurance, the system pays, roomid:"
                  << GetID() << ",payouts:" << payouts;
      system = true;
    }
  }
  proto_dezhou::CProtoNotifyInsurancePayment notice;
  for (const Result& r : results) {
    MaJiangSeatData* data = r.buyer->data_.get();
    PlayerInterface* player = data->player_;
    if (r.hit) {
      (system ? xitong_ins : ins) -= r.payout;
      (system ? xitong_pay : baoxian_pot) -= r.payout;
      data->final_score_ += r.payout;
      data->scores_ += r.payout;
      player->add_inusre_pay(r.payout);
      PlayerInterface::player_record_one& record = player->get_player_record_one();
      record.inusre[settlement - 1] = r.payout;
      player->add_inusre_win(record.inusre[settlement - 1] - record.buy_insure[settlement - 1]);
      data->pay_insure_info[settlement][r.pot->index_ - 1] = r.payout;
      if (r.payout > 0) LogInsuranceMoney(player, r.payout, data->final_score_);
    } else {
      insurance_debts_.push_back({r.buyer->no_, static_cast<int>(player->GetUID()),
                                  r.pot->insure_, system});
    }
    const decimal_double shown = r.hit ? r.payout : -r.pot->insure_;
    auto* item = notice.add_item();
    item->set_cur_factor(data->final_score_.str(1));
    item->set_pot_index(r.pot->index_);
    item->set_insure(shown.str(1));
    item->set_seatno(r.buyer->no_);
    item->set_cur_pot(r.pot->not_insure_amount_.str(1));
    LogAction(Step::em_Insure_Pay, r.buyer->no_, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
              r.hit ? r.payout : r.pot->insure_);
  }
  BroadMessage(proto_dezhou::NotifyInsurancePayment, &notice, nullptr);
}

bool DeZhouRoom::CreatorPaysInsurance(const std::map<int, decimal_double>& paid,
                                      decimal_double total, fund_type creator_fund) {
  FundChange debit = FundChange::Of(static_cast<int>(creater_mid_), -total, GetClubID(),
                                    creator_fund, 0, GetCommPlayType()->m_gameid(), game_count_,
                                    kInsuranceReason, std::to_string(GetID()), "0", "0");
  debit.id = MoneyChanges::NewId();
  // The payouts reach the buyers' stacks, which their records claim only from the hand's end:
  // until then each record names the debit, so that a stop at any point refunds the payout to
  // the buyer exactly when the creator paid it. A debit whose answer stays lost counts as made:
  // the stacks take the payouts either way (the hand plays on with them, whoever pays), the
  // records claim them exactly when it was, and when it turns out not made the system paid
  // them and is booked so. No record of the creator names it, which would give him back what
  // the buyers' records pay.
  const MoneyOutcome outcome =
      FundRecords::PayIn(GetClubID(), gold_type_, TableSerial(), paid, debit.id, [&debit] {
        fund_type after = 0;
        return AccountStore::Get().ChangeClubFund(debit, &after);
      });
  if (outcome == MoneyOutcome::kUnknown) SystemPaysIfNotMade(debit.id, total);
  return outcome != MoneyOutcome::kRefused;
}

void DeZhouRoom::SystemPaysIfNotMade(const std::string& debit, decimal_double payouts) {
  const int room_id = GetID();
  const int hand = game_count_;
  std::weak_ptr<char> alive = SessionHandle();
  MoneyChanges::Also(debit, [this, alive, room_id, hand, debit, payouts](MoneyOutcome found) {
    if (found == MoneyOutcome::kApplied) return;
    const bool ended = alive.expired();
    FLOG(ERROR) << "the creator's insurance debit was found not made, the system paid the outs"
                << (ended ? ", booked nowhere: the room's session ended" : "")
                << ", roomid:" << room_id << ",hand:" << hand << ",payouts:" << payouts
                << ",id:" << debit;
    if (ended) return;
    baoxian_pot += payouts;
    xitong_pay -= payouts;
    // The hand's own balances, while they are still this hand's.
    if (game_count_ == hand) {
      ins += payouts;
      xitong_ins -= payouts;
    }
    // A running hand writes the summary rows at its end; between hands they are written again
    // now, as the last ones may be the room's last.
    if (game_state_ != Playing && game_state_ != Freezing) {
      LogPlayerRoom();
      LogRoomBrief();
    }
  });
}

void DeZhouRoom::LogInsuranceMoney(PlayerInterface* player, decimal_double change,
                                   decimal_double stack) {
  std::string room = std::to_string(GetID());
  std::string club = std::to_string(GetClubID());
  if (IsFundRoom()) {
    player->insert_gold_log(change, GetClubID(), stack, GetCommPlayType()->m_gameid(),
                            game_count_, kInsuranceReason, room, club);
  } else {
    player->insert_card_log(static_cast<int>(change.GetValue()), GetClubID(),
                            static_cast<int>(stack.GetValue()), game_count_, kInsuranceReason,
                            room, club);
  }
}

// ---- the debts, at the hand's settlement ----

DeZhouRoom::InsuranceCollected DeZhouRoom::CollectInsuranceDebts() {
  InsuranceCollected total;
  for (const InsuranceDebt& debt : insurance_debts_) {
    Seat* seat = GetSeat(debt.seat);
    if (!IsValidSeat(seat) || static_cast<int>(seat->data_->player_->GetUID()) != debt.mid) {
      FLOG(ERROR) << "the buyer left the seat, the premium is not collected, roomid:" << GetID()
                  << ",mid:" << debt.mid << ",premium:" << debt.premium;
      continue;
    }
    MaJiangSeatData* data = seat->data_.get();
    decimal_double owed = debt.premium;
    const decimal_double from_win = std::min(owed, data->win_chips_);
    data->win_chips_ -= from_win;
    owed -= from_win;
    const decimal_double from_stack = std::min(owed, data->final_score_);
    data->final_score_ -= from_stack;
    total.from_wins += from_win;
    total.from_stacks += from_stack;
    const decimal_double collected = from_win + from_stack;
    if (!(collected > 0)) continue;
    // The creator's premium is credited once the hand's records no longer claim it as chips.
    const bool system = debt.system;
    if (!system) OweCreator(collected, kInsuranceReason);
    (system ? xitong_ins : ins) += collected;
    (system ? xitong_pay : baoxian_pot) += collected;
    LogInsuranceMoney(data->player_, -collected, data->final_score_);
  }
  insurance_debts_.clear();
  return total;
}
