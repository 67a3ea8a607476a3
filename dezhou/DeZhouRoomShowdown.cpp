// The showdown: the hands still in are compared, the table sees them (folded hands only as their
// players chose to show them), and the winners are grouped strongest first for the settlement.

#include "dezhou/DeZhouRoom.h"
#include "dezhou/Showdown.h"

using Step = proto_dezhou::CProtoStepsInfoDZ;

void DeZhouRoom::ShowGame() {
  game_state_ = Freezing;
  if (liveplayers_ == 1) return;
  CancelTimer(RoomTimerContext::SHOW_CARD_DELAY, nullptr);
  cl.clear();
  for (const HsBasePtr& hand : gl) {
    if (HoldemSeats::Live(GetSeat(hand->getId()))) cl.push_back(hand);
  }
  gl.clear();
  proto_dezhou::CProtoNotifyEndShowCardDZ shown;
  shown.set_is_insure(false);
  if (cl.size() > 1) {
    for (auto it = table_->begin(); it != table_->end(); ++it) {
      if (!IsValidSeat(*it)) continue;
      proto_dezhou::CProtoRspShowCardDZ* view = shown.add_m_stinfo();
      PackShownCards(it->data_->player_, view);
      LogAction(Step::emHightCard, it->no_, -1, nullptr, view);
    }
  }
  BroadMessage(proto_dezhou::NotifyEndShowCardDZ, &shown, nullptr);
  for (const std::vector<int>& group : WinnerGroups(cl)) m_iWinner.push_back(group);
}
