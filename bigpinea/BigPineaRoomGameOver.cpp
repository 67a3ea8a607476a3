// The end of a hand: the game-over test, the pairwise settlement with capped losses and the
// service fee, and the next hand's fantasy levels.

#include <cassert>
#include <map>
#include <string>

#include "Common/func_log.h"
#include "bigpinea/BigPineaMoney.h"
#include "bigpinea/BigPineaRoom.h"
#include "dezhou/PotShares.h"
#include "src/Player.h"

namespace {

constexpr int kFullHand = 13;
constexpr int kServiceFeeType = 17;  // the fee's occasion code in the money records

}  // namespace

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
    if (amount > fund_type(0)) fees += ChargeServiceFee(seat);
    data->final_score_ += data->win_chips_;
    if (data->win_chips_ < fund_type(0)) {
      one_game_loser_lost_[static_cast<int>(data->player_->GetUID())] = {data->win_chips_,
                                                                         data->final_score_};
    }
  }
  LogLoserServiceFee(0);

  const fund_type after = ChipsOnTable();
  if (before != after + fees) {
    FLOG(ERROR) << "chips not conserved, roomid:" << GetID() << " game_count_:" << game_count_
                << " before:" << before << " after:" << after << " fees:" << fees;
    assert(false && "a settled hand must conserve the chips");
  }
}

fund_type BigPineaRoom::ChargeServiceFee(Seat* seat) {
  MaJiangSeatData* data = seat->data_.get();
  PlayerInterface* player = data->player_;
  const bool gold = gold_type_ == emGt_Gold;
  const fund_type fee = ServiceFee(data->win_chips_, GetCostRate(), gold);
  if (!(fee > fund_type(0))) return 0;
  const bool creator_wins = player->GetUID() == creater_mid_;
  const std::string room = std::to_string(GetID());
  const int club = GetClubID();
  // The creator is credited first: a fee nobody received is not taken.
  if (!creator_wins && creater_mid_ != 0) {
    const int creator = static_cast<int>(creater_mid_);
    if (Player::update_club_fund_(creator, fee, club, Player::get_create_fund(creator, club), 0,
                                  GetCommPlayType()->m_gameid(), game_count_, kServiceFeeType,
                                  room, "0", "0") != 0) {
      FLOG(ERROR) << "creator not credited, fee not taken, roomid:" << GetID()
                  << " creater_mid_:" << creater_mid_ << " mid:" << player->GetUID()
                  << " fee:" << fee;
      return 0;
    }
  }
  DataOfBigPinea& bp = seat->poker_data_->m_data_bp;
  data->win_chips_ = bp.actual_bet - fee;
  seat->poker_data_->m_data_dz.fuwu_cost = fee;
  player->add_fuwu_cost(fee);
  player->get_player_record_one().fuwu_cost = fee;
  // A creator's own fee is taken and booked nowhere.
  if (creator_wins) return fee;
  if (gold) {
    player->insert_card_log(-static_cast<int>(fee.GetValue()), club,
                            static_cast<int>(data->final_score_.GetValue()), game_count_,
                            kServiceFeeType, room, std::to_string(club));
    return fee;
  }
  const fund_type losers_share = LosersPartOfFee(fee);
  one_game_loser_total_fee_ += losers_share;
  LogPlayerServiceFee(player, fee - losers_share, data->final_score_ + data->win_chips_, 0);
  if (GetOfficialClubRoom()) has_cost = true;
  return fee;
}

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

