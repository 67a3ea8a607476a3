// Administration, the registration at the gateways and the server status.

#include <glog/logging.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "Common/GwConnector.h"
#include "Common/Tracer.h"
#include "Common/UserRight.h"
#include "Common/envelope.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "src/ConfigMgr.h"
#include "src/GameMgr.h"
#include "src/LotteryService.h"
#include "src/PlayerInterface.h"
#include "src/RefusalLine.h"
#include "src/RoomInterface.h"
#include "src/ServerGlobals.h"
#include "vantor2/tcp_handler.h"

namespace {

constexpr int kLotteryPlayType = 27;
// Upper bound of ids in one 2006 packet; AnnouncePlayers splits longer lists by it.
constexpr size_t kAnnounceBatch = 1000;

// Empty when getcwd fails, for instance because the path and its terminating zero do not fit in
// 512 bytes; the registration then records an empty `path`.
std::string WorkingDirectory() {
  char cwd[512] = {0};
  if (getcwd(cwd, sizeof(cwd)) == nullptr) return std::string();
  return cwd;
}

// `column` goes into the statement unescaped, so callers pass only literals of their own. The
// update leaves as a log record through Tracer, and no result comes back here.
void WriteServerColumn(const char* column, int value) {
  Tracer::getInstance()->WriteLog(
      Sprintf("UPDATE `%s`.`game_servers` SET `%s` = %d WHERE `server_id` = %d;",
              g_game_db.c_str(), column, value, g_server_id));
}

}  // namespace

// A sender without the right gets no reply at all, while a permitted one who sends an unknown
// command is answered with err -1.
void GameMgr::OnGmCmd(int mid, const proto::CProtoReqGmCmd& msg, int src_type) {
  // A gateway speaks for the platform's tools and has no account to look up.
  if (src_type != common::emEpType_GateWay &&
      !(src_type == common::emEpType_Client && GetUserType(mid) == UserRight::emUser_ServerMgr)) {
    REFUSAL_LOG(src_type, mid) << "no emUser_ServerMgr";
    return;
  }
  int err = 0;
  int server_id = 0;
  if (msg.cmd() == "load cfg") {
    err = ConfigMgr::getInstance()->Load(true);
  } else if (sscanf(msg.cmd().c_str(), "dismiss_stop %d", &server_id) == 1) {
    // A stop naming another server's id does nothing here, yet is still answered with err 0.
    if (server_id == ConfigMgr::getInstance()->GetSID()) OnSigal_StopServer(emSS_DISMISS_STOPING);
  } else {
    REFUSAL_LOG(src_type, mid) << "mid:" << mid << ",cmd:" << msg.cmd();
    err = -1;
  }
  proto::CProtoRspGmCmd rsp;
  rsp.set_err(err);
  GwConnector::getInstance()->SendToClient(mid, proto::RspGmCmd, &rsp);
}

// The room right comes first, for everybody. Types above emUser_Agency may then manage any room
// number, existing or not; the others only rooms listed as their own.
bool GameMgr::CanManageRoom(int mid, int room_id) {
  const int user_type = GetUserType(mid);
  if (!UserRight::HasRight(user_type, UserRight::emRight_Room)) return false;
  if (user_type > UserRight::emUser_Agency) return true;
  return roommgr_->GetMyRooms(mid).count(room_id) != 0;
}

RoomInterface* GameMgr::ManagedRoom(int mid, int room_id, int* err) {
  // The missing right outranks the missing room: a sender who may not manage the number gets -1
  // whether or not the room exists, and only one who may learns -2.
  RoomInterface* room = roommgr_->GetRoomObject(room_id);
  *err = !CanManageRoom(mid, room_id) ? -1 : room == nullptr ? -2 : 0;
  return *err == 0 ? room : nullptr;
}

void GameMgr::OnGmQueryRoom(int mid, const proto::CProtoReqQueryRoom& msg) {
  proto::CProtoRspQueryRoom rsp;
  int err = 0;
  RoomInterface* room = ManagedRoom(mid, msg.roomid(), &err);
  rsp.set_err(err);
  if (room != nullptr) {
    for (const auto& entry : room->GetPlayers()) {
      rsp.add_names(entry.second->GetLoginData().nickname());
    }
    rsp.set_room_name(room->GetPlayType().m_dezhou().m_room_name());
  }
  GwConnector::getInstance()->SendToClient(mid, proto::RspQueryRoom, &rsp);
}

void GameMgr::OnGmDismissRoom(int mid, const proto::CProtoReqGmDismissRoom& msg) {
  proto::CProtoRspGmDismissRoom rsp;
  int err = 0;
  RoomInterface* room = ManagedRoom(mid, msg.roomid(), &err);
  rsp.set_err(err);
  if (room != nullptr) {
    FLOG(INFO) << "mid:" << mid << ",roomid:" << msg.roomid();
    // `room` is not used after this call, and the reply needs only `err`, which was set before it.
    room->GmDismiss();
  }
  GwConnector::getInstance()->SendToClient(mid, proto::RspGmDismissRoom, &rsp);
}

void GameMgr::OnRspServerRegist(vantor2::TcpHandler* link,
                                const proto::CProtoRspServerRegist& msg) {
  // A single gateway refusing the registration stops the whole server, even when other gateways
  // have accepted it.
  if (msg.err() != proto::ERROR_OK) {
    FLOG(ERROR) << "Regist FAILED,err:" << proto::error_code_Name(msg.err());
    DoShutDown();
    return;
  }
  // The start-up refund's records, if still waiting, go out before anything else of this run.
  Tracer::getInstance()->SendHeld();
  // A stop in progress is the administrator's decision; a gateway's reconnection keeps it.
  if (server_status_ == emSS_Normal) SetServerStatus(emSS_Normal);
  // Without a link the row gets the placeholder address, and AnnouncePlayers below returns at
  // once.
  const std::string ip = link == nullptr ? std::string("0.0.0.0") : link->GetLocalAddress();
  Tracer::getInstance()->WriteLog(
      Sprintf("UPDATE `%s`.`game_servers` SET `ip` = '%s',`path`='%s' WHERE `server_id` = %d;",
              g_game_db.c_str(), EscapeString(ip).c_str(),
              EscapeString(WorkingDirectory()).c_str(), g_server_id));
  AnnouncePlayers(link);
}

void GameMgr::AnnouncePlayers(vantor2::TcpHandler* link) {
  if (link == nullptr) return;
  std::vector<int32_t> ids;
  // The map is ordered by player id, which gives the ascending order of the packets.
  for (const auto& entry : players_) ids.push_back(static_cast<int32_t>(entry.first));
  const common::head head = envelope::GatewayHead(g_server_id);
  // With 2500 players the ranges are [0,1000), [1000,2000) and [2000,2500); with none, no packet
  // is sent.
  for (size_t begin = 0; begin < ids.size(); begin += kAnnounceBatch) {
    proto::CProtoNotifyBridgeGameServer notice;
    const size_t end = std::min(ids.size(), begin + kAnnounceBatch);
    for (size_t i = begin; i < end; ++i) notice.add_mid_list(ids[i]);
    vantor2::Stream packet;
    if (envelope::Pack(proto::NotifyEnterGameServer, head, &notice, &packet)) link->Send(packet.GetNativeStream());
  }
}

// The new status counts in this process at once, while the row follows with the log records.
// Passing the unchanged status is useful too: a registration rewrites the row that way, replacing
// what an earlier run left.
void GameMgr::SetServerStatus(int status) {
  server_status_ = status;
  WriteServerColumn("status", status);
}

void GameMgr::OnSigal_StopServer(int sig) {
  // The status is set before any room is touched, so whatever runs during the dismissal already
  // sees a stopping server.
  SetServerStatus(sig);
  const bool lottery = g_game_id == kLotteryPlayType && LotteryService::Current() != nullptr;
  // Outside the lottery a graceful stop does nothing more here: OnAlarm finds the moment when the
  // last room has gone.
  if (sig == emSS_ELEGANTE_STOPING) {
    FLOG(INFO) << "SIG_STOP_SERVER_ELEGANTE";
    // The lottery plays round after round: a graceful stop ends it after the running round,
    // or the stopping server would never see its last room go.
    if (lottery) LotteryService::Current()->StopAll();
  } else if (sig == emSS_DISMISS_STOPING) {
    FLOG(INFO) << "SIG_STOP_SERVER_WITH_DISMISS";
    if (lottery) {
      LotteryService::Current()->StopAll();
    } else {
      roommgr_->OnServerStopping();
    }
  }
}

int32_t GameMgr::OnAlarm(const boost::system::error_code& error) {
  if (error) return -1;
  // Both kinds of stop end here. With status 10 and two rooms left the alarm keeps re-arming; once
  // they are gone, the next alarm shuts down, so up to one alarm period may pass in between.
  if (server_status_ > emSS_Normal) {
    const bool lottery = g_game_id == kLotteryPlayType && LotteryService::Current() != nullptr;
    const int rooms = lottery ? LotteryService::Current()->GetLotteryRoomCount()
                              : roommgr_->GetCurrRoomCount();
    if (rooms == 0) {
      LOG(INFO) << "GameMgr::OnAlarm, Shutdown.";
      DoShutDown();
      // Returns before EnableAlarm, so no further alarm is armed once the shutdown has begun.
      return 0;
    }
  }
  StatData();
  EnableAlarm();
  return 0;
}

void GameMgr::StatData() {
  WriteServerColumn("active_rooms", roommgr_->GetActiveRoomSize());
  // Counts real players only, since robots are not kept in `players_`.
  WriteServerColumn("online_players", static_cast<int>(players_.size()));
}

void GameMgr::DoShutDown() {
  // No new room meanwhile; the status record says the server stopped once the records still
  // on their way out have gone.
  server_status_ = emSS_STOPED;
  stop_.Begin([this] { SetServerStatus(emSS_STOPED); });
}
