// All-in insurance: when the flop or turn betting leaves at most one player able to bet, the
// leader of every pot of two or three contenders may insure it against his outs. The offer, the
// leaders' answers, and the settlement of the bought pots against the next card.
//
// A bought premium is the buyer's debt on the hand, not a cut of the pot: when the card misses,
// the debt is recorded and collected when the hand is settled, before the service fee (from the
// buyer's winnings first, then his chips behind, never from another player). A hit is paid at
// once, the insurer paying first.

#include <algorithm>

#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"
#include "dezhou/InsuranceMath.h"
#include "src/Player.h"

using Step = proto_dezhou::CProtoStepsInfoDZ;

namespace {

// The odds table is consulted only for 1 to 14 outs; OfferInsurance passes over a pot outside that
// range.
constexpr int kMaxOuts = 14;
constexpr int kInsuranceReason = 19;
constexpr long kBuyWindowMs = 20000;
// The same window as kBuyWindowMs, in seconds for the notice and the deadline. Change both
// together, or the countdown players see will differ from the timer that refuses for them.
constexpr int kBuyWindowSeconds = 20;

bool Insurable(const DeZhouRoom::Pot_type& pot) {
  return pot.vseats_.size() >= 2 && pot.vseats_.size() <= 3 && pot.amount_ > 0;
}

}  // namespace

// ---- the offer ----

bool DeZhouRoom::InsuranceRound(int dealy_t) {
  // Returning false means no offer is open and the caller must carry the hand on itself, as
  // OnInsureNotifyDelay does. True means the timers and the leaders' answers now drive it.
  if (creater_mid_ != 0 && round_mids.count(static_cast<int>(creater_mid_)) != 0) return false;
  if (betting_round_ > Turn || betting_round_ <= Preflop || NotAllinCount() > 1 ||
      !room_options_->m_insurance()) {
    return false;
  }
  gl.erase(std::remove_if(gl.begin(), gl.end(),
                          [this](const HsBasePtr& hand) {
                            return !HoldemSeats::Live(GetSeat(hand->getId()));
                          }),
           gl.end());
  MarkPotLeaders();
  // A set, so a seat leading several pots gets one offer that lists them all.
  std::set<int> leaders;
  for (const Pot_type& pot : pots_) {
    if (Insurable(pot) && pot.max_no_ != 0) leaders.insert(pot.max_no_);
  }
  if (leaders.empty()) return false;
  // Whatever an earlier round left is dropped before the new offers are gathered. OfferInsurance
  // adds a seat only if one of its pots can be insured, so insure_info_ may still be empty
  // afterwards and the hand goes on uninsured.
  pot_max_seatnos_.clear();
  seatno_pots_insert.clear();
  insure_info_.clear();
  total_insure = 0;
  for (int seat : leaders) OfferInsurance(seat);
  if (insure_info_.empty()) return false;

  // Stops the room's other timers so that none moves the hand on during the wait. BUY_INSURE is
  // left out here because it runs per seat, and the next loop cancels it for each one.
  for (int type = 1; type <= 64; ++type) {
    if (type == RoomTimerContext::DISMISS_TIMEOUT_TIMER_V2 ||
        type == RoomTimerContext::DZ_ONE_SECOND || type == RoomTimerContext::HANGE_UP_GAME ||
        type == RoomTimerContext::BUY_INSURE) {
      continue;
    }
    CancelTimer(static_cast<RoomTimerContext::TimerType>(type), nullptr);
  }
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    CancelTimer(RoomTimerContext::BUY_INSURE, *it);
  }
  is_collect = true;
  insurance_round_ = emInsuranceRound_Wait;
  InsureanceShow();
  // Cleared only after the offers are made: on the turn, OfferInsurance still reads insure_,
  // insure_no_ and is_insure_cal to recognise a purchase settled on the flop.
  for (Pot_type& pot : pots_) {
    pot.insure_ = 0;
    pot.insure_no_ = 0;
    pot.is_insure_cal = false;
    pot.is_insure_pay = false;
  }
  // The extra half second is added to the given seconds: 1 gives 1500 ms.
  NewTimer(dealy_t * 1000L + 500, RoomTimerContext::INSURE_SHOWCARD, nullptr);
  return true;
}

void DeZhouRoom::OfferInsurance(int seatno) {
  Seat* seat = GetSeat(seatno);
  if (!IsValidSeat(seat)) return;
  PlayerInterface* player = seat->data_->player_;
  if (!player->get_is_insure() || player->GetUID() == creater_mid_) return;
  const bool turn = betting_round_ == Turn;
  int64_t max_score = 0;
  int64_t baoben = 0;
  proto_dezhou::CProtoNotifyInsuranceInfo info;
  for (Pot_type& pot : pots_) {
    if (pot.max_no_ != seatno || !Insurable(pot)) continue;
    // Fills pot.bupoker_ with the outs, which the count below, the offer and the later hit test
    // all use.
    CalBuCardsCount(seatno, pot.index_);
    const int outs = static_cast<int>(pot.bupoker_.size());
    if (outs == 0 || outs > kMaxOuts) {
      seat->poker_data_->m_data_dz.ClearWinRate();
      continue;
    }
    const float odds = play_cfg_->odds.at(outs);
    const int odds_tenths = insurance::OddsTenths(odds);
    // A turn offer to the flop's buyer counts what he insured then.
    const bool bought_on_flop = turn && pot.max_no_ == pot.insure_no_ && pot.insure_ > 0 &&
                                pot.is_insure_cal;
    auto own = pot.player_bets_.find(seatno);
    const insurance::Caps caps = insurance::OfferCaps(
        turn, pot.amount_, own != pot.player_bets_.end() ? own->second : decimal_double(0),
        bought_on_flop ? pot.insure_ : decimal_double(0), odds_tenths);
    pot.max_buy_insure = static_cast<double>(caps.cap);
    // A pot with no room for a purchase is left out of the offer and of both totals.
    if (caps.cap == 0) continue;
    max_score += caps.cap;
    baoben += caps.break_even;
    pot.insure_rate_ = odds;
    auto* item = info.add_item();
    // Pots count from 1 here but from 0 in messages; CheckPurchase adds the 1 back.
    item->set_pot_index(pot.index_ - 1);
    item->set_bupai_count(outs);
    item->set_pot_count(pot.amount_.str(1));
    item->set_rate(insurance::RateText(odds_tenths));
    item->set_max_score(std::to_string(caps.cap));
    item->set_baoben_score(std::to_string(caps.break_even));
    item->set_min_score(0);
    for (const CardPtr& card : pot.bupoker_) item->add_outs_cards(card->getName());
    seatno_pots_insert[seatno].insert(pot.index_ - 1);
  }
  if (max_score == 0 && baoben == 0) return;
  for (const CardPtr& card : Center_Cards_) info.add_center_cards(card->getName());
  info.set_max_score(decimal_double(static_cast<double>(max_score)).str(1));
  info.set_baoben_score(decimal_double(static_cast<double>(baoben)).str(1));
  // These are the seats whose answers are awaited. The round closes when the set of seats that
  // answered equals this one, so a seat without an offer must not enter it.
  pot_max_seatnos_.insert(seatno);
  insure_info_[seatno] = info;
}

// Finds the cards that would cost the seat this pot and stores them, with the win rate, in the
// pot. The per-seat counters of live players are zeroed on each call, so they hold the result of
// the last pot examined.
void DeZhouRoom::CalBuCardsCount(int seatno, int pot_index) {
  if (GetSeat(seatno) == nullptr) return;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!HoldemSeats::Live(*it)) continue;
    it->poker_data_->m_data_dz.insure_bucard = 0;
    it->poker_data_->m_data_dz.insure_win_rate = 0;
  }
  auto pot = std::find_if(pots_.begin(), pots_.end(),
                          [pot_index](const Pot_type& p) { return p.index_ == pot_index; });
  if (pot == pots_.end() || pot->vseats_.count(seatno) == 0 || !Insurable(*pot)) return;

  // Unseen: the undealt deck and the hole cards folded players never showed.
  Cards unseen = poker_card_generator_.cards_;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it) || it->no_ == seatno ||
        it->poker_data_->m_data_dz.m_iGiveUp == 0) {
      continue;
    }
    for (const card_data_t::SubItem& item : it->poker_data_->m_card.holdcard_) {
      if (!item.show_) unseen.push_back(item.card);
    }
  }
  std::map<int, Cards> holes;
  for (int contender : pot->vseats_) {
    Seat* seat = GetSeat(contender);
    if (HoldemSeats::Live(seat)) holes[contender] = seat->poker_data_->holdpoker_;
  }
  // Only the street's own cards enter the count, three on the flop and four on the turn, and the
  // min keeps the range inside a shorter board.
  const size_t street_cards = betting_round_ == Flop ? 3 : 4;
  Cards board(Center_Cards_.begin(),
              Center_Cards_.begin() + std::min(street_cards, Center_Cards_.size()));
  const insurance::Outs outs = insurance::CountOuts(*logic_, seatno, holes, board, unseen);
  pot->bupoker_ = outs.cards;
  pot->win_rate = outs.win_rate;
  if (outs.max_win_rate_no != 0) pot->max_win_rate_no = outs.max_win_rate_no;
  for (const auto& [contender, count] : outs.counter) {
    GetPokerData(contender)->m_data_dz.insure_bucard = count;
  }
}

void DeZhouRoom::InsureanceShow() {
  proto_dezhou::CProtoNotifyEndShowCardDZ shown;
  shown.set_is_insure(true);
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!IsValidSeat(*it)) continue;
    proto_dezhou::CProtoRspShowCardDZ* view = shown.add_m_stinfo();
    PackShownCards(it->data_->player_, view);
    LogAction(Step::em_Insure_Show, it->no_, -1, nullptr, view);
  }
  BroadMessage(proto_dezhou::NotifyEndShowCardDZ, &shown, nullptr);
}

void DeZhouRoom::OnInsureShowCard() {
  // Set before the offers go out, because OnReqBuyInsurance refuses any answer that arrives
  // outside the Buying state.
  insurance_round_ = emInsuranceRound_Buying;
  proto_dezhou::CProtoNotifyBuying buying;
  for (int seat : pot_max_seatnos_) buying.add_seatno(seat);
  buying.set_time(kBuyWindowSeconds);
  insure_deadline_ = Now() + kBuyWindowSeconds;
  BroadMessage(proto_dezhou::NotifyBuying, &buying, nullptr);
  for (auto& [seatno, offer] : insure_info_) {
    Seat* seat = GetSeat(seatno);
    if (!IsValidSeat(seat)) {
      FLOG(ERROR) << " Roomid:" << GetID() << " seatid:" << seatno << "seat == nullptr";
      continue;
    }
    // Any earlier window of this seat is cancelled first, so only the new one can time out.
    CancelTimer(RoomTimerContext::BUY_INSURE, seat);
    NewTimer(kBuyWindowMs, RoomTimerContext::BUY_INSURE, seat);
    seat->data_->player_->SendProto(proto_dezhou::NotifyInsuranceInfo, &offer);
  }
}

// Silence counts as a refusal: a request of type 0 takes the same path as a player's own answer,
// so the seat is marked as answered and the last one closes the round.
void DeZhouRoom::OnBuyInsureTimeOut(Seat* seat) {
  if (!IsValidSeat(seat)) return;
  proto_dezhou::CProtoReqBuyInsurance refuse;
  refuse.set_type(0);
  OnReqBuyInsurance(seat->data_->player_, &refuse);
}

// Tries to open a new offer with a one second show; if none can be made, play continues from
// activeplayer_.
void DeZhouRoom::OnInsureNotifyDelay() {
  if (!InsuranceRound(1)) SetBettingRound(activeplayer_, true);
}
