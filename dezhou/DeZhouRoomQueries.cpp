// The table's requests beside playing: everybody who played here with his buy-in and result,
// another player's profile card, and the creator's kick.

#include "Common/func_log.h"
#include "dezhou/DeZhouRoom.h"
#include "src/PlayerInterface.h"

void DeZhouRoom::OnRoomPlayers(PlayerInterface* player) {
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
  for (const auto& [uid, present] : all_players_) {
    add(static_cast<int>(uid), present->GetLoginData().nickname(), present->get_bubi(),
        present->get_win_score(), present->GetSeat() != Table::INVALID_SEAT, true);
  }
  for (const auto& [uid, left] : cache_seat) {
    add(uid, left.nickname, left.bubi, left.win_score, false, false);
  }
  rsp.set_baoxian_pot(baoxian_pot.str(1));
  rsp.set_xitong_pay(xitong_pay.str(1));
  player->SendProto(proto_dezhou::RspRoomPlayers, &rsp);
}

void DeZhouRoom::OnReqPlayerInfo(PlayerInterface* player, proto_dezhou::CProtoReqPlayerInfo* req) {
  if (player == nullptr) {
    FLOG(ERROR) << "player is null !";
    return;
  }
  proto_dezhou::CProtoRspPlayerInfo rsp;
  player->LoadPlayerInfo(req->dst_mid(), &rsp, GetClubID(), GetOfficialClubRoom(), gold_type_);
  player->SendProto(proto_dezhou::RspPlayerInfo, &rsp);
}

int DeZhouRoom::ReqKickPlayer(PlayerInterface* player, int kick_mid) {
  if (static_cast<int>(player->GetUID()) != GetCreaterUID()) return proto::EROOR_NO_PERMISSION;
  if (static_cast<int>(player->GetUID()) == kick_mid) return proto::ERROR_KICK_USERSELF;
  PlayerInterface* target = GetPlayer(static_cast<uid_type>(kick_mid));
  if (target == nullptr) return proto::ERROR_PLAYER_NOT_EXIST;
  Seat* seat = GetSeat(target->GetSeat());
  if (game_state_ == Playing && NewIsValidSeat(seat) && seat->data_->player_ == target) {
    return proto::ERROR_PLAYER_PLAYING;
  }
  kick_mids_.insert(kick_mid);
  proto_dezhou::CProtoNotifyPlayerKick notice;
  notice.set_room_name(room_options_->m_room_name());
  notice.set_kick_mid(kick_mid);
  target->SendProto(proto_dezhou::NotifyPlayerKick, &notice);
  if (kickcallback_) kickcallback_(target, true);
  return 0;
}

void DeZhouRoom::OnReqKickPlayer(PlayerInterface* player, proto_dezhou::CProtoReqKickPlayer* req) {
  if (player == nullptr) return;
  proto_dezhou::CProtoRspKickPlayer rsp;
  rsp.set_err(ReqKickPlayer(player, req->kick_mid()));
  player->SendProto(proto_dezhou::RspKickPlayer, &rsp);
}
