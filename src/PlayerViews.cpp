// The profile cards a player at a table asks for: the other player's profile, the marks the
// asker set on him, his hiding, and his statistics of the last seven days. Reads only.
#include <cmath>

#include "Common/CfgReader/PlayTypeCfgReader.h"
#include "Common/dezhou.pb.h"
#include "Common/func_log.h"
#include "Common/helper.h"
#include "db/DataLayer.h"
#include "src/ConfigMgr.h"
#include "src/Player.h"
#include "src/RefusalLine.h"

namespace {

constexpr long kHideSeconds = 86400;  // a paid hiding lasts one day

// 100 * a / b to the nearest whole number, halves away from zero; 0 when b is 0.
int32_t Rate(long a, long b) {
  // The factor 100.0 makes the whole expression floating point, so nothing is cut off before
  // rounding: 1 of 8 is 12.5 and gives 13, where integer division would give 12.
  return b == 0 ? 0 : static_cast<int32_t>(std::lround(100.0 * a / b));
}

// How often a player raises rather than calls, as a percentage capped at 100.
int32_t ExtremeRate(long raises, long calls) {
  // Five raises against four calls give 100, and so do two raises without a call; three raises
  // against four calls fall through and give 75.
  if (raises > calls || (calls <= 0 && raises > 0)) return 100;
  // With no calls the divisor becomes 1; only a player without raises gets here that way, so his
  // rate is 0.
  return Rate(raises, calls == 0 ? 1 : calls);
}

// The application log database, when it is a plain identifier; else empty after an ERROR
// line from `view`.
std::string CheckedDb(const char* view, const std::string& db) {
  // The name is pasted between backticks into the statement text, so anything but a plain
  // identifier could change the statement itself.
  if (IsSqlIdentifier(db)) return db;
  FLOG_AS(ERROR, view) << "refused database name:" << db;
  return "";
}

// Ends in "FROM " so that the caller appends the table and its conditions. Sums without GROUP BY
// yield exactly one row even when no record matches, which is what LoadPlayerInfo's row check
// relies on.
const char kHoldemSums[] =
    "SELECT SUM(`room_count`) room_count, SUM(`score`) total_score, SUM(`game_count`) "
    "game_count, SUM(`bet_count`) bet_count, SUM(`preflop_count`) preflop_count, "
    "SUM(`allin_count`) allin_count, SUM(`three_bet_count`) three_bet_count, SUM(`win_count`) "
    "win_count, SUM(`call_count`) call_count, SUM(`raise_count`) raise_count, "
    "SUM(`show_card_count`) show_card_count, SUM(`allin_win_count`) allin_win_count, "
    "SUM(`show_win_count`) show_win_count, SUM(`bet_win_count`) bet_win_count FROM ";

}  // namespace

// Fills everything of the card except the statistics, and tells through `show_stat` whether the
// asker may see those. On false neither `rsp` nor `show_stat` has been touched. `view` is the
// calling handler's name, under which the log lines appear.
bool Player::LoadProfile(const char* view, int dst_mid, proto_dezhou::CProtoRspPlayerInfo* rsp,
                         bool* show_stat) {
  // The asker's id stands in the join condition, not in WHERE: a player he never marked still
  // yields a row, with the two mark columns NULL, instead of vanishing from the result.
  const std::string sql = Sprintf(
      "select `Sex`, `Nike`, `HeadImageUrl`, `NumsCard2`,TIMESTAMPDIFF(SECOND,`hide_time`,NOW()) "
      "hide_time_t, `hide_open`,`user_mark`.`remark`, `user_mark`.`playmark` from `user` left "
      "join `user_mark` on `user`.`Id` = `user_mark`.`dst_mid` and `user_mark`.`dst_mid`=%d and "
      "`user_mark`.`src_mid`=%d where `Id` =%d;",
      dst_mid, uid_, dst_mid);
  auto rows = DataLayer::getInstance()->Query(sql);
  // No result at all means that the query failed, which is logged as an error; a wrong number of
  // rows is handled apart below.
  if (rows == nullptr) {
    FLOG_AS(ERROR, view) << "LoadPlayerInfo ERROR! sql:" << sql;
    return false;
  }
  // Zero rows mean an unknown id. More than one, as several mark rows for the same pair would
  // give, is refused as well.
  if (rows->RowCount() != 1) {
    // A profile of nobody: the client's request, not our fault.
    REFUSAL_LOG_AS(this, view) << "LoadPlayerInfo ERROR! sql:" << sql;
    return false;
  }
  rsp->set_gender(static_cast<int32_t>(rows->GetItemLong(0, "Sex")));
  rsp->set_nickname(rows->GetItemString(0, "Nike"));
  rsp->set_img_url(rows->GetItemString(0, "HeadImageUrl"));
  rsp->set_mid(dst_mid);
  rsp->set_gold(std::to_string(rows->GetItemLong(0, "NumsCard2")));
  rsp->set_remarks(rows->GetItemString(0, "remark"));
  rsp->set_playmark(rows->GetItemString(0, "playmark"));

  // Seconds from the start of the hiding to now, by the database's clock on both ends.
  const long since_hidden = rows->GetItemLong(0, "hide_time_t");
  const bool within_day = since_hidden < kHideSeconds;
  // The day may still run while the switch `hide_open` is off: the player is then visible, yet his
  // cost below stays 0, because that depends on the day alone.
  const bool hidden = within_day && rows->GetItemLong(0, "hide_open") == 1;
  const bool self = static_cast<uid_type>(dst_mid) == uid_;
  rsp->set_hide(hidden);
  // Only the player himself learns the time left; for others the field stays unset. A hiding begun
  // 3600 seconds ago leaves 82800.
  if (within_day && self) rsp->set_hide_time(static_cast<int32_t>(kHideSeconds - since_hidden));
  // While the paid day runs the cost is reported as 0, afterwards as the configured price.
  rsp->set_hide_cost(within_day ? 0 : ConfigMgr::getInstance()->GetHideCost());
  *show_stat = self || !hidden;
  return true;
}

// Fills the profile first and the hold'em statistics after it, so each early return past the
// profile leaves a usable card without `stat`.
void Player::LoadPlayerInfo(int dst_mid, proto_dezhou::CProtoRspPlayerInfo* rsp, int club_id,
                            bool, int gold_type) {
  // Robots are answered from their own table and get no statistics, so this must come before
  // LoadProfile, which looks in `user`.
  if (in_robot_db(dst_mid)) {
    LoadRobotPlayerInfo(dst_mid, rsp);
    return;
  }
  bool show_stat = false;
  // A hidden player ends here without a log line: his profile is filled and only the statistics
  // are left out.
  if (!LoadProfile(__FUNCTION__, dst_mid, rsp, &show_stat) || !show_stat) return;
  const std::string db =
      CheckedDb(__FUNCTION__, PlayTypeCfgReader::getInstance()->GetAppLogDbByType());
  if (db.empty()) return;
  std::string sql;
  // Type 0 sums the records of one club, type 1 the gold records whatever the club. For another
  // type `sql` stays empty.
  if (gold_type == 0) {
    // The window counts calendar days and includes today: on the 10th it takes rows dated from the
    // 3rd on.
    sql = std::string(kHoldemSums) +
          Sprintf("`%s`.`record_log` WHERE `mid`= %d And `date` >= DATE_SUB(CURDATE(), INTERVAL 7 "
                  "DAY) AND `club_id` = %d;",
                  db.c_str(), dst_mid, club_id);
  } else if (gold_type == 1) {
    sql = std::string(kHoldemSums) +
          Sprintf("`%s`.`record_gold_log` WHERE `mid`= %d And `date` >= DATE_SUB(CURDATE(), "
                  "INTERVAL 7 DAY);",
                  db.c_str(), dst_mid);
  }
  // An empty statement is never sent; it becomes a null result and ends in the same ERROR line as
  // a failed query.
  auto rows = sql.empty() ? nullptr : DataLayer::getInstance()->Query(sql);
  if (rows == nullptr || rows->RowCount() != 1) {
    FLOG(ERROR) << "LoadPlayerInfo ERROR! sql:" << sql;
    return;
  }
  // These four counts are read up front because they serve as divisors below; where one is 0, Rate
  // gives 0.
  const long games = rows->GetItemLong(0, "game_count");
  const long bets = rows->GetItemLong(0, "bet_count");
  const long show_cards = rows->GetItemLong(0, "show_card_count");
  const long allins = rows->GetItemLong(0, "allin_count");
  proto::CProtoRspPlayerStat* stat = rsp->mutable_stat();
  stat->set_room_count(static_cast<int32_t>(rows->GetItemLong(0, "room_count")));
  stat->set_total_score(score_value_type(rows->GetItemDouble(0, "total_score")).str(1));
  stat->set_game_count(static_cast<int32_t>(games));
  stat->set_allin_count(static_cast<int32_t>(allins));
  // The rates have different bases: 200 games with 50 bets, 20 of them won, give a bet rate of 25
  // (of games) and a bet win rate of 40 (of bets).
  stat->set_bet_rate(Rate(bets, games));
  stat->set_preflop_rate(Rate(rows->GetItemLong(0, "preflop_count"), games));
  stat->set_all_rate(Rate(rows->GetItemLong(0, "allin_win_count"), allins));
  stat->set_three_bet_rate(Rate(rows->GetItemLong(0, "three_bet_count"), games));
  stat->set_showcard_rate(Rate(show_cards, games));
  stat->set_bet_win_rate(Rate(rows->GetItemLong(0, "bet_win_count"), bets));
  stat->set_extreme_rate(
      ExtremeRate(rows->GetItemLong(0, "raise_count"), rows->GetItemLong(0, "call_count")));
  stat->set_showcard_win_rate(Rate(rows->GetItemLong(0, "show_win_count"), show_cards));
}

// Works like LoadPlayerInfo after the robot check, but the query returns one row per `param`
// value, and FillRoomStats adds the rows up and counts each as a room.
void Player::LoadPlayerInfoBigpinea(int dst_mid, proto_dezhou::CProtoRspPlayerInfo* rsp,
                                    int club_id, int gold_type) {
  bool show_stat = false;
  if (!LoadProfile(__FUNCTION__, dst_mid, rsp, &show_stat) || !show_stat) return;
  const std::string db =
      CheckedDb(__FUNCTION__, PlayTypeCfgReader::getInstance()->GetAppLogDbByType());
  if (db.empty()) return;
  // `gold_type` picks the table; any other value gives null, hence an empty statement, no query
  // and the ERROR line at the end.
  const char* table = gold_type == 0 ? "gold_log" : gold_type == 1 ? "card_log" : nullptr;
  const std::string sql =
      table == nullptr
          ? std::string()
          : Sprintf("SELECT COUNT(*) AS game_count , SUM(`change`) AS total_score FROM "
                    "`%s`.`%s` WHERE `mid` = %d AND `club_id` = %d AND `game_id` = 25 AND "
                    "`type` = 15 AND DATE_SUB(CURDATE(), INTERVAL 7 DAY) <= DATE(`log_time`) "
                    "GROUP BY `param` ;",
                    db.c_str(), table, dst_mid, club_id);
  auto rows = sql.empty() ? nullptr : DataLayer::getInstance()->Query(sql);
  // With GROUP BY, a player without a matching record yields no row at all, so he too ends in this
  // line, with `stat` unset.
  if (!FillRoomStats(rows.get(), 0, rsp)) FLOG(ERROR) << "LoadPlayerInfo ERROR! sql:" << sql;
}

// Here `gold_type` is a condition of the query rather than a choice of table, so every value leads
// to a query. Rows are grouped by room for FillRoomStats.
void Player::LoadPlayerInfoHundred(int dst_mid, proto_dezhou::CProtoRspPlayerInfo* rsp,
                                   int club_id, int gold_type) {
  bool show_stat = false;
  if (!LoadProfile(__FUNCTION__, dst_mid, rsp, &show_stat) || !show_stat) return;
  const std::string db = CheckedDb(__FUNCTION__, g_play_log_db);
  if (db.empty()) return;
  const std::string sql = Sprintf(
      "SELECT SUM(score) AS total_score, COUNT(*) AS game_count  FROM "
      "`%s`.`player_texas_hundred_log` WHERE `club_id` = %d AND `gameid` = 26 AND `mid` = %d AND "
      "DATE_SUB(CURDATE(), INTERVAL 7 DAY) <= DATE(`log_time`) AND `room_type` = %d  GROUP BY "
      "`roomid`;",
      db.c_str(), club_id, dst_mid, gold_type);
  auto rows = DataLayer::getInstance()->Query(sql);
  // Totals are written with one decimal for type 0 and as whole numbers otherwise.
  if (!FillRoomStats(rows.get(), gold_type == 0 ? 1 : 0, rsp)) {
    FLOG(ERROR) << "LoadPlayerInfo ERROR! sql:" << sql;
  }
}

// Adds up per-room rows into one statistic. It returns false before touching `rsp` when there is
// no row, so the caller can log and the card stays without `stat`. The result remains the
// caller's.
bool Player::FillRoomStats(IQueryResult* rows, int decimals,
                           proto_dezhou::CProtoRspPlayerInfo* rsp) {
  if (rows == nullptr || rows->RowCount() == 0) return false;
  long games = 0;
  score_value_type total = 0;
  for (size_t i = 0; i < rows->RowCount(); ++i) {
    games += rows->GetItemLong(i, "game_count");
    total += rows->GetItemDouble(i, "total_score");
  }
  proto::CProtoRspPlayerStat* stat = rsp->mutable_stat();
  // Each row is one group of the caller's query, so the number of rows is the number of rooms.
  stat->set_room_count(static_cast<int32_t>(rows->RowCount()));
  stat->set_total_score(total.str(decimals));
  stat->set_game_count(static_cast<int32_t>(games));
  stat->set_allin_count(0);
  // The callers' queries read only counts and scores, so there is nothing to compute rates from;
  // the loop sets each rate to 0 through its setter.
  for (auto set_rate :
       {&proto::CProtoRspPlayerStat::set_bet_rate, &proto::CProtoRspPlayerStat::set_preflop_rate,
        &proto::CProtoRspPlayerStat::set_all_rate, &proto::CProtoRspPlayerStat::set_bet_win_rate,
        &proto::CProtoRspPlayerStat::set_three_bet_rate,
        &proto::CProtoRspPlayerStat::set_extreme_rate,
        &proto::CProtoRspPlayerStat::set_showcard_rate,
        &proto::CProtoRspPlayerStat::set_showcard_win_rate}) {
    (stat->*set_rate)(0);
  }
  return true;
}

// Never fails towards the caller: whatever a query does not find is filled with 0 or an empty
// text, and the card still carries the requested id.
void Player::LoadRobotPlayerInfo(int dst_mid, proto_dezhou::CProtoRspPlayerInfo* rsp) {
  DataLayer* db = DataLayer::getInstance();
  auto robot = db->Query(
      Sprintf("select `name`, `sex`, `icon` , `score` from `bramel_pk`.`robot` where `mid` = %d;",
              dst_mid));
  const bool found = robot != nullptr && robot->RowCount() > 0;
  // The marks are read apart from the robot's row, so either may be missing without losing the
  // other.
  auto marks = db->Query(Sprintf(
      "select `remark`, `playmark` from `user_mark` where `src_mid` = %d and `dst_mid` = %d;",
      uid_, dst_mid));
  const bool marked = marks != nullptr && marks->RowCount() > 0;
  rsp->set_gender(found ? static_cast<int32_t>(robot->GetItemLong(0, "sex")) : 0);
  rsp->set_nickname(found ? robot->GetItemString(0, "name") : "");
  rsp->set_img_url(found ? robot->GetItemString(0, "icon") : "");
  rsp->set_mid(dst_mid);
  rsp->set_gold(score_value_type(found ? robot->GetItemDouble(0, "score") : 0).str(1));
  rsp->set_remarks(marked ? marks->GetItemString(0, "remark") : "");
  rsp->set_playmark(marked ? marks->GetItemString(0, "playmark") : "");
  // A robot is always shown as hidden, which agrees with a card that carries no statistics.
  rsp->set_hide(true);
  rsp->set_hide_cost(ConfigMgr::getInstance()->GetHideCost());
}
