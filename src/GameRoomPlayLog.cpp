// The rows of the play log every room fills alike; what a game shows of a hand is its own.

#include "Common/Tracer.h"
#include "src/money/AccountStore.h"
#include "src/GameRoom.h"
#include "src/PlayLogRecords.h"

RoomLogRow GameRoom::RoomLogRowOf(const std::string& name, int seats) {
  RoomLogRow row;
  row.desk_guid = desk_guid_;
  row.mids = mids_;
  row.room_name = name;
  row.room_id = GetID();
  row.creater_mid = static_cast<uint32_t>(creater_mid_);
  row.club_id = GetClubID();
  row.player_max = seats;
  row.game_id = GetCommPlayType()->m_gameid();
  row.status = game_count_ > 0 ? 1 : 0;
  return row;
}

HandLogRow GameRoom::HandLogRowOf(const std::set<int>& dealt_in) {
  HandLogRow row;
  row.desk_guid = desk_guid_;
  row.hand_no = game_count_;
  row.mids = dealt_in;
  row.game_type = GetCommPlayType()->m_gameid();
  row.room_id = GetID();
  row.time_len = static_cast<int>(Now() - game_start_time_);
  row.creater_mid = static_cast<uint32_t>(creater_mid_);
  return row;
}

void GameRoom::WritePlayerRoomRow(const std::string& play_log_db, PlayerRoomRow row) {
  auto write = [play_log_db, row](const std::string& club_name) mutable {
    row.club_name = club_name;
    const std::string sql = PlayerRoomStatement(play_log_db, row);
    if (!sql.empty()) Tracer::getInstance()->WriteLog(sql);
  };
  if (row.club_id <= 0) {
    write("");  // a player who plays for no club: there is no name to read
    return;
  }
  // A club may be renamed during the session: each row shows the name it has when written.
  AccountStore::Get().ReadClubNameAside(row.club_id, write);
}
