#pragma once
// The SQL text of the play-log records that the seated rooms (hold'em, Big Pineapple) write:
// the room row (`room_log`), its chips update, the hand row (`game_log`), the player row
// (`player_room_log`), the gift row (`giftgiving_log`) and the calls of the statistics
// procedures. Each builder answers the whole statement, or an empty text (after an ERROR line)
// when no statement may be sent; it never sends anything itself. The room and hand rows, whose
// blobs grow with the session and the hand, answer their statements in order: the one statement
// when it fits a packet to the logger, else the record in parts (RecordParts). Every text from
// outside (names) is escaped, every protobuf blob serialised and escaped; the blobs are read
// while the statement is built and are not kept.

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "Common/decimal_double.h"

namespace google::protobuf {
class Message;
}  // namespace google::protobuf

// A list of ids as the play log stores it: every id in ascending order, each followed by "|"
// (1001 and 1002 give "1001|1002|"); the empty set gives "".
std::string PlayLogIdList(const std::set<int>& ids);

// The room's row, REPLACEd at creation and after every hand.
struct RoomLogRow {
  int64_t desk_guid = 0;
  std::set<int> mids;  // everybody who played in the session
  std::string room_name;
  int room_id = 0;
  const google::protobuf::Message* summary = nullptr;       // `data`; null writes ''
  uint32_t creater_mid = 0;
  int club_id = 0;
  int player_max = 0;
  int game_id = 0;
  int status = 0;                                           // 1 once a hand was started
  const google::protobuf::Message* applications = nullptr;  // `apply_data`; null writes ''
  const google::protobuf::Message* gold = nullptr;          // `gold_data`; null writes ''
};
std::vector<std::string> RoomLogStatements(const std::string& play_log_db,
                                           const RoomLogRow& row);

// The chips of the table at a hand's start, into the room's row.
std::string RoomGoldStatement(const std::string& play_log_db,
                              const google::protobuf::Message& gold, int64_t desk_guid);

// One hand's row.
struct HandLogRow {
  int64_t desk_guid = 0;
  int hand_no = 0;  // the hand's number in the session (column `game_id`)
  const google::protobuf::Message* text = nullptr;    // the text history; null writes ''
  const google::protobuf::Message* replay = nullptr;  // null writes ''
  const google::protobuf::Message* brief = nullptr;   // the hand summary; null writes ''
  std::set<int> mids;                                 // the players dealt in
  int game_type = 0;                                  // the game id of the options
  int room_id = 0;
  int time_len = 0;  // seconds since the hand started
  uint32_t creater_mid = 0;
  bool robot_game = false;
};
std::vector<std::string> HandLogStatements(const std::string& play_log_db,
                                           const HandLogRow& row);

// One player's row of a session under one club, REPLACEd after every hand and at the final
// report. Amounts are written with six decimals.
struct PlayerRoomRow {
  int64_t desk_guid = 0;
  int room_type = 0;  // 1 normal, 2 with insurance, 3 official club, 4 official with insurance
  int room_id = 0;
  int room_time = 0;  // minutes
  std::string room_name;
  std::string create_name;
  int creater_mid = 0;
  double sblind = 0;
  double base_score = 0;
  int pos = 0;  // the seat mark, 0 when not seated
  int total_count = 0;
  std::string nickname;
  int mid = 0;
  int club_id = 0;
  std::string club_name;
  double take_out = 0;
  double bubi = 0;
  double safe_take_in = 0;
  double safe_win = 0;
  double safe_total = 0;
  double club_safe = 0;
  double safe = 0;
  double win_score = 0;
  double fuwu_rate = 0;
  double fuwu_cost = 0;
  double base_score_heji = 0;
  double small_blind_heji = 0;
  double big_blind_heji = 0;
  int64_t begin_time = 0;
  int64_t end_time = 0;
  int game_type = 0;
};
std::string PlayerRoomStatement(const std::string& play_log_db, const PlayerRoomRow& row);

// A gift sent at the table.
std::string GiftStatement(const std::string& play_log_db, int sender_id, int receiver_id,
                          int item_id);

// One player's statistics of one hand (flags are 0 or 1).
struct HandStatRow {
  int mid = 0;
  int first_hand = 0;  // the room's first hand
  fund_type profit = 0;
  int put_in = 0;  // money put in voluntarily
  int raised_early = 0;
  int allin = 0;
  int saw_flop = 0;
  int saw_turn = 0;
  int saw_river = 0;
  int stayed = 0;
  int three_bet = 0;
  int calls = 0;
  int raises = 0;
  int showdown = 0;
  int won = 0;
};
// The call of Log_Round (club-fund rooms, with `club_id`) or LogRoundGold (gold rooms).
std::string LogRoundStatement(const HandStatRow& row, bool gold_room, int club_id);
// The call of Log_Record (club-fund rooms) or LogRecordGold (gold rooms): the hand's money.
std::string LogRecordStatement(int mid, bool gold_room, int club_id, fund_type bubi,
                               fund_type fee, fund_type profit);
