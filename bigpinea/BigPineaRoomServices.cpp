// The side services of the room beside those every room answers alike (GameRoomServices,
// GameRoomPlayers): profile cards, the hiding price and text replays.

#include <string>

#include "Common/func_log.h"
#include "bigpinea/BigPineaRoom.h"
#include "src/ConfigMgr.h"
#include "src/Player.h"
#include "src/RefusalLine.h"

// The asking player's own object loads the card of the player named by dst_mid, so the result can
// depend on both. The club and gold type of this room go along, and the reply goes only to the one
// who asked.
void BigPineaRoom::OnReqPlayerInfo(PlayerInterface* player, proto_dezhou::CProtoReqPlayerInfo* req) {
  if (player == nullptr) {
    FLOG(ERROR) << "player is null !";
    return;
  }
  proto_dezhou::CProtoRspPlayerInfo rsp;
  player->LoadPlayerInfoBigpinea(req->dst_mid(), &rsp, GetClubID(), gold_type_);
  player->SendProto(proto_dezhou::RspPlayerInfo, &rsp);
}

void BigPineaRoom::OnReqTextGuide(PlayerInterface* player,
                                  proto_bigpinea::CProtoReqTextGuideBP* req) {
  if (room_state_ != emRoomState_Playing) {
    REFUSAL_LOG(player) << "room_state_ = RoomInterface::emRoomState_Playing || game_state_ = "
                           "RoomInterface::Playing";
    return;
  }
  if (player == nullptr) {
    FLOG(ERROR) << "player is NULL!";
    return;
  }
  const int count = req->game_count();
  // The hand in progress can't be read back. With game_count_ at 7, a request for 7 is refused
  // while game_state_ is Playing and served once it is not; 8 is refused either way.
  if (count > game_count_ || (count == game_count_ && game_state_ == Playing)) {
    REFUSAL_LOG(player) << "count >= game_count_! count:" << count
                        << " game_count_:" << game_count_;
    return;
  }
  int videoid = 0, log_time = 0;
  const std::string text = player->get_text_data(desk_guid_, count, PlayLogDb(), &videoid, &log_time);
  proto_bigpinea::CProtoRspTextGuideBP rsp;
  // The partial parse accepts a stored text with required fields absent. A failed parse is only
  // logged: the reply still goes out with the fields set below.
  if (!rsp.ParsePartialFromString(text)) FLOG(ERROR) << "parse is error !";
  if (!rsp.has_m_pot()) rsp.set_m_pot(0);
  rsp.set_game_count(count);
  rsp.set_videoid(videoid);
  rsp.set_collection(player->is_collection_text(videoid, PlayLogDb()));
  rsp.set_m_time(log_time);
  rsp.set_is_creater(player->GetUID() == creater_mid_);
  rsp.set_m_basescore(baseScore.str(1));
  // videoid starts at 0 and stays so unless get_text_data sets it, so a reply without a video id
  // is not recorded.
  if (videoid > 0) served_videos_.insert(videoid);
  player->SendProto(proto_bigpinea::RspTextGuideBP, &rsp);
}

void BigPineaRoom::OnReqGetHideCost(PlayerInterface* player) {
  if (player == nullptr) return;
  proto_dezhou::CProtoRspGetHideCost rsp;
  // Hiding costs nothing until the player's hide time reaches kHideSeconds; at exactly that value
  // the configured price applies.
  rsp.set_m_cost(player->get_hide_time() >= kHideSeconds ? ConfigMgr::getInstance()->GetHideCost()
                                                          : 0);
  player->SendProto(proto_dezhou::RspGetHideCost, &rsp);
}

