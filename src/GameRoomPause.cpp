// The pause every room shares: the room held for a while, and the answer to the request.

#include "Common/dezhou.pb.h"
#include "src/GameRoom.h"
#include "src/PlayerInterface.h"

void GameRoom::HoldPause() {
  room_state_ = emRoomState_Pause;
  pause_time = static_cast<int32_t>(Now());
  NewTimer(kPauseSeconds * 1000L, RoomTimerContext::PAUSE_GAME, nullptr);
}

void GameRoom::AnswerPause(PlayerInterface* requester, int err) {
  proto_dezhou::CProtoRspPauseGame rsp;
  rsp.set_err(err);
  rsp.set_op_time(kPauseSeconds);
  rsp.set_creater_uid(GetCreaterUID());
  if (requester != nullptr && err != 0) {
    requester->SendProto(proto_dezhou::RspPauseGame, &rsp);
  } else {
    BroadMessage(proto_dezhou::RspPauseGame, &rsp, nullptr);
  }
}
