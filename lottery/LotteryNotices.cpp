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

// Compares values and not pointers, so two objects for the same card match.
bool SameCard(const CardPtr& a, const CardPtr& b) {
  return a->getFace() == b->getFace() && a->getSuit() == b->getSuit();
}

void AddCard(const CardPtr& card, const Cards& valid, proto_lottery::SubCard* out) {
  out->set_card(card->getName());
  // A card is marked used when `valid` holds a card of the same face and suit; callers pass
  // valid_cards_, which UpdateCardTypeAndOdds refills.
  out->set_used(
      std::any_of(valid.begin(), valid.end(), [&](const CardPtr& v) { return SameCard(card, v); }));
}

// Every entry of `odds` ascending, or those above 0 only.
template <typename Repeated>
void AddOdds(const LotteryOdds& odds, Repeated* out, bool positive_only = false) {
  for (const auto& [type, tenths] : odds) {
    if (positive_only && tenths <= 0) continue;
    proto_lottery::SubCardTypeProOdds* item = out->Add();
    item->set_card_type(type);
    item->set_odds(GetOddsString(tenths, 10));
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
      // insert keeps an entry that is already there, so a player found in both maps gets the
      // message once.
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

// Recomputes the hand type, its cards and the types open for betting from the cards known in the
// current state. The first three are reset on each call, while round_odds_ only grows here, one
// entry per street before the river. A state that is no street leaves the three cleared and adds
// no odds.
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
  // With all seven cards out nothing is left to bet on: enable_betting_cardtype_ stays empty,
  // which the notices report as the final type.
  if (known == 7) return;
  // Copied again from cards_, so GetOdds gets the dealt order even if GetCardType rearranged
  // `shown`.
  Cards current(cards_.begin(), cards_.begin() + known);
  // The odds ratio depends on the banker's id, so dealers_ must not be empty on any street before
  // the river.
  round_odds_.push_back(CardGeneratorLottery::GetOdds(
      current, enable_betting_cardtype_, dealers_.front()->GetID(), mgr_.GetCardTypeDB()));
}

void LotteryRoom::NotifyPreflop() {
  // Has to come first and in state Preflop: it adds the round_odds_ entry that back() reads below,
  // and sets the valid cards and the hand type.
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
    // The state is set to River only for this second evaluation, so that all seven cards are
    // classified. It is restored at once because CastGameState and Delay below must work from the
    // real street.
    game_state_ = River;
    UpdateCardTypeAndOdds();
    game_state_ = state;
  }
  proto_lottery::CProtoNotifyShowCard notice;
  // A river evaluation adds no odds, so a river notice repeats those of the last street before it.
  if (!round_odds_.empty()) AddOdds(round_odds_.back(), notice.mutable_card_type_odds());
  for (size_t i = 0; i < 2; ++i) AddCard(cards_[i], valid_cards_, notice.add_hold_cards());
  // Counts include the two hole cards: the flop shows cards_[2] to cards_[4], the turn one more.
  // When no type is open, 7 reveals all five board cards, even on the flop.
  size_t shown = game_state_ == Flop ? 5 : game_state_ == Turn ? 6 : 7;
  if (enable_betting_cardtype_.empty()) shown = 7;
  // Rebuilt from the whole board each time, since every notice carries the full board and
  // FillCards replays this list to a player who opens the room later.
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
  // These are the types left by the latest street update, so that street's notice has to run
  // before its betting window.
  for (int type : enable_betting_cardtype_) notice.add_enable_card_type(type);
  BroadMessage(proto_lottery::NotifyUserBetting, notice, e_broadcast_view_players);
}

void LotteryRoom::NotifyStopBetting() {
  proto_lottery::CProtoNotifyStopUserBetting notice;
  notice.set_game_state(CastGameState());
  BroadMessage(proto_lottery::NotifyStopUserBetting, notice, e_broadcast_view_players);
}

// Besides sending the notice, this records the banker's kind and restarts his round count, so it
// belongs to a change of banker; calling it in the middle of a term would set the count back to 0.
void LotteryRoom::NotifyUpDealer() {
  if (dealers_.empty()) {
    FLOG(ERROR) << "NotifyUpDealer failed!";
    return;
  }
  const LotteryPlayerPtr& dealer = dealers_.front();
  dealer_type_ = dealer->IsReal() ? e_real_player_dealer : e_system_robot_dealer;
  dealer_game_count_ = 0;
  proto_lottery::CProtoNotifyUpDealer notice;
  *notice.mutable_dealer() = DealerInfo(dealer);
  BroadMessage(proto_lottery::NotifyUpDealer, notice, e_broadcast_view_players);
  FLOG(INFO) << "NotifyUpDealer,dealer:" << dealer->GetID() << ",dealer_type:" << dealer_type_;
}

void LotteryRoom::NotifyDownDealer(int mid) {
  // A later departure of the same player overwrites his earlier time.
  down_dealer_time_[mid] = mgr_.clock().WallNow();
  proto_lottery::CProtoNotifyDownDealer notice;
  notice.set_mid(mid);
  BroadMessage(proto_lottery::NotifyDownDealer, notice, e_broadcast_view_players);
}

void LotteryRoom::NotifyUpdateBetPool() {
  // Relies on the numeric order of the states: everything from Betting1 to StopBetting3 passes,
  // including any state numbered between them.
  if (game_state_ < Betting1 || game_state_ > StopBetting3) return;
  bool marked = false;
  for (auto& [type, changed] : update_bet_pool_) {
    marked = marked || changed;
    // All marks are cleared in the same pass, so one tick covers every bet made since the last
    // one.
    changed = false;
  }
  if (!marked) return;  // no bets since the last tick
  proto_lottery::CProtoNotifyUpdateBetPool notice;
  // One marked type is enough to send the whole pool: each type with a stake above 0 is listed
  // with its total, not just the changed ones.
  for (int type = proto_lottery::HighCard; type <= proto_lottery::RoyalFlush; ++type) {
    fund_type total = pots_.TypeStakes(type, 0);
    if (total <= 0) continue;
    proto_lottery::SubBetInfo* info = notice.add_pool();
    info->set_bet(total.str(1));
    info->set_card_type(type);
  }
  if (notice.pool_size() > 0) {
    BroadMessage(proto_lottery::NotifyUpdateBetPool, notice, e_broadcast_view_players);
  }
}

void LotteryRoom::FillCards(proto_lottery::CProtoRspOpenLottery& reply) const {
  // Also an order test: every state numbered from Preflop up counts as a running round.
  if (game_state_ >= Preflop) {
    if (!round_odds_.empty()) AddOdds(round_odds_.back(), reply.mutable_card_type_odds());
    for (size_t i = 0; i < 2 && i < cards_.size(); ++i) {
      AddCard(cards_[i], valid_cards_, reply.add_hold_cards());
    }
    // The board as the street notices revealed it (none before the flop): street by street, or
    // all of it at once when a street left nothing to bet on.
    for (const CardPtr& card : show_center_cards_) {
      AddCard(card, valid_cards_, reply.add_center_cards());
    }
  } else if (!round_odds_.empty()) {
    // A waiting room still shows the last round's positive odds.
    AddOdds(round_odds_.back(), reply.mutable_card_type_odds(), true);
  }
  // An empty list means final here too, so the reply also says true in a state where the latest
  // update opened no type.
  reply.set_is_final_type(enable_betting_cardtype_.empty());
  reply.set_card_type(current_card_type_);
}
