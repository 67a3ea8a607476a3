// The room manager's Redis side: the club room record of every club room in use, kept
// current by the room events, and the parked fund records.
//
// A club room record is the binary room summary (proto::CProtoRoomInfo) that the hall
// lists under "CLUB_ROOMS<server>|<club>|<league>|<room>|<creator>". It is written without
// waiting for Redis, since rooms raise events in the middle of their hands.
#include <vector>

#include "Common/RedisWrapper.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "src/money/ParkedFunds.h"
#include "src/RoomMgr.h"
#include "src/ServerGlobals.h"

namespace {

const int kHundredPlayType = 26;
const int kSystemDealer = 1;  // the hundred-player room's banker is the system

// "CLUB_ROOMS<server>|" and, for a club, "<club>|": the common start of its records' keys.
std::string ClubRoomsPrefix(int club_id) {
  std::string prefix = CRedisWrapper::kKey_ClubRooms + std::to_string(g_server_id) + "|";
  if (club_id > 0) prefix += std::to_string(club_id) + "|";
  return prefix;
}

bool IsOfficialClubRoom(RoomInterface* room) {
  const proto::CProtoCommonOption* common = room->GetCommPlayType();
  return common->has_m_club_type() && common->m_club_type() == 1;
}

bool AdmitsByApplication(RoomInterface* room) {
  const proto::CProtoPlayType& options = room->GetPlayType();
  return options.has_m_dezhou() && options.m_dezhou().m_allow_enter();
}

// What the hall shows of a club room.
proto::CProtoRoomInfo ClubRoomSummary(RoomInterface* room) {
  proto::CProtoRoomInfo info;
  const bool hundred = room->getRoomCfg().type_id_ == kHundredPlayType;
  info.mutable_play_type()->CopyFrom(room->GetPlayType());
  int players = static_cast<int>(room->GetPlayers().size());
  if (hundred && room->GetDealerType() == kSystemDealer) ++players;  // the system banker
  info.set_cur_player(players);
  info.set_create_mid(room->GetCreaterUID());
  info.set_img_url(room->GetCreaterIMG());
  info.set_create_name(room->GetCreaterName());
  info.set_room_id(room->GetID());
  info.set_create_time(static_cast<int32_t>(room->GetCreateRoomTime()));
  info.set_desk_guid(std::to_string(room->GetDeskID()));
  info.set_club_name(room->GetClubName());
  info.set_club_id(room->GetClubID());
  info.set_league_id(room->GetLeagueID());
  info.set_league_name(room->GetLeagueName());
  const RoomInterface::RoomState state = room->GetRoomState();
  if (state == RoomInterface::emRoomState_Playing) {
    info.set_room_status(room->GetGameState() == RoomInterface::Playing ? 1 : 0);
  } else {
    info.set_room_status(state);
  }
  if (hundred) {
    info.set_max_base_score(room->GetMaxBaseSore());
    info.set_min_base_score(room->GetMinBaseScore());
    info.set_gold_type(room->GetGoldType());
  }
  if (AdmitsByApplication(room)) room->ApplyScoreBoardList(info.mutable_apply_list());
  return info;
}

}  // namespace

std::string RoomMgr::ClubRoomKey(RoomInterface* room) {
  return ClubRoomsPrefix(0) + std::to_string(room->GetClubID()) + "|" +
         std::to_string(room->GetLeagueID()) + "|" + std::to_string(room->GetID()) + "|" +
         std::to_string(room->GetCreaterUID());
}

void RoomMgr::UpdateRoomInRedis(RoomInterface* room) {
  if (room->GetID() <= 0) return;
  redis_->set_asyn(ClubRoomKey(room), ProtoToBinary(ClubRoomSummary(room)));
}

void RoomMgr::DeleteClubRoomInRedis(RoomInterface* room) {
  if (room->GetID() <= 0) return;
  bool deleted = false;
  redis_->del({ClubRoomKey(room)}, deleted);
}

void RoomMgr::DeleteAllClubRoomsInRedis(int club_id) {
  std::vector<std::string> keys;
  if (redis_->scan(ClubRoomsPrefix(club_id) + "*", keys) != 0 || keys.empty()) return;
  bool deleted = false;
  redis_->del(keys, deleted);
}

void RoomMgr::DeleteAllClubPlayerInReadis(int club_id) {
  ParkedFunds(redis_).RefundAll(AccountStore::TableFundPattern(club_id), g_game_id);
}

void RoomMgr::ClearPreviousRun() {
  DeleteAllClubPlayerInReadis(0);
  DeleteAllClubRoomsInRedis(0);
  DeleteAllClubRoomsInDB();
}

void RoomMgr::ResetLeagueRoom(int league_id) {
  for (const auto& [number, room] : rooms_) {
    if (room->GetLeagueID() != league_id) continue;
    std::string none;
    room->SetLeagueName(none);
    UpdateRoomInRedis(room);
  }
}

void RoomMgr::OnEvent(int32_t event, Context* ctx) {
  void (RoomMgr::*handler)(Context*) = nullptr;
  switch (event) {
    case GAME_OVER:
      handler = &RoomMgr::OnRoomEvent_GameOver;
      break;
    case CREATE_ROOM:
      handler = &RoomMgr::OnRoomEvent_CreateRoom;
      break;
    case LEAVE_ROOM:
      handler = &RoomMgr::OnRoomEvent_LeaveRoom;
      break;
    case GAME_START:
      handler = &RoomMgr::OnRoomEvent_GameStart;
      break;
    case PLAYER_SITDOWN:
    case PLAYER_SITUP:
      handler = &RoomMgr::OnRoomEvent_SitChange;
      break;
    case Modify_APPLY:
      handler = &RoomMgr::OnRoomEvent_ModifyAPPLY;
      break;
    default:
      return;
  }
  if (ctx == nullptr || ctx->room_ == nullptr) {
    FLOG(ERROR) << "event without a room,event:" << event;
    return;
  }
  (this->*handler)(ctx);
}

void RoomMgr::OnRoomEvent_GameOver(Context* ctx) {
  RoomInterface* room = ctx->room_;
  if (!IsOfficialClubRoom(room)) return;
  // The closed room is out of the rooms in use: one of its template opens in its place.
  if (room->getRoomCfg().type_id_ == kHundredPlayType) {
    KeepHundredRooms(room);
    UpdateRoomInRedis(room);
  } else {
    LogicCreatNewRoom(room);
    UpdateClubNewToDb(room, false);
  }
}

void RoomMgr::OnRoomEvent_CreateRoom(Context* ctx) {
  UpdateRoomInRedis(ctx->room_);
  if (!ctx->room_->GetOfficialClubRoom()) ctx->room_->SendAddChatMessage();
}

void RoomMgr::OnRoomEvent_LeaveRoom(Context* ctx) {
  if (ctx->room_->GetRoomState() != RoomInterface::emRoomState_FinalReport) {
    UpdateRoomInRedis(ctx->room_);
  }
}

void RoomMgr::OnRoomEvent_GameStart(Context* ctx) {
  RoomInterface* room = ctx->room_;
  if (!IsOfficialClubRoom(room)) return;
  // Waiting rooms open before the starting room's record is written.
  if (room->getRoomCfg().type_id_ != kHundredPlayType) LogicCreatNewRoom(room);
  UpdateRoomInRedis(room);
}

void RoomMgr::OnRoomEvent_SitChange(Context* ctx) {
  UpdateRoomInRedis(ctx->room_);
  UpdateClubNewToDb(ctx->room_, false);
}

void RoomMgr::OnRoomEvent_ModifyAPPLY(Context* ctx) {
  RoomInterface* room = ctx->room_;
  if (room->GetRoomState() != RoomInterface::emRoomState_FinalReport &&
      AdmitsByApplication(room)) {
    UpdateRoomInRedis(room);
  }
}
