// The room manager's MySQL side: this server's game_servers row, the club_news rows of the
// club rooms, and the small look-ups the server core needs.
#include <glog/logging.h>

#include <stdexcept>

#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "src/ConfigMgr.h"
#include "src/RoomMgr.h"
#include "src/ServerGlobals.h"

namespace {

const uint64_t kDefaultSeats = 4;  // a maxplayer or maxseat of 0 means four

}  // namespace

// Loads this server's row into room_cfg_ and refuses to go on without a usable one: an empty or
// failed query throws, a bad own row aborts through CHECK.
void RoomMgr::ReadRoomCfg() {
  std::shared_ptr<IQueryResult> rows =
      db_->Query("SELECT * FROM `game_servers` ORDER BY `begin_room_id`;");
  if (rows == nullptr || rows->RowCount() == 0) {
    throw std::runtime_error("ReadRoomCfg Query error,");
  }
  for (unsigned long row = 0; row < rows->RowCount(); ++row) {
    roomlevelcfg_type cfg;
    const long server_id = rows->GetItemLong(row, "server_id");
    cfg.type_id_ = static_cast<int32_t>(rows->GetItemLong(row, "play_type"));
    cfg.count = static_cast<int>(rows->GetItemLong(row, "room_count"));
    cfg.maxplayer = static_cast<uint64_t>(rows->GetItemLong(row, "maxplayer"));
    cfg.seat = static_cast<uint64_t>(rows->GetItemLong(row, "maxseat"));
    // The defaults come before the comparison with the seats. A row with maxplayer 0 and maxseat 6
    // becomes 4 against 6 and so fails: a warning for another server's row, an abort for this
    // server's own.
    if (cfg.maxplayer == 0) cfg.maxplayer = kDefaultSeats;
    if (cfg.seat == 0) cfg.seat = kDefaultSeats;
    if (server_id != g_server_id) {
      // Another server's row is that server's business; it cannot stop this one.
      if (cfg.maxplayer < cfg.seat) {
        FLOG(WARNING) << "server_id:" << server_id << " maxplayer:" << cfg.maxplayer
                      << " < maxseat:" << cfg.seat << ", row skipped";
      }
      continue;
    }
    CHECK_GE(cfg.maxplayer, cfg.seat);
    // The loop runs on after the match, so the remaining rows are still examined and warned about.
    room_cfg_ = cfg;
  }
  // If no row carried this server's id, room_cfg_ was never assigned in the loop; a type that is
  // not positive is stopped here.
  CHECK_GT(room_cfg_.type_id_, 0);
  // DeleteAllClubPlayerInReadis passes g_game_id to the refund, so this has to be set before
  // ClearPreviousRun for the refund to name this server's game.
  g_game_id = room_cfg_.type_id_;
}

// Writes the room's current state as a new row or over its existing one. A room without a club or
// without a number has no row, so the call does nothing for it.
void RoomMgr::UpdateClubNewToDb(RoomInterface* room, bool insert) {
  if (room->GetClubID() < 1 || room->GetID() < 1) return;
  proto::CProtoRoomInfo info;
  info.mutable_play_type()->CopyFrom(room->GetPlayType());
  // The plain number of players; the system banker that ClubRoomSummary adds for hundred-player
  // rooms is not counted here.
  info.set_cur_player(static_cast<int32_t>(room->GetPlayers().size()));
  info.set_room_end(room->GetRoomState() == RoomInterface::emRoomState_End);
  info.set_room_id(room->GetID());
  info.set_create_time(static_cast<int32_t>(room->GetCreateRoomTime()));
  info.set_desk_guid(std::to_string(room->GetDeskID()));
  const std::string room_info = ProtoToEscapeString(info);
  std::string sql;
  if (insert) {
    // The creator, club and room names are stored only on insert, which costs two extra queries.
    // An update leaves param1 to param3 alone and rewrites only the end flag and the summary, so
    // the frequent seat changes avoid those look-ups.
    const std::string& room_name = room->GetPlayType().m_dezhou().m_room_name();
    sql = Sprintf(
        "INSERT INTO `club_news` (`club_id`, `new_id`, `new_type`, `new_time`,`server_id`,"
        "`room_id`, `param1`, `param2`, `param3`, `room_info`)  VALUES(%d, 1, 1, NOW(), %d, %d, "
        "'%s', '%s', '%s', '%s');",
        room->GetClubID(), g_server_id, room->GetID(),
        db_->Escape(QueryPlayerName(room->GetCreaterUID())).c_str(),
        db_->Escape(QueryClubName(room->GetClubID())).c_str(), db_->Escape(room_name).c_str(),
        room_info.c_str());
  } else {
    sql = Sprintf(
        " UPDATE `club_news` SET `room_end`=%d,`room_info` = '%s' where `club_id` = %d and "
        "`room_id`=%d; ",
        room->GetRoomState() == RoomInterface::emRoomState_End ? 1 : 0, room_info.c_str(),
        room->GetClubID(), room->GetID());
  }
  db_->Exec(sql);
}

// Removes the rows a previous run left open on this server. Rows with `room_end` set stay, as do
// those of other servers.
void RoomMgr::DeleteAllClubRoomsInDB() {
  db_->Exec(Sprintf("DELETE FROM `club_news` where `server_id`= %d and `room_end` = 0;",
                    g_server_id));
}

// False covers three cases: the query failed, the club has no row, or its league_id is not
// positive. Only the first two are logged.
bool RoomMgr::LeagueIsExist(int club_id) {
  std::shared_ptr<IQueryResult> rows =
      db_->Query(Sprintf("SELECT `league_id`  FROM `club` WHERE `club_id` = %d;", club_id));
  if (rows == nullptr || rows->RowCount() == 0) {
    FLOG(ERROR) << "DB ERROR!";
    return false;
  }
  return rows->GetItemLong(0, "league_id") > 0;
}

// An unknown id or a failed query gives an empty name, so the club_news insert still goes ahead
// with a blank in that column.
std::string RoomMgr::QueryPlayerName(int mid) {
  std::shared_ptr<IQueryResult> rows =
      db_->Query(Sprintf("SELECT `Nike` FROM `user` WHERE `Id` = %d;", mid));
  if (rows == nullptr || rows->RowCount() == 0) return "";
  return rows->GetItemString(0, "Nike");
}

std::string RoomMgr::QueryClubName(int club_id) {
  std::shared_ptr<IQueryResult> rows =
      db_->Query(Sprintf("SELECT `club_name` FROM `club` WHERE `club_id` = %d;", club_id));
  if (rows == nullptr || rows->RowCount() == 0) return "";
  return rows->GetItemString(0, "club_name");
}

int RoomMgr::GetPlayerRoomNumLimit(int mid) {
  std::shared_ptr<IQueryResult> rows =
      db_->Query(Sprintf("SELECT `vip` FROM `user` WHERE `Id` = %d;", mid));
  // One room is the fallback when the query fails or the id does not match exactly one row;
  // otherwise the limit comes from the configuration of the player's vip level.
  if (rows == nullptr || rows->RowCount() != 1) return 1;
  const int vip = static_cast<int>(rows->GetItemLong(0, "vip"));
  return ConfigMgr::getInstance()->GetVipCfg(vip)->room_limit;
}
