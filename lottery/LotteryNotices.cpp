// The lottery room's notices: the hole cards, the betting windows, the streets with their
// odds, the bank changing hands. Sent to real players only, ascending ids.

#include <algorithm>

#include "Common/GwConnector.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "Common/lottery.pb.h"
#include "lottery/LotteryMgr.h"
#include "lottery/LotteryRoom.h"

namespace {

bool SameCard(const CardPtr& a, const CardPtr& b) {
  return a->getFace() == b->getFace() && a->getSuit() == b->getSuit();
}

void AddCard(const CardPtr& card, const Cards& valid, proto_lottery::SubCard* out) {
  out->set_card(card->getName());
  out->set_used(
      std::any_of(valid.begin(), valid.end(), [&](const CardPtr& v) { return SameCard(card, v); }));
}

template <typename Repeated>
void AddOdds(const LotteryOdds& odds, Repeated* out) {
  for (const auto& [type, tenths] : odds) {
    proto_lottery::SubCardTypeProOdds* item = out->Add();
    item->set_card_type(type);
    item->set_odds(Sprintf("%.1f", tenths / 10.0));
  }
}

}  // namespace

void LotteryRoom::BroadMessage(int cmd, const google::protobuf::Message& message, int type) {
  std::map<int, LotteryPlayerPtr> audience;
  switch (type) {
    case e_broadcast_view_players:
      audience = view_players_;
      break;
    case e_broadcast_bet_players:
      audience = bet_players_;
      break;
    case e_broadcast_bet_and_view:
      audience = bet_players_;
      audience.insert(view_players_.begin(), view_players_.end());
      break;
    default:
      FLOG(ERROR) << "type:" << type << " error";
      return;
  }
  for (const auto& [mid, player] : audience) {
    if (player->GetPlayerType() != LotteryPlayer::REAL_PLAYER_TYPE) continue;
    GwConnector::getInstance()->SendToClient(mid, cmd, &message);
  }
}

void LotteryRoom::UpdateCardTypeAndOdds() {
  valid_cards_.clear();
  enable_betting_cardtype_.clear();
  current_card_type_ = 0;
  size_t known = 0;
  switch (game_state_) {
    case Preflop:
      known = 2;
      break;
    case Flop:
      known = 5;
      break;
    case Turn:
      known = 6;
      break;
    case River:
      known = 7;
      break;
    default:
      return;
  }
  Cards shown(cards_.begin(), cards_.begin() + known);
  current_card_type_ = CardGeneratorLottery::GetCardType(shown, valid_cards_);
  if (known == 7) return;
  Cards current(cards_.begin(), cards_.begin() + known);
  round_odds_.push_back(CardGeneratorLottery::GetOdds(
      current, enable_betting_cardtype_, dealers_.front()->GetID(), mgr_.GetCardTypeDB()));
}

void LotteryRoom::NotifyPreflop() {
  UpdateCardTypeAndOdds();
  proto_lottery::CProtoNotifyStartGame notice;
  notice.set_time_len(Delay(game_state_));
  notice.set_game_state(CastGameState());
  notice.set_dealer_game_count(dealer_game_count_);
  for (size_t i = 0; i < 2; ++i) AddCard(cards_[i], valid_cards_, notice.add_hold_cards());
  AddOdds(round_odds_.back(), notice.mutable_card_type_odds());
  notice.set_card_type(current_card_type_);
  BroadMessage(proto_lottery::NotifyStartGame, notice, e_broadcast_view_players);
}

// The street of the current state, or the rest of the board at once when nothing is left to
// bet on after it: the round then settles on the seven cards, the type every bet is on.
void LotteryRoom::NotifyStreet() {
  UpdateCardTypeAndOdds();
  if (game_state_ != River && enable_betting_cardtype_.empty()) {
    int state = game_state_;
    game_state_ = River;
    UpdateCardTypeAndOdds();
    game_state_ = state;
  }
  proto_lottery::CProtoNotifyShowCard notice;
  if (!round_odds_.empty()) AddOdds(round_odds_.back(), notice.mutable_card_type_odds());
  for (size_t i = 0; i < 2; ++i) AddCard(cards_[i], valid_cards_, notice.add_hold_cards());
  size_t shown = game_state_ == Flop ? 5 : game_state_ == Turn ? 6 : 7;
  if (enable_betting_cardtype_.empty()) shown = 7;
  show_center_cards_.clear();
  for (size_t i = 2; i < shown; ++i) {
    AddCard(cards_[i], valid_cards_, notice.add_center_cards());
    show_center_cards_.push_back(cards_[i]);
  }
  notice.set_card_type(current_card_type_);
  notice.set_game_state(CastGameState());
  notice.set_time_len(Delay(game_state_));
  notice.set_is_final_type(enable_betting_cardtype_.empty());
  BroadMessage(proto_lottery::NotifyShowCard, notice, e_broadcast_view_players);
}

void LotteryRoom::NotifyBetting() {
  proto_lottery::CProtoNotifyUserBetting notice;
  notice.set_game_state(CastGameState());
  notice.set_time_len(Delay(game_state_));
  for (int type : enable_betting_cardtype_) notice.add_enable_card_type(type);
  BroadMessage(proto_lottery::NotifyUserBetting, notice, e_broadcast_view_players);
}

void LotteryRoom::NotifyStopBetting() {
  proto_lottery::CProtoNotifyStopUserBetting notice;
  notice.set_game_state(CastGameState());
  BroadMessage(proto_lottery::NotifyStopUserBetting, notice, e_broadcast_view_players);
}

void LotteryRoom::NotifyUpDealer() {
  if (dealers_.empty()) return;
  const LotteryPlayerPtr& dealer = dealers_.front();
  dealer_type_ = dealer->GetPlayerType() == LotteryPlayer::REAL_PLAYER_TYPE ? e_real_player_dealer
                                                                            : e_system_robot_dealer;
  dealer_game_count_ = 0;
  proto_lottery::CProtoNotifyUpDealer notice;
  proto_lottery::UserInfo* info = notice.mutable_dealer();
  info->set_mid(dealer->GetID());
  info->set_name(dealer->GetName());
  info->set_icon(dealer->GetIcon());
  info->set_chip(Sprintf("%.1f", dealer->GetChip(true).GetValue()));
  BroadMessage(proto_lottery::NotifyUpDealer, notice, e_broadcast_view_players);
}

void LotteryRoom::NotifyDownDealer(int mid) {
  down_dealer_time_[mid] = mgr_.clock().WallNow();
  proto_lottery::CProtoNotifyDownDealer notice;
  notice.set_mid(mid);
  BroadMessage(proto_lottery::NotifyDownDealer, notice, e_broadcast_view_players);
}
