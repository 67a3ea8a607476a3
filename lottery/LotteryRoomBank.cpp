// The lottery room's banker list: joining, leaving and listing it, the notices about it, the
// round's top three, and a player's log-out.

#include <algorithm>
#include <optional>

#include "Common/GwConnector.h"
#include "Common/func_log.h"
#include "Common/game_client.pb.h"
#include "Common/trans.h"
#include "lottery/LotteryRoom.h"
#include "src/RefusalLine.h"

// Uses ShownChips because a real banker's whole fund is parked as cover during his round, and his
// plain chips would leave it out.
proto_lottery::UserInfo LotteryRoom::DealerInfo(const LotteryPlayerPtr& player) {
  proto_lottery::UserInfo info;
  info.set_mid(player->GetID());
  info.set_name(player->GetName());
  info.set_icon(player->GetIcon());
  info.set_chip(ShownChips(player).str(1));
  info.set_ip(player->GetIP());
  return info;
}

// Looks through the list before reading chips, so a player already queued costs no read. A failed
// read is answered as a server error, not as too few chips. Holding exactly the minimum is enough:
// with 1000 required, 1000 passes and 999 is refused.
int LotteryRoom::CheckUpDealer(int mid) {
  LotteryPlayerPtr player = FindPlayer(mid);
  if (player == nullptr) return proto::ERROR_LOAD_DATA_FAILED;
  for (const LotteryPlayerPtr& dealer : dealers_) {
    if (dealer->GetID() == mid) return proto::ERROR_EXSIT_DEALER;
  }
  const std::optional<fund_type> chips = player->ReadChip();
  if (!chips) {
    REFUSAL_LOG(mid) << "mid:" << mid << " chips not read. room:" << room_id_;
    return proto::ERROR_SERVER_ERROR;
  }
  if (*chips < Trans::STOF(playtype_.m_dezhou().up_dealer_gold())) {
    return ChipsRefusal(mid, proto::ERROR_CHIP_NOT_ENOUGH);
  }
  return 0;
}

void LotteryRoom::OnEnterDealerList(int mid) {
  const int err = CheckUpDealer(mid);
  proto_lottery::CProtoRspEnterDealerList reply;
  reply.set_error(err);
  // The answer goes out before the list changes, so the player hears he was accepted ahead of the
  // notices that follow from it.
  GwConnector::getInstance()->SendToClient(mid, proto_lottery::RspEnterDealerList, &reply);
  if (err != 0) return;
  AddDealer(FindPlayer(mid));
  NotifyDealerNum();
  // An idle room with nobody on the bank starts again with him.
  if (game_state_ == Waiting && dealers_.size() == 1) {
    NotifyUpDealer();
    StartNewGame();
  }
}

void LotteryRoom::OnLeaveDealerList(int mid) {
  // In a queue of A, B and C, B and C may leave; A, and anybody not listed, gets the same error.
  auto found = std::find_if(dealers_.begin(), dealers_.end(),
                            [mid](const LotteryPlayerPtr& d) { return d->GetID() == mid; });
  // The banker holds the bank until the rotation takes him off.
  const int err = found == dealers_.end() || found == dealers_.begin()
                      ? proto::ERROR_NOT_DOWN_DEALER
                      : 0;
  if (err == 0) dealers_.erase(found);
  proto_lottery::CProtoRspLeaveDealerList reply;
  reply.set_error(err);
  GwConnector::getInstance()->SendToClient(mid, proto_lottery::RspLeaveDealerList, &reply);
  if (err == 0) NotifyDealerNum();
}

void LotteryRoom::OnDealerList(int mid) {
  proto_lottery::CProtoRspDealerList reply;
  for (const LotteryPlayerPtr& dealer : dealers_) *reply.add_user_list() = DealerInfo(dealer);
  // The count belongs to the player in front, so it is sent as 0 when nobody holds the bank.
  reply.set_continu_count(dealers_.empty() ? 0 : dealer_game_count_);
  GwConnector::getInstance()->SendToClient(mid, proto_lottery::RspDealerList, &reply);
}

void LotteryRoom::NotifyDealerNum() {
  proto_lottery::CProtoNotifyDealerNum notice;
  // Includes the player holding the bank, not just those waiting.
  notice.set_dealer_num(static_cast<int>(dealers_.size()));
  notice.set_min_sz_chip(playtype_.m_dezhou().up_dealer_gold());
  BroadMessage(proto_lottery::NotifyDealerNum, notice, e_broadcast_view_players);
}

// A non-zero `mid` sends the notice to that player alone, 0 to all viewers. Nothing is sent while
// there are no winners to show.
void LotteryRoom::NotifyTopThree(int mid) {
  if (top_three_.empty()) return;
  proto_lottery::CProtoNotifyTopThree notice;
  notice.set_cardtype(last_card_type_);
  for (size_t i = 0; i < top_three_.size() && i < 3; ++i) {
    proto_lottery::UserInfo* user = notice.add_users();
    user->set_mid(top_three_[i].mid);
    user->set_name(top_three_[i].name);
    user->set_icon("");
    // Here the chip field carries what the player won, unlike DealerInfo, where it is what he
    // holds.
    user->set_chip(top_three_[i].win.str(1));
    user->set_ip("");
  }
  if (mid != 0) {
    GwConnector::getInstance()->SendToClient(mid, proto_lottery::NotifyTopThree, &notice);
  } else {
    BroadMessage(proto_lottery::NotifyTopThree, notice, e_broadcast_view_players);
  }
}

void LotteryRoom::OnLogout(int mid) {
  // A bettor stays in bet_players_ until GameEnd, so his stake remains part of the round; only his
  // view ends now. The banker list is untouched, so a queued player keeps his place.
  if (bet_players_.count(mid) != 0) leave_playerids_[mid] = mid;
  view_players_.erase(mid);
}
