/*
 * Turns row structs into SQL text, to be executed elsewhere. Where a play-log database is named,
 * UsableDb checks it first: the name is pasted between backticks, where string escaping gives no
 * protection. Names then go through EscapeString and messages through Blob or ProtoToEscapeString.
 * The room and hand builders describe their row in a LongRecord and leave it to RecordStatements,
 * with the length limit from Tracer, to answer one or several statements; the other builders
 * format a single text. The two statistics calls take no database name, so they skip the check and
 * give a statement for every input.
 */
#include "src/PlayLogRecords.h"

#include <sstream>

#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "src/RecordParts.h"

namespace {

// Whether `db` may name the schema of a statement; an ERROR line on behalf of `record` when
// not (an unconfigured play type has no play-log database).
bool UsableDb(const char* record, const std::string& db) {
  if (IsSqlIdentifier(db)) return true;
  FLOG_AS(ERROR, record) << "no play log database, db:" << db;
  return false;
}

// The result is already escaped: callers put it between quotes as it is, and escaping it a second
// time would change the stored bytes.
std::string Blob(const google::protobuf::Message* message) {
  return message == nullptr ? std::string() : ProtoToEscapeString(*message);
}

// int64_t is `long` on some platforms and `long long` on others; the cast makes the argument match
// %lld in the printf-style formats.
long long Int64(int64_t value) { return static_cast<long long>(value); }

}  // namespace

std::string PlayLogIdList(const std::set<int>& ids) {
  std::string out;
  for (int id : ids) out += std::to_string(id) + "|";
  return out;
}

std::vector<std::string> RoomLogStatements(const std::string& play_log_db,
                                           const RoomLogRow& row) {
  if (!UsableDb("LogRoomBrief", play_log_db)) return {};
  LongRecord record;
  record.table = Sprintf("`%s`.`room_log`", play_log_db.c_str());
  record.row = Sprintf("`desk_guid` = %lld", Int64(row.desk_guid));
  // The order here fixes the indexes in the callback below: blobs[0] is `data`, blobs[1]
  // `apply_data`, blobs[2] `gold_data`. Change both together.
  record.values = {{"data", Blob(row.summary)},
                   {"apply_data", Blob(row.applications)},
                   {"gold_data", Blob(row.gold)}};
  // Takes the blobs as an argument instead of reading record.values, so the same text can be built
  // around other blob contents. It captures by reference, so it must not outlive this call.
  record.statement = [&](const std::vector<std::string>& blobs) {
    // REPLACE drops an existing row with the same unique key and inserts a new one, so a column
    // left out of this list would fall back to its default instead of keeping its old value.
    return Sprintf(
        "REPLACE INTO `%s`.`room_log`(`desk_guid`,`mids`, `room_name`,`roomid`,`data`,"
        "`creater_mid`, `club_id`,`player_max`,`game_id`, `status`, `apply_data`, `gold_data`)  "
        "VALUE(%lld, '%s','%s',%d,'%s',%u,%d,%d,%d,%d,'%s','%s');",
        play_log_db.c_str(), Int64(row.desk_guid), PlayLogIdList(row.mids).c_str(),
        EscapeString(row.room_name).c_str(), row.room_id, blobs[0].c_str(), row.creater_mid,
        row.club_id, row.player_max, row.game_id, row.status, blobs[1].c_str(),
        blobs[2].c_str());
  };
  return RecordStatements(record, Tracer::LongestRecord());
}

std::string RoomGoldStatement(const std::string& play_log_db,
                              const google::protobuf::Message& gold, int64_t desk_guid) {
  if (!UsableDb("NotifyStartGame", play_log_db)) return "";
  // Touches one column and leaves the rest of the row alone; without a row for this desk_guid it
  // changes nothing. The next REPLACE from RoomLogStatements overwrites the value with its own
  // `gold`.
  return Sprintf("update `%s`.`room_log` set `gold_data` = '%s' where `desk_guid`= %lld;",
                 play_log_db.c_str(), ProtoToEscapeString(gold).c_str(), Int64(desk_guid));
}

std::vector<std::string> HandLogStatements(const std::string& play_log_db,
                                           const HandLogRow& row) {
  if (!UsableDb("LogGame", play_log_db)) return {};
  LongRecord record;
  record.table = Sprintf("`%s`.`game_log`", play_log_db.c_str());
  // A session has many hands, so the row needs both keys: desk_guid 5000 and hand 3 give
  // "`desk_guid` = 5000 AND `game_id` = 3".
  record.row = Sprintf("`desk_guid` = %lld AND `game_id` = %d", Int64(row.desk_guid), row.hand_no);
  record.values = {
      {"text_data", Blob(row.text)}, {"data", Blob(row.replay)}, {"brief", Blob(row.brief)}};
  record.statement = [&](const std::vector<std::string>& blobs) {
    // A plain INSERT, unlike the room row: an earlier row is not replaced.
    return Sprintf(
        "INSERT INTO `%s`.`game_log`(`desk_guid`,`game_id`,`text_data`, `data`,`brief`, `mids`, "
        "`game_type`,`room_id`,`time_len`, `creater_mid`, `is_robot_game`) VALUE(%lld, "
        "%d,'%s','%s','%s','%s', %d, %d, %d, %u, %d);",
        play_log_db.c_str(), Int64(row.desk_guid), row.hand_no, blobs[0].c_str(),
        blobs[1].c_str(), blobs[2].c_str(), PlayLogIdList(row.mids).c_str(), row.game_type,
        row.room_id, row.time_len, row.creater_mid, row.robot_game ? 1 : 0);
  };
  return RecordStatements(record, Tracer::LongestRecord());
}

std::string PlayerRoomStatement(const std::string& play_log_db, const PlayerRoomRow& row) {
  if (!UsableDb("LogPlayerRoom", play_log_db)) return "";
  std::ostringstream sql;
  // Without this, doubles print with six significant digits: 1234567.5 would become 1.23457e+06
  // instead of 1234567.500000. Integers are unaffected.
  sql << std::fixed;
  // Adds the quotes itself, so the chain below must not put any around a text() value.
  const auto text = [](const std::string& value) { return "'" + EscapeString(value) + "'"; };
  // Values are matched to columns by position alone; a new column has to go into the list and the
  // chain at the same place.
  sql << "REPLACE INTO `" << play_log_db
      << "`.`player_room_log`(`desk_guid`,`room_type`,`roomid`, `room_time`,`room_name`,"
         "`create_name`,`creater_mid`,`sblind`, `base_score`,`pos`, `total_count`, `nickname`, "
         "`mid`, `club_id`, `club_name`, `take_out`, `bubi`, `safe_take_in`, `safe_win`, "
         "`safe_total`, `club_safe`, `safe`, `win_score`, `fuwu_rate`, `fuwu_cost`, "
         "`base_score_heji`, `small_blind_heji`, `big_blind_heji`,`begin_time`,`end_time`,"
         "`game_type`)  VALUE("
      << row.desk_guid << "," << row.room_type << ",'" << row.room_id << "'," << row.room_time
      << "," << text(row.room_name) << "," << text(row.create_name) << "," << row.creater_mid
      << "," << row.sblind << "," << row.base_score << "," << row.pos << "," << row.total_count
      << "," << text(row.nickname) << "," << row.mid << "," << row.club_id << ","
      << text(row.club_name) << "," << row.take_out << "," << row.bubi << ","
      << row.safe_take_in << "," << row.safe_win << "," << row.safe_total << ","
      << row.club_safe << "," << row.safe << "," << row.win_score << "," << row.fuwu_rate << ","
      << row.fuwu_cost << "," << row.base_score_heji << "," << row.small_blind_heji << ","
      << row.big_blind_heji << "," << row.begin_time << "," << row.end_time << ","
      << row.game_type << ");";
  return sql.str();
}

std::string GiftStatement(const std::string& play_log_db, int sender_id, int receiver_id,
                          int item_id) {
  if (!UsableDb("LogGift", play_log_db)) return "";
  return Sprintf(
      "INSERT INTO `%s`.`giftgiving_log`(`sender_id`, `receiver_id`, `item_id`) "
      "VALUE(%d,%d,%d);",
      play_log_db.c_str(), sender_id, receiver_id, item_id);
}

// The third counter is the constant 1, and profit is rounded to one decimal. Player 1001 with
// first_hand 0, profit 12.5 and club 7 gives "CALL `Log_Round`(1001, 0, 1, 12.5, ..., 7);". The
// procedure name carries no schema, so it resolves in the connection's default database.
std::string LogRoundStatement(const HandStatRow& row, bool gold_room, int club_id) {
  // Both procedures take the same counters; the club-fund one adds the club at the end.
  const std::string counters = Sprintf(
      "%d, %d, %d, %.1lf, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d", row.mid,
      row.first_hand, 1, row.profit.GetValue(), row.put_in, row.raised_early, row.allin,
      row.saw_flop, row.saw_turn, row.saw_river, row.stayed, row.three_bet, row.calls,
      row.raises, row.showdown, row.won);
  if (gold_room) return "CALL `LogRoundGold`(" + counters + ");";
  return "CALL `Log_Round`(" + counters + Sprintf(", %d);", club_id);
}

// Here the club comes second, not last as in LogRoundStatement: player 1001, club 7, bubi 500, fee
// 2.5 and profit 20 give "CALL `Log_Record`(1001, 7, 500.0, 2.5, 1, 20.0);".
std::string LogRecordStatement(int mid, bool gold_room, int club_id, fund_type bubi,
                               fund_type fee, fund_type profit) {
  if (gold_room) {
    return Sprintf("CALL `LogRecordGold`(%d, %.1lf, %.1lf, %d, %.1lf);", mid, bubi.GetValue(),
                   fee.GetValue(), 1, profit.GetValue());
  }
  return Sprintf("CALL `Log_Record`(%d, %d, %.1lf, %.1lf, %d, %.1lf);", mid, club_id,
                 bubi.GetValue(), fee.GetValue(), 1, profit.GetValue());
}
