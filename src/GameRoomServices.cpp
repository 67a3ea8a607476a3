// The account services every poker-style room answers alike: the chat price list, remarks on
// other players, hiding one's records, table gifts and collecting stored hands. Paid services
// charge first and grant only what was paid for.

#include <optional>
#include <string>
#include <vector>

#include "Common/CfgReader/PlayTypeCfgReader.h"
#include "Common/Tracer.h"
#include "Common/dezhou.pb.h"
#include "Common/func_log.h"
#include "src/ConfigMgr.h"
#include "src/GameRoom.h"
#include "src/money/MoneyAnswers.h"
#include "src/RefusalLine.h"
#include "src/RoomRequest.h"

namespace {

constexpr int kGiftCost = 50;  // room cards a gift costs
// Gift answers: the sender has too few cards, the receiver has no seat.
constexpr int kGiftNoCards = 1;
constexpr int kGiftNoReceiver = 2;

}  // namespace

int GameRoom::ChargeCards(PlayerInterface* player, int price, int reason, int lack) {
  // A count that was not read is none to judge by: the count last read may be anything.
  const std::optional<int> cards = player->ReadCardCount();
  if (!cards) return proto::ERROR_SERVER_ERROR;
  if (*cards < price) return lack;
  if (player->ChangeCardCount(-price, reason, std::to_string(GetID()),
                              std::to_string(GetClubID()))) {
    return 0;
  }
  return MoneyAnswers::Refused(MoneyAccount::Gold(static_cast<int>(player->GetUID())), lack);
}

void GameRoom::OnChatCostCfg(PlayerInterface* player) {
  if (player == nullptr) return;
  proto_dezhou::CProtoRspChatCostCfg rsp;
  for (const auto& [type, cost] : ConfigMgr::getInstance()->GetAllChatCost()) {
    auto* item = rsp.add_item();
    item->set_type(type);
    item->set_cost(cost);
  }
  player->SendProto(proto_dezhou::RspChatCostCfg, &rsp);
}

void GameRoom::OnReqSetRemark(PlayerInterface* player, google::protobuf::Message* msg) {
  auto* req = RequestAs<proto_dezhou::CProtoReqSetRemark>(msg, __FUNCTION__);
  if (player == nullptr || req == nullptr) return;
  proto_dezhou::CProtoRspSetRemark rsp;
  rsp.set_remarks(req->remarks());
  rsp.set_playmark(req->playmark());
  PlayerInterface* target = GetPlayer(static_cast<uid_type>(req->dst_mid()));
  if (target == nullptr) {
    rsp.set_err(proto::ERROR_PLAYER_NOT_EXIST);
  } else if (req->remarks() == target->GetLoginData().nickname() && req->playmark().empty()) {
    rsp.set_err(0);  // the nickname itself is no remark: nothing to store
  } else if (player->check_mark_islimit()) {
    rsp.set_err(proto::ERROR_MARK_LIMIT);
  } else {
    // The account refuses (-101) a text longer than a stored mark and escapes what it stores.
    rsp.set_err(player->set_mark(req->dst_mid(), req->remarks(), req->playmark()));
  }
  player->SendProto(proto_dezhou::RspSetRemark, &rsp);
}

void GameRoom::OnReqHideRecord(PlayerInterface* player, google::protobuf::Message* msg) {
  auto* req = RequestAs<proto_dezhou::CProtoReqHideRecord>(msg, __FUNCTION__);
  if (player == nullptr || req == nullptr) {
    FLOG(ERROR) << "player == nullptr ";
    return;
  }
  proto_dezhou::CProtoRspHideRecord rsp;
  if (req->type() == 0) {
    if (!player->get_hide()) {
      REFUSAL_LOG(player) << "player->get_hide() == false";
      return;
    }
    player->set_hide(false);
    rsp.set_err(0);
    rsp.set_type(req->type());
    player->SendProto(proto_dezhou::RspHideRecord, &rsp);
    return;
  }
  if (player->get_hide()) {
    REFUSAL_LOG(player) << "player->get_hide() == true";
    return;
  }
  const int since = player->get_hide_time();
  if (since < kHideSeconds) {
    // The day bought last is still running: hiding again is free.
    player->set_hide(true);
    rsp.set_err(0);
    rsp.set_hide_time(kHideSeconds - since);
    rsp.set_type(req->type());
    player->SendProto(proto_dezhou::RspHideRecord, &rsp);
    return;
  }
  const int price = ConfigMgr::getInstance()->GetHideCost();
  const int refusal =
      price > 0 ? ChargeCards(player, price, Tracer::emHideRecord, proto::ERROR_GOLD_LACK) : 0;
  if (refusal != 0) {
    rsp.set_err(refusal);
    player->SendProto(proto_dezhou::RspHideRecord, &rsp);
    return;
  }
  player->update_hide_time();
  player->set_hide(true);
  rsp.set_err(0);
  rsp.set_hide_time(kHideSeconds);
  rsp.set_type(req->type());
  player->SendProto(proto_dezhou::RspHideRecord, &rsp);
}

void GameRoom::OnReqGiftGiving(PlayerInterface* player, google::protobuf::Message* msg) {
  auto* req = RequestAs<proto_dezhou::CProtoReqGiftGiving>(msg, __FUNCTION__);
  if (player == nullptr || req == nullptr) return;
  if (player->GetSeat() == Table::INVALID_SEAT) {
    REFUSAL_LOG(player) << "pUser->GetSeat() == Table::INVALID_SEAT, mid:" << player->GetUID();
    return;
  }
  if (GetSeat(player->GetSeat()) == nullptr) {
    FLOG(ERROR) << "seat == nullptr";
    return;
  }
  proto_dezhou::CProtoRspGiftGiving rsp;
  rsp.set_gift_id(req->gift_id());
  rsp.set_sender(static_cast<int>(player->GetUID()));
  rsp.set_recver(req->player_id());
  std::vector<PlayerInterface*> seated;
  bool receiver_seated = false;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (!IsValidSeat(*it)) continue;
    seated.push_back(it->data_->player_);
    receiver_seated |= static_cast<int>(it->data_->player_->GetUID()) == req->player_id();
  }
  if (!receiver_seated) {
    rsp.set_err(kGiftNoReceiver);
    player->SendProto(proto_dezhou::RspGiftGiving, &rsp);
    return;
  }
  // Charged before the table hears of it: no gift without the cards.
  if (const int refusal = ChargeCards(player, kGiftCost, Tracer::emGiftGivingCost, kGiftNoCards);
      refusal != 0) {
    rsp.set_err(refusal);
    player->SendProto(proto_dezhou::RspGiftGiving, &rsp);
    return;
  }
  for (PlayerInterface* receiver : seated) receiver->SendProto(proto_dezhou::RspGiftGiving, &rsp);
  LogGift(static_cast<int>(player->GetUID()), req->player_id(), req->gift_id());
}

void GameRoom::OnReqCollection(PlayerInterface* player, google::protobuf::Message* msg) {
  auto* req = RequestAs<proto_dezhou::CProtoReqCollectionDZ>(msg, __FUNCTION__);
  if (player == nullptr || req == nullptr) return;
  const int video_id = req->m_videoid();
  // Only a hand of this room that the player could read here can be collected from here.
  if (served_videos_.count(video_id) == 0) {
    REFUSAL_LOG(player) << "not a hand of this desk, videoid:" << video_id
                        << ",mid:" << player->GetUID();
    return;
  }
  const std::string db = PlayTypeCfgReader::getInstance()->GetPlayLogDbByType(PlayType());
  const bool collected = player->is_collection_text(video_id, db);
  proto_dezhou::CProtoRspCollectionDZ rsp;
  rsp.set_m_type(req->m_type());
  rsp.set_m_videoid(video_id);
  rsp.set_err(0);
  rsp.set_collection(false);
  if (req->m_type() == 1) {
    if (collected) {
      REFUSAL_LOG(player) << "this game is collection !";
      return;
    }
    rsp.set_err(player->insert_collection(video_id, db));
    rsp.set_collection(true);
  } else if (req->m_type() == 2) {
    if (!collected) {
      REFUSAL_LOG(player) << "this game not collection !";
      return;
    }
    rsp.set_err(player->delete_collection(video_id, db));
  }
  player->SendProto(proto_dezhou::RspCollectionDZ, &rsp);
}
