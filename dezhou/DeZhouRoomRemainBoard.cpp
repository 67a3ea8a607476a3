// The paid view of the remaining board: for three seconds after a hand ended by folds before
// the river, a player dealt into it may pay room cards to see the cards that would have come and
// his best hand with them. The missing cards are dealt once per hand; every viewer sees the same.

#include "Common/func_log.h"
#include "dezhou/BestHandMarks.h"
#include "dezhou/DeZhouRoom.h"
#include "dezhou/HoldemBets.h"
#include "poker/EvaluatorFactory.h"
#include "src/PlayerInterface.h"
#include "src/RefusalLine.h"

namespace {

constexpr int kViewSeconds = 3;
constexpr int kViewReason = 9;

}  // namespace

void DeZhouRoom::OnReqShowRemainCard(PlayerInterface* player) {
  Seat* seat = GetSeat(player->GetSeat());
  const int board = static_cast<int>(Center_Cards_.size());
  const int64_t since = static_cast<int64_t>(Now()) - end_time;
  // Sold only to the players of the hand, and only while the window is open.
  if (!NewIsValidSeat(seat) || seat->data_->player_ != player || board > 4 ||
      since > kViewSeconds || end_time == 0) {
    REFUSAL_LOG(player) << "Center_Cards_ size:" << board << ", remaind_time:" << since
                        << ", end_time:" << end_time;
    return;
  }
  const int missing = 5 - board;
  if (poker_card_generator_.count() < missing && Test_Gen_Cards.empty()) {
    FLOG(ERROR) << " roomid:" << GetID()
                << " poker_card_generator_.count:" << poker_card_generator_.count()
                << " comm_cards_count:" << missing
                << " Test_Gen_Cards.size():" << Test_Gen_Cards.size();
    return;
  }
  const std::optional<decimal_double> price = holdem::RemainBoardCost(board, sb_score, bb_score);
  const int cost = price ? static_cast<int>(price->GetValue()) : 0;
  proto_dezhou::CProtoRspShowRemainCard rsp;
  rsp.set_rank(0);
  // Paid first: nothing is shown without the room cards.
  if (const int refusal = ChargeCards(player, cost, kViewReason, proto::ERROR_GOLD_LACK);
      refusal != 0) {
    rsp.set_err(refusal);
    player->SendProto(proto_dezhou::RspShowRemainCard, &rsp);
    return;
  }
  if (static_cast<int>(Comm_Cards_.size()) < missing) {
    Comm_Cards_.clear();
    poker_card_generator_.GenRandGroup(Comm_Cards_, missing);
  }
  Cards full = Center_Cards_;
  full.insert(full.end(), Comm_Cards_.begin(), Comm_Cards_.end());
  HsBasePtr hand = HsFactory::Create(PlayType());
  logic_->getStrength(&seat->poker_data_->holdpoker_, &full, hand);
  hand->setId(seat->no_);
  card_data_t marked;
  for (const CardPtr& card : seat->poker_data_->holdpoker_) {
    card_data_t::SubItem item;
    item.card = card;
    marked.holdcard_.push_back(item);
  }
  holdem::MarkBestHand(&marked, *hand, full);
  rsp.set_err(0);
  rsp.set_rank(hand->getRanking());
  for (size_t i = 0; i < marked.centercard_.size(); ++i) {
    proto_dezhou::CProtoBestCard* card = rsp.add_m_centercard();
    card->set_m_card(marked.centercard_[i].card->getName());
    card->set_m_used(marked.centercard_[i].used_);
    card->set_m_same(marked.centercard_[i].same_);
    card->set_m_eye(static_cast<int>(i) >= board);
  }
  holdem::AppendHoleCards(marked.holdcard_, true, rsp.mutable_m_holdcard());
  for (auto& card : *rsp.mutable_m_holdcard()) card.clear_m_show();
  player->SendProto(proto_dezhou::RspShowRemainCard, &rsp);
  show_remain_card = true;
  proto_dezhou::CProtoNotifyShowReminCard notice;
  notice.set_nike(player->GetLoginData().nickname());
  BroadMessage(proto_dezhou::NotifyShowReminCard, &notice, nullptr);
}
