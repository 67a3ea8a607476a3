// The players of this server: log-in, room queries, entry, leave and connection close.

#include <glog/logging.h>

#include "Common/GwConnector.h"
#include "Common/envelope.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "src/ConfigMgr.h"
#include "src/GameMgr.h"
#include "src/money/KnownFunds.h"
#include "src/PlayerCountries.h"
#include "src/Player.h"
#include "src/PlayerInterface.h"
#include "src/RefusalLine.h"
#include "src/RobotMgr.h"
#include "src/RoomClock.h"
#include "src/RoomInterface.h"
#include "src/ServerGlobals.h"

namespace {

// Looks after player objects from the first request that needs one to their removal.
// NewPlayerByMid creates or reloads a player and files him in players_; GetPlayer finds him there
// or among the robots. Entry runs through EntryRefusal and Admit, whether a client asks for it or
// the server moves him. Leaving runs through LeaveRoom, which releases the player once no room
// holds him, while a closed connection leaves a seated player to his room. RemovePlayer tells the
// gateways, stores the player and destroys the object, so pointers to him end there.
constexpr int kHundredPlayType = 26;
constexpr int kDialogNotice = 1;
// "This is not the latest version; restart the game to update automatically."
const char kVersionNotice[] =
    "\xe5\xbd\x93\xe5\x89\x8d\xe7\x89\x88\xe6\x9c\xac\xe4\xb8\x8d\xe6\x98\xaf\xe6\x9c\x80\xe6"
    "\x96\xb0\xe7\x89\x88\xe6\x9c\xac\xef\xbc\x8c\xe8\xaf\xb7\xe9\x87\x8d\xe5\x90\xaf\xe6\xb8"
    "\xb8\xe6\x88\x8f\xe4\xbb\xa5\xe8\x87\xaa\xe5\x8a\xa8\xe6\x9b\xb4\xe6\x96\xb0";

}  // namespace

// Callers pass null for an absent version, because protobuf's accessor would hand them a default
// object instead. IsInitialized then asks for all required fields. On false the notice has already
// been sent, so the caller just returns.
bool GameMgr::HasCompleteVersion(int mid, const proto::CProtoClientVersion* ver) {
  if (ver != nullptr && ver->IsInitialized()) return true;
  SendNotice(mid, kDialogNotice, kVersionNotice);
  return false;
}

// Real players are searched before robots. Null means that neither holds the id, or that this
// server runs no robot manager.
PlayerInterface* GameMgr::GetPlayer(uid_type mid) {
  auto it = players_.find(mid);
  if (it != players_.end()) return it->second;
  return robot_mgr_ == nullptr ? nullptr : robot_mgr_->GetRobot(mid);
}

// Returns null with err set: -7 if no object could be made, otherwise the code from Serialize. A
// known real player is loaded again on each call, so a request to create or enter a room works
// with fresh data.
PlayerInterface* GameMgr::NewPlayerByMid(int mid, int& err) {
  err = 0;
  PlayerInterface* player = GetPlayer(mid);
  // Robots belong to the robot pool and are never reloaded or kept here.
  if (player != nullptr && IsRobot(player)) return player;
  const bool created = player == nullptr;
  if (created) {
    player = PlayerFactory::CreateRealPlayer(mid);
    if (player == nullptr) {
      FLOG(ERROR) << "CreateRealPlayer failed";
      err = -7;
      return nullptr;
    }
    // The player's day is the rooms' day: one clock for the whole server.
    const RoomClock& clock = roommgr_->clock();
    // The lambda holds a reference to the room manager's clock, so that manager has to outlive the
    // players.
    static_cast<Player*>(player)->SetWallClock([&clock] { return clock.WallNow(); });
  }
  err = player->Serialize(true);
  if (err != 0) {
    // A player that was known may still sit in a room: only a new one is dropped.
    if (created) player->Destroy();
    return nullptr;
  }
  // Filed only after a successful load, so GetPlayer does not find a new player whose data failed
  // to load. For a known one this stores the same pointer again.
  players_[mid] = player;
  return player;
}

// Matters only to a player who still sits in a room, as after a lost connection. The client is
// told the room first and then entered into it again; nobody is created here.
void GameMgr::OnPlayerLogin(int mid) {
  PlayerInterface* player = GetPlayer(mid);
  if (player == nullptr || player->GetRoomObject() == nullptr) return;
  RoomInterface* room = player->GetRoomObject();
  proto::CProtoRspReconnectRoomInfo info;
  info.set_m_igametype(room->getRoomCfg().type_id_);
  info.set_m_iroomid(static_cast<int32_t>(room->GetDeskID()));
  player->SendProto(proto::RspReconnectRoomInfo, &info);
  room->Enter(player);
}

// Answered by id without loading the player, so asking about a room leaves no object behind.
void GameMgr::OnQueryRoomInfo(int mid, const proto::CProtoReqQueryRoomInfo& msg) {
  proto::CProtoRspQueryRoomInfo rsp;
  rsp.set_m_room_id(msg.m_room_id());
  RoomInterface* room = roommgr_->GetRoomObject(msg.m_room_id());
  if (room == nullptr || room->IsEmptyRoom()) {
    rsp.set_m_errcode(-15);
  } else {
    const proto::CProtoCommonOption& comm = room->GetPlayType().m_comm();
    rsp.set_m_errcode(0);
    rsp.set_m_is_aa(comm.m_aa());
    rsp.set_m_diamond(room->GetNeedCard());
    // A player count of 0 or 1 does not fix the table size; 4, for example, does.
    rsp.set_m_is_fix_players(comm.m_playercount() > 1);
  }
  GwConnector::getInstance()->SendToClient(mid, proto::RspQueryRoomInfo, &rsp);
}

// For refusals that come before a player object exists; the overload below answers through the
// player once there is one.
void GameMgr::ReplyJoin(int mid, int code) {
  proto::CProtoRspJoinRoom rsp;
  rsp.set_m_errorcode(code);
  GwConnector::getInstance()->SendToClient(mid, proto::RspJoinRoom, &rsp);
}

// The checks run from cheap to costly: version and room are settled before the player is loaded,
// and membership comes last because it needs his club data.
void GameMgr::OnEnterRoom(int mid, const proto::CProtoReqJoinRoom& msg) {
  if (!HasCompleteVersion(mid, msg.has_m_clientversion() ? &msg.m_clientversion() : nullptr)) {
    return;
  }
  const int version = VersionCompare(msg.m_clientversion());
  if (version != 0) return ReplyJoin(mid, version);
  RoomInterface* room = roommgr_->GetRoomObject(msg.desk_id());
  if (room == nullptr || room->IsEmptyRoom()) return ReplyJoin(mid, -15);
  int err = 0;
  PlayerInterface* player = NewPlayerByMid(mid, err);
  if (player == nullptr) {
    FLOG(ERROR) << "NewPlayerByMid FAILED,mid:" << mid;
    return ReplyJoin(mid, err);
  }
  const int refusal = EntryRefusal(player, room);
  if (refusal != 0) return ReplyJoin(player, refusal);

  const int club = room->GetClubID();
  const int league = room->GetLeagueID();
  const bool league_exists = league > 0 && roommgr_->LeagueIsExist(club);
  // Without an existing league, membership counts only if the configuration demands it. The two
  // club checks exclude each other through league_exists, so at most one sets the club he comes
  // from.
  if (club > 0 && ConfigMgr::getInstance()->OnlyMemberCanEnter() && !league_exists) {
    if (player->GetClubInfoByID(club) == nullptr) return ReplyJoin(player, -226);
    player->set_from_club_id(club);
  }
  // In a league room he enters for the club named in his request, which need not be the room's
  // own. If the room belongs to league 3 and he names club 12, he passes when he is in club 12 and
  // its league_id is 3; otherwise he gets -248.
  if (club > 0 && league_exists) {
    const PlayerInterface::club_info_t* own = player->GetClubInfoByID(msg.club_id());
    if (own == nullptr || own->league_id != league) return ReplyJoin(player, -248);
    player->set_from_club_id(msg.club_id());
  }
  Admit(player, room);
}

// Entry on the server's own initiative, without the version and club checks of OnEnterRoom. It
// returns 0 once Admit has run, even if the room refused, so a caller who must know looks at
// GetRoomObject.
int32_t GameMgr::EnterRoom(int mid, int roomid) {
  RoomInterface* room = roommgr_->GetRoomObject(roomid);
  if (room == nullptr || room->IsEmptyRoom()) {
    ReplyJoin(mid, -15);
    return -1;
  }
  int err = 0;
  PlayerInterface* player = NewPlayerByMid(mid, err);
  if (player == nullptr) {
    FLOG(ERROR) << "NewPlayerByMid FAILED,mid:" << mid;
    ReplyJoin(mid, err);
    return -1;
  }
  const int refusal = EntryRefusal(player, room);
  if (refusal != 0) {
    ReplyJoin(player, refusal);
    return -1;
  }
  Admit(player, room);
  return 0;
}

// The kick list is asked first, so a kicked player gets -78 even while he sits elsewhere. Sitting
// in this same room is no refusal, which lets a returning player through to Enter.
int GameMgr::EntryRefusal(PlayerInterface* player, RoomInterface* room) {
  if (room->GetKickPlayers().count(static_cast<int>(player->GetUID())) != 0) return -78;
  RoomInterface* current = player->GetRoomObject();
  if (current != nullptr && current->GetDeskID() != room->GetDeskID()) return -10;
  return 0;
}

void GameMgr::Admit(PlayerInterface* player, RoomInterface* room) {
  // The gateways are told only after the room has accepted him, so they do not list a player here
  // who was turned away.
  if (room->Enter(player) == 0) {
    NotifyGateway_ClientBridgeGameServer(proto::NotifyEnterGameServer, player->GetUID());
  }
}

void GameMgr::ReplyJoin(PlayerInterface* player, int code) {
  proto::CProtoRspJoinRoom rsp;
  rsp.set_m_errorcode(code);
  player->SendProto(proto::RspJoinRoom, &rsp);
}

// Type 0 means he is released as soon as the room lets him go. The 0 returned does not tell
// whether it did.
int GameMgr::Kick(PlayerInterface* player, bool notify) {
  LeaveRoom(player, notify, 0);
  return 0;
}

// Type 1 marks a move between official rooms and keeps the player object; with any other type he
// is released at the end unless a room still holds him.
void GameMgr::LeaveRoom(PlayerInterface* player, bool /*notify*/, int type) {
  RoomInterface* room = player->GetRoomObject();
  if (room != nullptr) {
    // Worked out before Leave, from his state while still seated. In play type 26 an offline count
    // of 5 sets the flag and 4 does not.
    const int leave_flag = g_game_id == kHundredPlayType && player->get_offline_count() > 4;
    const int err = room->Leave(player);
    proto::CProtoRspQuitRoom rsp;
    rsp.set_m_errorcode(err);
    if (type == 1) rsp.set_m_win_top_flag(1);
    rsp.set_m_leaveflag(leave_flag);
    // Sent for a refusal too, with the room's code. It must go out before Release below, which can
    // destroy the player.
    player->SendProto(proto::RspQuitRoom, &rsp);
    if (err == 0) {
      FLOG_AS(INFO, "LeaveRoom") << "GameMgr::OnLeaveRoom err:=" << err
                                 << ", mid:=" << player->GetUID()
                                 << " RspQuitRoom:" << rsp.ShortDebugString();
      NotifyRoomPlayerCount(room);
    } else {
      REFUSAL_LOG_AS(player, "LeaveRoom")
          << "GameMgr::OnLeaveRoom err:=" << err << ", mid:=" << player->GetUID()
          << " RspQuitRoom:" << rsp.ShortDebugString();
    }
  } else {
    REFUSAL_LOG_AS(player, "LeaveRoom")
        << "GameMgr::OnLeaveRoom. ASSERT(player->GetRoomObject() != NULL). mid:="
        << player->GetUID();
  }
  // A move between official rooms keeps the player for the room he goes to next.
  if (player->GetRoomObject() != nullptr || type == 1) return;
  // Reached when the room let him go, and also when he had no room to begin with. Callers must not
  // use the pointer afterwards unless they know he stayed.
  Release(player);
}

// Robots are not kept in players_ and are destroyed directly, without a gateway notice or a save.
void GameMgr::Release(PlayerInterface* player) {
  if (IsRobot(player)) {
    player->Destroy();
  } else {
    RemovePlayer(player);
  }
}

void GameMgr::OnLeaveRoom(int mid) {
  PlayerInterface* player = GetPlayer(mid);
  if (player != nullptr) LeaveRoom(player, true, 0);
}

// The id is copied first because it is needed throughout. Saving needs the live object, and the
// map entry goes before Destroy, so players_ does not keep a pointer to a destroyed player.
void GameMgr::RemovePlayer(PlayerInterface* player) {
  const uid_type mid = player->GetUID();
  NotifyGateway_ClientBridgeGameServer(proto::NotifyLeaveGameServer, mid);
  player->Serialize(false);
  // What his session knew for his records goes with it.
  PlayerCountries::Forget(static_cast<int>(mid));
  KnownFunds::ForgetPlayer(static_cast<int>(mid));
  if (!IsRobot(player)) players_.erase(mid);
  player->Destroy();
}

// A seated player is left to his room, which may have to keep his place; one without a room is
// removed at once.
void GameMgr::OnConnectClose(int mid) {
  PlayerInterface* player = GetPlayer(mid);
  if (player == nullptr) return;
  player->SetConnectStatus(false);
  if (player->GetRoomObject() != nullptr) {
    player->GetRoomObject()->OnConnectClose(player);
  } else {
    RemovePlayer(player);
  }
}

// The same body serves entering and leaving, and cmd tells them apart. It goes to all gateways,
// and nothing is sent if packing fails.
void GameMgr::NotifyGateway_ClientBridgeGameServer(int cmd, int mid) {
  proto::CProtoNotifyBridgeGameServer notice;
  notice.add_mid_list(mid);
  vantor2::Stream packet;
  if (envelope::Pack(cmd, envelope::GatewayHead(ConfigMgr::getInstance()->GetSID()), &notice,
                     &packet)) {
    GwConnector::getInstance()->SendToAllGateway(packet);
  }
}

void GameMgr::SendNotice(int mid, int type, const std::string& desc) {
  proto::CProtoNotifyNotice notice;
  notice.set_type(type);
  notice.set_msg(desc);
  GwConnector::getInstance()->SendToClient(mid, proto::NotifyNotice, &notice);
}

// Gives 0 for a null result and for an unknown user, which callers cannot tell from a stored 0.
int GameMgr::GetUserType(int mid) {
  auto rows = DataLayer::getInstance()->Query(
      Sprintf("SELECT `user_type` FROM `user` WHERE `Id` = %d;", mid));
  if (rows == nullptr || rows->RowCount() == 0) return 0;
  return static_cast<int>(rows->GetItemLong(0, "user_type"));
}
