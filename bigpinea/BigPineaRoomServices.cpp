// The side services of the room beside those every room answers alike (GameRoomServices):
// the player list, profile cards, the creator's kick, the hiding price and text replays.

#include <string>

#include "Common/func_log.h"
#include "bigpinea/BigPineaRoom.h"
#include "src/ConfigMgr.h"
#include "src/Player.h"

void BigPineaRoom::OnRoomPlayers(PlayerInterface* player) {
  if (player == nullptr) return;
  proto_dezhou::CProtoRspRoomPlayers rsp;
  const auto add = [&rsp](int uid, const std::string& nickname, fund_type bubi, fund_type won,
                          bool seated, bool in_room) {
    auto* entry = rsp.add_roomplayers();
    entry->set_m_uid(uid);
    entry->set_m_nickname(nickname);
    entry->set_m_img_url("");
    entry->set_m_take_gold(bubi.str(1));
    entry->set_m_final_gold(won.str(1));
    entry->set_m_sitdown(seated ? 1 : 0);
    entry->set_m_in_room(in_room ? 1 : 0);
  };
  for (const auto& [uid, in_room] : all_players_) {
    add(static_cast<int>(uid), in_room->GetLoginData().nickname(), in_room->get_bubi(),
        in_room->get_win_score(), in_room->GetSeat() != 0, true);
  }
  for (const auto& [uid, left] : cache_seat) {
    add(uid, left.nickname, left.bubi, left.win_score, false, false);
  }
  player->SendProto(proto_dezhou::RspRoomPlayers, &rsp);
}

void BigPineaRoom::OnReqPlayerInfo(PlayerInterface* player, proto_dezhou::CProtoReqPlayerInfo* req) {
  if (player == nullptr) {
    FLOG(ERROR) << "player is null !";
    return;
  }
  proto_dezhou::CProtoRspPlayerInfo rsp;
  player->LoadPlayerInfoBigpinea(req->dst_mid(), &rsp, GetClubID(), gold_type_);
  player->SendProto(proto_dezhou::RspPlayerInfo, &rsp);
}

int BigPineaRoom::ReqKickPlayer(PlayerInterface* player, int kick_mid) {
  if (player->GetUID() != creater_mid_) return proto::EROOR_NO_PERMISSION;
  if (player->GetUID() == static_cast<uid_type>(kick_mid)) return proto::ERROR_KICK_USERSELF;
  PlayerInterface* target = GetPlayer(static_cast<uid_type>(kick_mid));
  if (target == nullptr) return proto::ERROR_PLAYER_NOT_EXIST;
  Seat* seat = GetSeat(target->GetSeat());
  if (seat != nullptr && game_state_ == Playing && NewIsValidSeat(seat)) {
    return proto::ERROR_PLAYER_PLAYING;
  }
  kick_mids_.insert(kick_mid);
  proto_dezhou::CProtoNotifyPlayerKick notice;
  notice.set_room_name(room_options_->m_room_name());
  notice.set_kick_mid(kick_mid);
  target->SendProto(proto_dezhou::NotifyPlayerKick, &notice);
  kickcallback_(target, true);
  return 0;
}

void BigPineaRoom::OnReqKickPlayer(PlayerInterface* player,
                                   proto_dezhou::CProtoReqKickPlayer* req) {
  if (player == nullptr) return;
  proto_dezhou::CProtoRspKickPlayer rsp;
  rsp.set_err(ReqKickPlayer(player, req->kick_mid()));
  player->SendProto(proto_dezhou::RspKickPlayer, &rsp);
}

void BigPineaRoom::OnReqTextGuide(PlayerInterface* player,
                                  proto_bigpinea::CProtoReqTextGuideBP* req) {
  if (room_state_ != emRoomState_Playing) {
    FLOG(ERROR) << "room_state_ = RoomInterface::emRoomState_Playing || game_state_ = "
                   "RoomInterface::Playing";
    return;
  }
  if (player == nullptr) {
    FLOG(ERROR) << "player is NULL!";
    return;
  }
  const int count = req->game_count();
  if (count > game_count_ || (count == game_count_ && game_state_ == Playing)) {
    FLOG(ERROR) << "count >= game_count_! count:" << count << " game_count_:" << game_count_;
    return;
  }
  int videoid = 0, log_time = 0;
  const std::string text = player->get_text_data(desk_guid_, count, PlayLogDb(), &videoid, &log_time);
  proto_bigpinea::CProtoRspTextGuideBP rsp;
  if (!rsp.ParsePartialFromString(text)) FLOG(ERROR) << "parse is error !";
  if (!rsp.has_m_pot()) rsp.set_m_pot(0);
  rsp.set_game_count(count);
  rsp.set_videoid(videoid);
  rsp.set_collection(player->is_collection_text(videoid, PlayLogDb()));
  rsp.set_m_time(log_time);
  rsp.set_is_creater(player->GetUID() == creater_mid_);
  rsp.set_m_basescore(baseScore.str(1));
  if (videoid > 0) served_videos_.insert(videoid);
  player->SendProto(proto_bigpinea::RspTextGuideBP, &rsp);
}

void BigPineaRoom::OnReqGetHideCost(PlayerInterface* player) {
  if (player == nullptr) return;
  proto_dezhou::CProtoRspGetHideCost rsp;
  rsp.set_m_cost(player->get_hide_time() >= kHideSeconds ? ConfigMgr::getInstance()->GetHideCost()
                                                          : 0);
  player->SendProto(proto_dezhou::RspGetHideCost, &rsp);
}

