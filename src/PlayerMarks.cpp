// A player's small account facts: statistics and VIP level, marks on other players, hand
// collections, bet-button settings, hiding, agents, clubs, block list and banker set.
#include <algorithm>

#include "Common/RedisWrapper.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "Common/utf8_text.h"
#include "db/DataLayer.h"
#include "src/money/AccountStore.h"
#include "src/ConfigMgr.h"
#include "src/Player.h"
#include "src/RefusalLine.h"
#include "src/ServerGlobals.h"

namespace {

// Failure answer of the int-returning writes below; the interface promises callers 0 or -101, so
// the value must stay as it is.
const int kDbError = -101;  // ERROR_PHP_DB_ERROR

// One integer column of the own account row; 0 after an ERROR line (`failure` and the
// statement) unless there is exactly one row.
int AccountColumn(const char* op, const std::string& sql, const char* column,
                  const char* failure = "read data failed,sql:") {
  // The query runs on each call and nothing is kept, so the getters built on this see the row as
  // stored now, not as it was when the account was loaded.
  auto rows = DataLayer::getInstance()->Query(sql);
  // A caller cannot tell this 0 from a stored 0; the ERROR line is the only trace of the
  // difference.
  if (rows == nullptr || rows->RowCount() != 1) {
    FLOG_AS(ERROR, op) << failure << sql;
    return 0;
  }
  return static_cast<int>(rows->GetItemLong(0, column));
}

// A database named by a caller goes into SQL only when it is a plain identifier.
bool CheckedDb(const char* op, const std::string& db) {
  // Escape() serves quoted values, whereas this name goes between backticks as an identifier, so
  // it has to be checked instead. Each method that takes a database name must pass through here
  // before building its SQL.
  if (IsSqlIdentifier(db)) return true;
  FLOG_AS(ERROR, op) << "refused database name:" << db;
  return false;
}

// Whether `member` is in the Redis set `key`; false when Redis failed (logged there).
bool SetHas(const std::string& key, const std::string& member) {
  // Fetches the whole set and searches it here, so the cost grows with the set. After a failure
  // the list has no match, and the answer is the same as for an absent member.
  std::vector<std::string> members;
  CRedisWrapper::getInstance()->smembers(key, members);
  return std::find(members.begin(), members.end(), member) != members.end();
}

// One set per server id: with g_server_id 3 the key ends in ":3". The three banker methods at the
// end of the file must all build their key here, or they would stop seeing each other's entries.
std::string DealerKey() {
  return CRedisWrapper::kKey_PlayerDealer + ":" + std::to_string(g_server_id);
}

}  // namespace

int32_t Player::get_bet_rate() {
  return AccountColumn(__FUNCTION__,
                       Sprintf("SELECT `bet_rate` FROM `user` WHERE `user`.`Id` = %d; ", uid_),
                       "bet_rate");
}

int32_t Player::get_vip() {
  return AccountColumn(__FUNCTION__,
                       Sprintf("SELECT `vip` FROM `user` WHERE `user`.`Id` = %d; ", uid_), "vip");
}

// A failed read gives 0, which means the player may chat.
int32_t Player::getMuted() {
  return AccountColumn(__FUNCTION__, Sprintf("SELECT `jinyan` FROM `user` WHERE `Id` = %d;", uid_),
                       "jinyan");
}

// The database does the subtraction with the same NOW() that update_hide_time stores, so this
// server's own clock plays no part. Hidden at 12:00:00 and asked at 12:01:30, the answer is 90.
int Player::get_hide_time() {
  return AccountColumn(__FUNCTION__,
                       Sprintf("select TIMESTAMPDIFF(SECOND,`hide_time`,NOW()) hide_time_t  from "
                               "`user`  where `Id`=%d;",
                               uid_),
                       "hide_time_t", "select data failed,sql:");
}

// Writes the column only; the list behind get_oper_options is not touched here, so a caller who
// wants both in step must change that list as well.
int Player::update_oper_options(const std::string& text) {
  DataLayer* db = DataLayer::getInstance();
  const std::string sql = Sprintf("UPDATE `user` SET `personal_set`='%s' where `Id`=%d;",
                                  db->Escape(text).c_str(), uid_);
  if (db->Exec(sql) > 0) return 0;
  // No row changed: mostly a client sending the settings he already has, which is no fault (a
  // failed statement the data layer has logged as one).
  REFUSAL_LOG(static_cast<int64_t>(uid_)) << "opdate data failed,sql:" << sql;
  return kDbError;
}

void Player::update_hide_time() {
  // Robot derives from Player and can arrive here too; the check keeps a robot's call from writing
  // to the account table.
  if (GetType() == ROBOT_TYPE) return;
  DataLayer::getInstance()->Exec(
      Sprintf("update `user` set `hide_time`=NOW() where `Id`=%d;", uid_));
}

// The condition on `free_delay` makes a repeated call change nothing. The result is dropped, so
// the caller does not learn whether the row was updated.
void Player::update_free_delay() {
  DataLayer::getInstance()->Exec(
      Sprintf("update `user` set `free_delay`=1 where `Id`=%d and `free_delay`=0;", uid_));
}

void Player::InitOperOptions() {
  // With a pot of 300 these pairs stand for bets of 150, 200 and 300. The loop takes each pair by
  // copy because add_oper_options wants a non-const reference, which the elements of an
  // initializer list cannot give.
  for (std::vector<int> pair : {std::vector<int>{1, 2}, {2, 3}, {1, 1}}) add_oper_options(pair);
}

bool Player::check_mark_islimit() {
  const std::string sql = Sprintf(
      "SELECT count(1) as t_sum FROM `user_mark` WHERE `user_mark`.`src_mid` = %d; ", uid_);
  auto rows = DataLayer::getInstance()->Query(sql);
  if (rows == nullptr || rows->RowCount() == 0) {
    FLOG(ERROR) << "read data failed,sql:" << sql;
    // With the count unknown, the answer is that the limit is reached, so no mark is added on a
    // failed read.
    return true;
  }
  // The limit itself is already too many: with remark_limit 10, nine marks leave room for one more
  // and ten do not. get_vip() runs a second query and gives 0 on failure, so the limit of level 0
  // then applies. set_mark does not make this check; its caller has to.
  return rows->GetItemLong(0, "t_sum") >= ConfigMgr::getInstance()->GetVipCfg(get_vip())->remark_limit;
}

void Player::get_mark(int dst_mid, std::vector<std::string>& out) {
  auto rows = DataLayer::getInstance()->Query(
      Sprintf("SELECT `remark`, `playmark` FROM `user_mark` WHERE `user_mark`.`src_mid` = %d "
              "and `user_mark`.`dst_mid`=%d; ",
              uid_, dst_mid));
  // A failed query and a missing mark look alike to the caller. Otherwise both texts are appended
  // together, remark first, so their position tells them apart.
  if (rows == nullptr || rows->RowCount() != 1) return;
  out.push_back(rows->GetItemString(0, "remark"));
  out.push_back(rows->GetItemString(0, "playmark"));
}

int Player::set_mark(int dst_mid, const std::string& remarks, const std::string& playmark) {
  // Measured before escaping, since the added escape characters are not part of the stored text.
  // One text over the limit refuses both, and nothing is written.
  if (StoredLength(remarks) > kMaxMarkLength || StoredLength(playmark) > kMaxMarkLength) {
    FLOG(WARNING) << "mark too long, dst_mid:" << dst_mid;
    return kDbError;
  }
  DataLayer* db = DataLayer::getInstance();
  const std::string remark_text = db->Escape(remarks);
  const std::string play_text = db->Escape(playmark);
  // Insert and overwrite are one statement, so no lookup is needed first. Each escaped text
  // appears twice, once for either case, and the arguments must keep that order.
  const std::string sql = Sprintf(
      "INSERT INTO `user_mark` (`src_mid`, `dst_mid`, `remark`, `playmark`) VALUES (%d, %d, "
      "'%s', '%s') ON  DUPLICATE key update `remark` = '%s', `playmark`= '%s';",
      uid_, dst_mid, remark_text.c_str(), play_text.c_str(), remark_text.c_str(),
      play_text.c_str());
  // Zero is success here, unlike in update_oper_options: MySQL reports 0 rows when the mark
  // already holds these same texts.
  if (db->Exec(sql) >= 0) return 0;
  FLOG(ERROR) << "insert data failed,sql:" << sql;
  return kDbError;
}

std::string Player::get_text_data(int64_t desk_guid, int count, const std::string& game_db,
                                  int* videoid, int* log_time) {
  // `count` is matched against the `game_id` column. Both outputs are written only after the row
  // check, so every early return leaves them untouched.
  if (!CheckedDb(__FUNCTION__, game_db)) return "";
  auto rows = DataLayer::getInstance()->Query(
      Sprintf("SELECT `id`,`text_data`,UNIX_TIMESTAMP(`log_time`) AS log_time FROM "
              "`%s`.`game_log` WHERE `desk_guid`=%ld and `game_id`=%d ; ",
              game_db.c_str(), static_cast<long>(desk_guid), count));
  if (rows == nullptr || rows->RowCount() != 1) return "";
  *videoid = static_cast<int>(rows->GetItemLong(0, "id"));
  *log_time = static_cast<int>(rows->GetItemLong(0, "log_time"));
  return rows->GetItemString(0, "text_data");
}

bool Player::is_collection_text(int videoid, const std::string& game_db) {
  if (!CheckedDb(__FUNCTION__, game_db)) return false;
  const std::string sql = Sprintf(
      "SELECT count(1) as my_count FROM `%s`.`game_collection` WHERE `Id`=%d and `videoId`=%d ; ",
      game_db.c_str(), uid_, videoid);
  auto rows = DataLayer::getInstance()->Query(sql);
  // A count query yields one row even when nothing matches, so any other row count means the read
  // failed.
  if (rows == nullptr || rows->RowCount() != 1) {
    FLOG(ERROR) << "select data failed,sql:" << sql;
    return false;
  }
  // `Id` in this table is the player's id, not a row number. Comparing with exactly 1 relies on
  // insert_collection keeping a pair only once.
  return rows->GetItemLong(0, "my_count") == 1;
}

int Player::insert_collection(int videoid, const std::string& game_db) {
  if (!CheckedDb(__FUNCTION__, game_db)) return kDbError;
  // A hand collected twice stays collected once.
  const std::string sql =
      Sprintf("insert ignore into `%s`.`game_collection` (`Id`,`videoId`) values (%d, %d); ",
              game_db.c_str(), uid_, videoid);
  // An ignored duplicate changes 0 rows and still counts as success.
  if (DataLayer::getInstance()->Exec(sql) >= 0) return 0;
  FLOG(ERROR) << "insert data failed,sql:" << sql;
  return kDbError;
}

int Player::delete_collection(int videoid, const std::string& game_db) {
  if (!CheckedDb(__FUNCTION__, game_db)) return kDbError;
  const std::string sql =
      Sprintf("delete from `%s`.`game_collection` where `Id`=%d and `videoId`=%d ; ",
              game_db.c_str(), uid_, videoid);
  // Removing a hand that was not collected affects 0 rows and also answers 0.
  if (DataLayer::getInstance()->Exec(sql) >= 0) return 0;
  FLOG(ERROR) << "delete data failed,sql:" << sql;
  return kDbError;
}

// The rate is handed on as the stored text, without parsing. There are three outcomes: "0" without
// an agent, "0.5" when the rate cannot be read or the agent does not have exactly one row,
// otherwise the column. The first parameter is not used.
std::string Player::get_agent_profit_rate(int, int agent_id) {
  if (agent_id <= 0) return "0";
  if (!CheckedDb("get_agent_profit_rate", g_office_db)) return "0.5";
  const std::string sql = Sprintf("SELECT `rate` FROM `%s`.`agent_level` WHERE `agent_id` = %d;",
                                  g_office_db.c_str(), agent_id);
  FLOG(INFO) << "sql:" << sql;
  auto rows = DataLayer::getInstance()->Query(sql);
  if (rows == nullptr || rows->RowCount() != 1) {
    FLOG(ERROR) << "select data failed,sql:" << sql;
    return "0.5";
  }
  return rows->GetItemString(0, "rate");
}

int Player::get_agent_id(int mid) {
  return AccountColumn(__FUNCTION__, Sprintf("SELECT `bind_agent` FROM `user` WHERE `Id` = %d;", mid),
                       "bind_agent");
}

// Reads the same column as get_agent_id, but a missing account gives 0 without an ERROR line from
// here.
int Player::get_agent_id_v2(int mid) {
  auto rows = DataLayer::getInstance()->Query(
      Sprintf("select `bind_agent` from `user` where `Id` = %d;", mid));
  if (rows == nullptr || rows->RowCount() == 0) return 0;
  return static_cast<int>(rows->GetItemLong(0, "bind_agent"));
}

std::string Player::get_club_name(int club_id) {
  return AccountStore::Get().GetClubName(club_id);
}

// An empty result covers a failed query and an unknown club alike.
std::string Player::get_club_img(int club_id) {
  auto rows = DataLayer::getInstance()->Query(
      Sprintf("select `club_img` from `club` where `club_id`=%d;", club_id));
  if (rows == nullptr || rows->RowCount() != 1) return "";
  return rows->GetItemString(0, "club_img");
}

// A failed query answers false, the same as an id that is not in the table.
bool Player::in_robot_db(int mid) {
  auto rows = DataLayer::getInstance()->Query(
      Sprintf("select `mid` from `robot` where `mid` = %d;", mid));
  return rows != nullptr && rows->RowCount() > 0;
}

// The check runs one way: for mid 5 and target 9 it looks for "9" in the set of player 5, and says
// nothing about the set of player 9. If Redis fails, the target counts as not listed.
bool Player::CheckPlayerinBlackList(int mid, int target_mid) {
  return SetHas(CRedisWrapper::kKey_PlayerBlack + ":" + std::to_string(mid),
                std::to_string(target_mid));
}

int Player::SetRedisPlayerDealer(int mid) {
  // Starts false, so a call that never sets it is answered with -1.
  bool added = false;
  CRedisWrapper::getInstance()->sadd(DealerKey(), std::to_string(mid), added);
  return added ? 0 : -1;
}

int Player::DelRedisPlayerDealer(int mid) {
  bool removed = false;
  CRedisWrapper::getInstance()->srem(DealerKey(), std::to_string(mid), removed);
  return removed ? 0 : -1;
}

// False can also mean that Redis failed, not only that the player is absent from this server's
// set.
bool Player::CheckRedisPlayerDealer(int mid) { return SetHas(DealerKey(), std::to_string(mid)); }
