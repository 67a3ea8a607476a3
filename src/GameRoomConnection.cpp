// A player's connection going away: every table shows the others that he is offline.

#include "Common/game_client.pb.h"
#include "src/GameRoom.h"
#include "src/PlayerInterface.h"
#include "src/SeatData.h"

void GameRoom::OnConnectClose(PlayerInterface* player) {
  player->SetConnectStatus(false);
  MaJiangSeatData* data = GetSeatData(player->GetSeat());
  if (data == nullptr || data->player_ != player) return;
  data->status_.reset(SeatData::emStatus_Netstat);
  data->off_line_time_ = Now();
  BroadNetStat(player);
  // After the final report nothing keeps him: he is released as if he had left.
  if (room_state_ == emRoomState_FinalReport && kickcallback_) kickcallback_(player, true);
}

void GameRoom::BroadNetStat(PlayerInterface* player) {
  MaJiangSeatData* data = GetSeatData(player->GetSeat());
  if (data == nullptr) return;
  proto::CProtoNotifyOffLineState notice;
  notice.set_m_pos(player->GetSeat());
  notice.set_m_ip(MaskedIp(player->GetLoginData().ip()));  // to the others only
  notice.set_m_flag(data->status_.test(SeatData::emStatus_Netstat) ? 1 : 0);
  BroadMessage(proto::NotifyOffLineState, &notice, player);
}
