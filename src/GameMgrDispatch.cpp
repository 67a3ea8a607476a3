// The road of every gateway packet: head, body, then the handler by command.

#include <glog/logging.h>

#include <cstdint>
#include <string>

#include "Common/GwConnector.h"
#include "Common/club.pb.h"
#include "Common/envelope.h"
#include "Common/func_log.h"
#include "Common/game_client.pb.h"
#include "src/CommandTable.h"
#include "src/DispatchGuard.h"
#include "src/GameMgr.h"
#include "src/LotteryService.h"
#include "src/PlayerInterface.h"
#include "src/RefusalLine.h"
#include "src/RoomInterface.h"
#include "vantor2/time_tracer.h"

namespace {

// Turns one gateway packet into one handler call. The head is read first and gives the sender's
// type and id; the request then runs inside DispatchGuard::Run, where the body is parsed into the
// message object that CommandTable supplies for the command. Dispatch tries its routes in a fixed
// order: server notices, the lottery, the manager's own commands, and last the room where the
// sender sits. A route that takes a command ends the search, so the order decides who sees it.
constexpr float kSlowPacketSeconds = 1.0f;

// The command's name for the client's error notice; empty for a number that names none.
std::string CommandName(int cmd) {
  return proto::cmd_IsValid(cmd) ? proto::cmd_Name(static_cast<proto::cmd>(cmd)) : std::string();
}

// The handler's view of the parsed body: null when the command has none or another class.
template <typename M>
const M* As(google::protobuf::Message* msg) {
  // The class a caller names has to match the one CommandTable hands out for that command, since a
  // cast to another class yields null.
  return dynamic_cast<const M*>(msg);
}

}  // namespace

// result starts at -1 and changes only when Dispatch returns, so an unreadable head and a request
// cut short both report -1.
int32_t GameMgr::OnMessage(vantor2::TcpHandler* link,
                           std::shared_ptr<vantor2::NativeStream> packet) {
  vantor2::TimeTracerV2 trace("GameMgr::OnMessage", kSlowPacketSeconds);
  vantor2::Stream stream(packet);
  const int cmd = stream.GetCmd();

  common::head head;
  if (!envelope::ReadHead(&stream, &head)) {
    // Without a head the sender is unknown and cannot be answered.
    FLOG(ERROR) << "head does not parse, cmd:" << cmd;
    return -1;
  }
  const int src_type = head.src().type();
  const int src_id = head.src().id();

  const bool from_client = src_type == common::emEpType_Client;
  // The room number is looked up before the request runs, because a handler may take the player
  // out of his room or remove him. A server's id is not a player's, so servers pass 0.
  const GuardedRequest request{cmd, src_id, from_client ? RoomNumberOf(src_id) : 0};
  int32_t result = -1;
  const bool served = DispatchGuard::Run(
      request, [&] { result = Dispatch(link, &stream, cmd, src_type, src_id); });
  // The failed request costs its sender an error answer and nobody else anything.
  if (!served && from_client) SendErrorToClient(src_id, proto::ERROR_SERVER_ERROR, CommandName(cmd));
  return result;
}

// Returns -1 for a body that does not parse, the lottery's own result for a command it takes, and
// 0 otherwise. A refused notice or a sender without a room also gives 0, so 0 means dealt with,
// not accepted.
int32_t GameMgr::Dispatch(vantor2::TcpHandler* link, vantor2::Stream* stream, int cmd,
                          int src_type, int src_id) {
  google::protobuf::Message* msg = nullptr;
  // A command for which the table gives no message object skips the parsing and is still
  // dispatched.
  if (CommandTable::Find(cmd, &msg) && msg != nullptr && !envelope::ReadMessage(stream, msg)) {
    // Only a client can read the error notice; servers' malformed notices are just logged.
    if (src_type == common::emEpType_Client) SendErrorToClient(src_id, -1, CommandName(cmd));
    LogRefusal(cmd, src_type, src_id, "GameMgr::OnMessage ParseFromString FAILED");
    return -1;
  }

  // This route comes first so that a server-only command sent by a client stops here, before the
  // lottery or a handler below can act on it.
  if (DispatchServerNotice(cmd, src_type, src_id, msg)) return 0;

  LotteryService* lottery = LotteryService::Current();
  // On a server that does not run the lottery the same command falls through to the routes below.
  if (lottery != nullptr && lottery->IsLotteryServer() && CommandTable::IsLotteryCommand(cmd)) {
    return lottery->OnMessage(src_id, cmd, msg);
  }
  if (DispatchOwnCommand(link, cmd, src_type, src_id, msg)) return 0;

  // What no earlier route took is meant for a room. An unknown sender is dropped without a log
  // line, a known one without a room is logged.
  PlayerInterface* player = GetPlayer(src_id);
  if (player == nullptr) return 0;
  if (player->GetRoomObject() == nullptr) {
    LogRefusal(cmd, src_type, src_id, "player->GetRoomObject() == nullptr");
    return 0;
  }
  OnRoomMessage(cmd, player, msg);
  return 0;
}

// The tag is fixed to OnMessage, so refusals from Dispatch and from both of its command switches
// are found under one name.
void GameMgr::LogRefusal(int cmd, int src_type, int src_id, const char* why) {
  REFUSAL_LOG_AS(src_type, src_id, "OnMessage") << why << ", cmd:" << cmd << " mid:" << src_id;
}

// 0 stands for an unknown player as well as for one who sits in no room.
int GameMgr::RoomNumberOf(int mid) {
  PlayerInterface* player = GetPlayer(mid);
  RoomInterface* room = player == nullptr ? nullptr : player->GetRoomObject();
  return room == nullptr ? 0 : room->GetID();
}

// True means the command is finished, false lets Dispatch go on. A client's refused notice counts
// as finished although no handler ran.
bool GameMgr::DispatchServerNotice(int cmd, int src_type, int src_id,
                                   google::protobuf::Message* msg) {
  if (!CommandTable::IsServerOnly(cmd)) return false;
  if (src_type == common::emEpType_Client) {
    LogRefusal(cmd, src_type, src_id, "server notice from a client refused");
    return true;
  }
  switch (cmd) {
    case 1220:
      OnDismissClubRoom(src_id, *As<pt_club::CProtoNotifyDismissClubRoom>(msg));
      return true;
    case 1221:
      OnResetLeagueRoom(src_id, *As<pt_club::CProtoNotifyResetLeague>(msg));
      return true;
    case 1301:
      OnChangeHundredConfig(src_id);
      return true;
    case 1302:
      OnChangeRobotConfig(src_id);
      return true;
    case 1372:
      OnMyRoomAckBorard(src_id, *As<proto::CProtoReqMyRoomAckBorard>(msg));
      return true;
    default:
      // The rest (registration answer, card purchases, the lottery's reload) go their usual way.
      return false;
  }
}

// True means the command belongs here, even if its handler refused it or had nothing to do; such a
// command does not reach the sender's room.
bool GameMgr::DispatchOwnCommand(vantor2::TcpHandler* link, int cmd, int src_type, int src_id,
                                 google::protobuf::Message* msg) {
  switch (cmd) {
    case 2:
      OnPlayerLogin(src_id);
      return true;
    case 20:
      OnCreateChangShaRoom(src_id, *As<proto::CProtoReqCreateCsRoom>(msg));
      return true;
    case 22:
      OnEnterRoom(src_id, *As<proto::CProtoReqJoinRoom>(msg));
      return true;
    case 24:
      OnLeaveRoom(src_id);
      return true;
    case 93:
      if (activities_mgr_ != nullptr) activities_mgr_->OnReqLimitFree(src_id);
      return true;
    case 97:
      OnQueryRoomInfo(src_id, *As<proto::CProtoReqQueryRoomInfo>(msg));
      return true;
    case 121:
      OnGameConfig(src_id);
      return true;
    case 311:
      OnGmCmd(src_id, *As<proto::CProtoReqGmCmd>(msg), src_type);
      return true;
    case 1138:
    case 1140:
      // Room administration is a player's request; other servers use their own commands.
      if (src_type != common::emEpType_Client) {
        LogRefusal(cmd, src_type, src_id, "room administration from a server refused");
      } else if (cmd == 1138) {
        OnGmQueryRoom(src_id, *As<proto::CProtoReqQueryRoom>(msg));
      } else {
        OnGmDismissRoom(src_id, *As<proto::CProtoReqGmDismissRoom>(msg));
      }
      return true;
    // Taken without an answer, so that it is not passed on to the sender's room.
    case 1148:  // the room list is the hall's business
      return true;
    // A close concerns both sides. The lottery is given the id and not a player pointer, so it can
    // run after OnConnectClose has removed the player.
    case 2002:
      OnConnectClose(src_id);
      // The lottery's viewers are its own, not the game manager's players.
      if (LotteryService* lottery = LotteryService::Current();
          lottery != nullptr && lottery->IsLotteryServer()) {
        lottery->OnMessage(src_id, cmd, msg);
      }
      return true;
    case 2005:
      OnAddCardCount(src_id, *As<proto::CProtoNotifyAddCardCount>(msg));
      return true;
    case 2008:
      OnRspServerRegist(link, *As<proto::CProtoRspServerRegist>(msg));
      return true;
    default:
      return false;
  }
}

void GameMgr::OnRoomMessage(int cmd, PlayerInterface* player, google::protobuf::Message* msg) {
  RoomInterface* room = player->GetRoomObject();
  if (room == nullptr) {
    FLOG_AS(ERROR, "OnRoomMessage") << "player->GetRoomObject() == nullptr,cmd" << cmd;
    return;
  }
  room->OnMessage(player, cmd, msg);
}

// Addresses the client by id, so it also reaches a sender who has no player object here, for
// example when his first request does not parse.
void GameMgr::SendErrorToClient(int uid, int code, const std::string& text) {
  proto::CProtoNotifyErrorCode notice;
  notice.set_err(code);
  notice.set_err_msg(text);
  GwConnector::getInstance()->SendToClient(uid, proto::NotifyErrorCode, &notice);
}
