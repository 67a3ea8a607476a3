// The end of a hand: the game-over test, the pairwise settlement with capped losses and the
// service fee, the next hand's fantasy levels and the result notices.

#include <cassert>
#include <map>
#include <string>

#include "Common/func_log.h"
#include "bigpinea/BigPineaMoney.h"
#include "bigpinea/BigPineaRoom.h"
#include "src/Player.h"
#include "src/PotShares.h"

namespace {

// Closes a hand and turns the finished hands into chips, fees and notices. Once isGameOver finds
// every live seat done, OnGameOver freezes the hand and runs settlement, payment, the next fantasy
// levels and the result messages in that order. Each step reads what the one before left in
// win_chips_, final_score_ and m_data_bp, so the steps can't be swapped freely. The timer started
// last leads on to OnPrereadyTimeout, which prepares the next hand.
constexpr int kFullHand = 13;
constexpr int kServiceFeeType = 17;  // the fee's occasion code in the money records
// The same pause as kResultShowSeconds, here for the server's timer and there for the clients;
// change both together.
constexpr long kResultShowMs = 5000;
constexpr int kResultShowSeconds = 5;
constexpr int kScoopPoints = 3;

}  // namespace

// Not a pure test: it marks each completed seat with handler_finish, which GetNextValidSeat uses
// to pass over it. With three live seats and two complete hands, both are marked and the answer is
// still false.
bool BigPineaRoom::isGameOver() {
  int finished = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it)) continue;
    DataOfBigPinea& bp = it->poker_data_->m_data_bp;
    auto hand = seat_hs.find(it->no_);
    if (!bp.handler_round_flag || !bp.handler_show_card || hand == seat_hs.end() ||
        hand->second.GetSelectCardsLen() != kFullHand) {
      continue;
    }
    bp.handler_finish = true;
    ++finished;
  }
  return finished == liveplayers_;
}

void BigPineaRoom::OnGameOver(bool /*end*/) {
  // Settling twice would pay the hand twice.
  if (game_state_ != Playing) {
    FLOG(ERROR) << "roomid:" << GetID() << " hand not running, game_state_:" << game_state_
                << " game_count_:" << game_count_;
    return;
  }
  // Set before any money moves, so that a second call is stopped by the guard above.
  game_state_ = Freezing;
  betting_round_ = BettingRound::GameEnd;
  SettleRound();
  StatData(false);
  // Money leaves the table only once its records no longer claim it as before the hand.
  PaySettledMoney();
  // Must precede GameOverPacker, which sends the level for the next hand.
  CheckFantasy();
  GameOverPacker();
  LogGame(dealer_);
  LogPlayerRoom();
  LogRoomBrief();
  NewTimer(kResultShowMs, RoomTimerContext::BP_PREREADY_TIME, nullptr);
}

// Counts add_score_ as well and takes in seats that sat out the hand, so the sums before and after
// settlement cover the same seats.
fund_type BigPineaRoom::ChipsOnTable() {
  fund_type chips = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (IsValidSeat(*it)) chips += it->data_->final_score_ + it->data_->add_score_;
  }
  return chips;
}

void BigPineaRoom::SettleRound() {
  std::map<int, bigpinea::ScoredSeat> scored;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    auto hand = seat_hs.find(it->no_);
    if (NewIsValidSeat(*it) && hand != seat_hs.end()) {
      scored[it->no_] = {&hand->second, &it->poker_data_->m_data_bp};
    }
  }
  bigpinea::ScorePairs(scored, baseScore);
  std::map<int, bigpinea::Claim> claims;
  // The claims are built before any stack changes, so each loss is measured against the chips the
  // seat held during the hand.
  for (const auto& [no, seat] : scored) claims[no] = {seat.data->bet, GetSeatData(no)->final_score_};
  const std::map<int, fund_type> amounts =
      bigpinea::SettleClaims(claims, gold_type_ == emGt_Gold);

  const fund_type before = ChipsOnTable();
  fund_type fees = 0;
  for (const auto& [no, amount] : amounts) {
    Seat* seat = table_->At(no);
    MaJiangSeatData* data = seat->data_.get();
    seat->poker_data_->m_data_bp.actual_bet = amount;
    data->win_chips_ = amount;
    // The fee comes off before the stack is credited. A win of 100 with a fee of 5 leaves
    // win_chips_ at 95, and the stack grows by 95.
    if (amount > fund_type(0)) fees += ChargeServiceFee(seat);
    data->final_score_ += data->win_chips_;
    if (data->win_chips_ < fund_type(0)) {
      // Holds the loss and the stack that remains after it, so it is written after final_score_ is
      // updated.
      one_game_loser_lost_[static_cast<int>(data->player_->GetUID())] = {data->win_chips_,
                                                                         data->final_score_};
    }
  }
  // Waits for the loop to end, because every winner's fee may add to the losers' total.
  LogLoserServiceFee(0);

  const fund_type after = ChipsOnTable();
  // The fee is the only amount that may leave: 1000 before, 995 after and 5 in fees balance. The
  // error is logged even in builds where NDEBUG removes the assert.
  if (before != after + fees) {
    FLOG(ERROR) << "chips not conserved, roomid:" << GetID() << " game_count_:" << game_count_
                << " before:" << before << " after:" << after << " fees:" << fees;
    assert(false && "a settled hand must conserve the chips");
  }
}

// Returns the amount taken from the win, also when the creator pays it himself, since SettleRound
// needs it for its chip balance.
fund_type BigPineaRoom::ChargeServiceFee(Seat* seat) {
  MaJiangSeatData* data = seat->data_.get();
  PlayerInterface* player = data->player_;
  const bool gold = gold_type_ == emGt_Gold;
  const fund_type fee = ServiceFee(data->win_chips_, GetCostRate(), gold);
  if (!(fee > fund_type(0))) return 0;
  const bool creator_wins = player->GetUID() == creater_mid_;
  const std::string room = std::to_string(GetID());
  const int club = GetClubID();
  // The creator is credited once the hand's records no longer claim the fee as chips.
  if (!creator_wins) OweCreator(fee, kServiceFeeType);
  DataOfBigPinea& bp = seat->poker_data_->m_data_bp;
  // SettleRound has stored the gross win in actual_bet; that stays gross, while win_chips_ becomes
  // the net win.
  data->win_chips_ = bp.actual_bet - fee;
  seat->poker_data_->m_data_dz.fuwu_cost = fee;
  player->add_fuwu_cost(fee);
  player->get_player_record_one().fuwu_cost = fee;
  // A creator's own fee is taken and booked nowhere.
  if (creator_wins) return fee;
  // Gold rooms book the whole fee to the winner and stop here, without a losers' part.
  if (gold) {
    player->insert_card_log(-static_cast<int>(fee.GetValue()), club,
                            static_cast<int>(data->final_score_.GetValue()), game_count_,
                            kServiceFeeType, room, std::to_string(club));
    return fee;
  }
  const fund_type losers_share = LosersPartOfFee(fee);
  one_game_loser_total_fee_ += losers_share;
  // The winner is logged with the rest of the fee: if the losers' part of 5 is 2, he gets 3. The
  // win is added to the stack here because SettleRound does so only after this call.
  LogPlayerServiceFee(player, fee - losers_share, data->final_score_ + data->win_chips_, 0);
  if (GetOfficialClubRoom()) has_cost = true;
  return fee;
}

// Recounts from zero. The level the hand was played at goes into NextFantasyLevel and is then
// overwritten by the result.
void BigPineaRoom::CheckFantasy() {
  fantasy_count = 0;
  for (auto& [no, hand] : seat_hs) {
    Seat* seat = table_->At(no);
    if (seat == nullptr || !NewIsValidSeat(seat)) continue;
    int& level = seat->poker_data_->m_data_bp.fantasy;
    level = bigpinea::NextFantasyLevel(level, hand);
    if (level > 0) ++fantasy_count;
  }
}

void BigPineaRoom::GameOverPacker() {
  proto_bigpinea::CProtoNotifyEndShowCardBP cards;
  proto_bigpinea::CProtoNotifyCalScoreBP scores;
  scores.set_m_addsecond(kResultShowSeconds);
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!NewIsValidSeat(*it)) continue;
    MaJiangSeatData* data = it->data_.get();
    PlayerInterface* player = data->player_;
    const DataOfBigPinea& bp = it->poker_data_->m_data_bp;

    proto_bigpinea::CProtoRspShowCardBP* view = cards.add_m_stinfo();
    PackShowCard(player, view, kEndView);
    view->set_m_fantasy(bp.fantasy);
    view->set_m_refantasy(bp.fantasy);
    auto* who = cards.add_m_seatinfo();
    who->set_m_seatno(it->no_);
    who->set_m_mid(static_cast<int>(player->GetUID()));
    who->set_m_nike(player->GetLoginData().nickname());

    proto_bigpinea::CSubProtoEndScoreBP* score = scores.add_m_seatinfo();
    score->set_m_iseatno(it->no_);
    // win_chips_ is net of the fee by now, so the winner mark and the total show what the stack
    // really gained or lost.
    score->set_m_bwinner(data->win_chips_ > fund_type(0));
    score->set_m_finalscore(data->final_score_.str(1));
    score->set_m_itotalscore(data->win_chips_.str(1));
    // The bet goes out in units of the base score: 60 at a base of 20 is shown as 3.
    score->set_m_bet((bp.bet / baseScore).str(1));
    for (const auto& [opponent, all] : bp.set_all_win) {
      auto* scoop = score->add_m_allwinscore();
      scoop->set_m_seatno(opponent);
      // Sent as points, not chips: an entry of 1 becomes 3.
      scoop->set_m_score(all * kScoopPoints);
    }
    for (const auto& [row, total] : bp.road_win_lose) {
      auto* road = score->add_m_roadscore();
      road->set_m_roadid(row);
      road->set_m_roadscore(total.str(1));
    }
  }
  BroadMessage(proto_bigpinea::NotifyEndShowCardBP, &cards, nullptr);
  BroadMessage(proto_bigpinea::NotifyCalScoreBP, &scores, nullptr);
  proto_bigpinea::CProtoAccountGuideCalBP record;
  *record.mutable_m_endcardsshow() = cards;
  *record.mutable_m_calsocre() = scores;
  // The log gets both messages in one record, copied after the loop has filled them.
  LogTextAction(&record);
  LogAction(4, 0, nullptr, &record, nullptr);
}
