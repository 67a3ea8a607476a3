// The rows of the play log every room fills alike; what a game shows of a hand is its own.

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
