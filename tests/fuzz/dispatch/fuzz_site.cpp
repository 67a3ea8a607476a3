#include "fuzz_site.h"

#include <glog/logging.h>
#include <mysql.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "Common/RedisWrapper.h"
#include "bigpinea/BigPineaKind.h"
#include "db/DataLayer.h"
#include "dezhou/DeZhouRoomKind.h"
#include "hundred/HundredRoomKind.h"
#include "src/ConfigMgr.h"
#include "src/ServerGlobals.h"
#include "support/private_redis_server.h"
#include "support/service_endpoints.h"
#include "support/service_test.h"
#include "support/temp_dir.h"

namespace dispatchfuzz {
namespace {

constexpr const char* kDatabasePrefix = "fuzzdispatch";

struct MySqlCloser {
  void operator()(MYSQL* m) const { mysql_close(m); }
};
using MySqlHandle = std::unique_ptr<MYSQL, MySqlCloser>;

struct Site {
  std::string database;
  testsupport::ServiceEndpoints endpoints;
  std::map<std::string, std::string> clean_sums;  // table -> checksum of the clean copy
  std::set<std::string> kept;                     // the tables with rows in the clean copy
  MySqlHandle conn;  // this process's own link, for the restores between inputs
  std::unique_ptr<testsupport::PrivateRedisServer> redis;
};

Site& TheSite() {
  static Site site;
  return site;
}

MySqlHandle Connect(const testsupport::ServiceEndpoints& ep) {
  MySqlHandle conn(mysql_init(nullptr));
  mysql_options(conn.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (mysql_real_connect(conn.get(), ep.mysql_host.c_str(), ep.mysql_user.c_str(),
                         ep.mysql_password.c_str(), ep.mysql_database.c_str(), ep.mysql_port,
                         nullptr, 0) == nullptr) {
    std::fprintf(stderr, "dispatch fuzzer: MariaDB: %s\n", mysql_error(conn.get()));
    return nullptr;
  }
  return conn;
}

bool Run(MYSQL* conn, const std::string& sql) {
  if (mysql_query(conn, sql.c_str()) != 0) {
    std::fprintf(stderr, "dispatch fuzzer: %s | %s\n", mysql_error(conn), sql.c_str());
    return false;
  }
  if (MYSQL_RES* result = mysql_store_result(conn)) mysql_free_result(result);
  return true;
}

std::vector<std::string> Column(MYSQL* conn, const std::string& sql) {
  std::vector<std::string> values;
  if (mysql_query(conn, sql.c_str()) != 0) return values;
  MYSQL_RES* result = mysql_store_result(conn);
  if (result == nullptr) return values;
  while (MYSQL_ROW row = mysql_fetch_row(result)) values.emplace_back(row[0] ? row[0] : "");
  mysql_free_result(result);
  return values;
}

// Databases of fuzzer processes that died without dropping theirs (a crash is what a fuzzer
// is for) go before a new one is made. One named after this process's own id is such an
// orphan too: its process died and the id was given again (the machine reuses ids often).
void DropOrphans(MYSQL* conn) {
  const std::string prefix = kDatabasePrefix;
  for (const std::string& name : Column(conn, "SHOW DATABASES LIKE '" + prefix + "%'")) {
    const int pid = std::atoi(name.c_str() + prefix.size());
    if (pid > 0 && (pid == getpid() || kill(pid, 0) != 0)) {
      Run(conn, "DROP DATABASE IF EXISTS `" + name + "`");
    }
  }
}

void DropOwnDatabase() {
  if (MySqlHandle conn = Connect(TheSite().endpoints)) {
    Run(conn.get(), "DROP DATABASE IF EXISTS `" + TheSite().database + "`");
    Run(conn.get(), "DROP DATABASE IF EXISTS `" + TheSite().database + "_clean`");
  }
}

// Copies every table of `from` (with its rows when `rows`) and every view into `into`.
// The statement that makes `table` of `from` again, as an Aria table: Aria keeps the tables
// without a disk flush at every statement, which costs more than the requests; nothing the
// fuzzed server does relies on transactions of its own.
std::string AriaCreation(MYSQL* conn, const std::string& from, const std::string& table) {
  if (mysql_query(conn, ("SHOW CREATE TABLE `" + from + "`.`" + table + "`").c_str()) != 0) {
    return std::string();
  }
  MYSQL_RES* result = mysql_store_result(conn);
  MYSQL_ROW row = result != nullptr ? mysql_fetch_row(result) : nullptr;
  std::string text = row != nullptr && row[1] != nullptr ? row[1] : "";
  if (result != nullptr) mysql_free_result(result);
  const size_t engine = text.find("ENGINE=InnoDB");
  if (engine != std::string::npos) text.replace(engine, 13, "ENGINE=Aria");
  return text;
}

// Copies every table of `from` (with its rows when `rows`) and every view into `into`.
bool CopyTables(MYSQL* conn, const std::string& from, const std::string& into, bool rows) {
  // Views (robot settings) read through to the game database's rows.
  for (const std::string& view :
       Column(conn, "SHOW FULL TABLES FROM `" + from + "` WHERE Table_type = 'VIEW'")) {
    if (!Run(conn, "CREATE VIEW `" + into + "`.`" + view + "` AS SELECT * FROM `" + from + "`.`" +
                       view + "`")) {
      return false;
    }
  }
  for (const std::string& table :
       Column(conn, "SHOW FULL TABLES FROM `" + from + "` WHERE Table_type = 'BASE TABLE'")) {
    const std::string creation = AriaCreation(conn, from, table);
    if (creation.empty() || !Run(conn, "USE `" + into + "`") || !Run(conn, creation) ||
        (rows && !Run(conn, "INSERT INTO `" + into + "`.`" + table + "` SELECT * FROM `" + from +
                                "`.`" + table + "`"))) {
      return false;
    }
  }
  return true;
}

// Copies the stored procedures of `from` into `into`, their references to `from` turned into
// references to `into`.
bool CopyRoutines(MYSQL* conn, const std::string& from, const std::string& into) {
  for (const std::string& name :
       Column(conn,
              "SELECT `ROUTINE_NAME` FROM `information_schema`.`ROUTINES` WHERE "
              "`ROUTINE_SCHEMA` = '" +
                  from + "' AND `ROUTINE_TYPE` = 'PROCEDURE'")) {
    if (mysql_query(conn, ("SHOW CREATE PROCEDURE `" + from + "`.`" + name + "`").c_str()) != 0) {
      return false;
    }
    MYSQL_RES* result = mysql_store_result(conn);
    MYSQL_ROW row = result != nullptr ? mysql_fetch_row(result) : nullptr;
    std::string text = row != nullptr && row[2] != nullptr ? row[2] : "";
    if (result != nullptr) mysql_free_result(result);
    const std::string quoted_from = "`" + from + "`";
    for (size_t at = text.find(quoted_from); at != std::string::npos;
         at = text.find(quoted_from, at + into.size() + 2)) {
      text.replace(at, quoted_from.size(), "`" + into + "`");
    }
    if (text.empty() || !Run(conn, "USE `" + into + "`") || !Run(conn, text)) return false;
  }
  return true;
}

// Runs `script`, statements separated by semicolons, to its end; false (printed) at the first
// that failed.
bool RunScript(MYSQL* conn, const std::string& script) {
  mysql_set_server_option(conn, MYSQL_OPTION_MULTI_STATEMENTS_ON);
  int status = mysql_query(conn, script.c_str());
  while (status == 0) {
    if (MYSQL_RES* result = mysql_store_result(conn)) mysql_free_result(result);
    status = mysql_next_result(conn);
  }
  if (status > 0) std::fprintf(stderr, "dispatch fuzzer: %s\n", mysql_error(conn));
  mysql_set_server_option(conn, MYSQL_OPTION_MULTI_STATEMENTS_OFF);
  return status < 0;
}

// The settings of the hundred-player room and of the lottery (their settings rows and system
// bankers) as this tree's schema files make them, not as the game database's rows stand: other
// programs write their own settings there while they run (the end-to-end tests and the fault
// soak, which take turns only among themselves), and a copy taken meanwhile would play
// settings the fixed sessions' seeds were not chosen for.
bool TakeSettingsFromSchema(MYSQL* conn, const std::string& into) {
  if (!Run(conn, "USE `" + into + "`") ||
      !Run(conn, "DROP TABLE IF EXISTS `texas_100_game_config`, `texas_100_sys_dealer_player`, "
                 "`lottery_game_config`, `lottery_sys_dealer_player`")) {
    return false;
  }
  for (const char* file : {"45-hundred.sql", "52-lottery-service.sql"}) {
    const std::string path = std::string(VANTOR_SOURCE_TREE) + "/sql/" + file;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    if (!in.good() || !RunScript(conn, text.str())) {
      std::fprintf(stderr, "dispatch fuzzer: %s not loaded\n", path.c_str());
      return false;
    }
  }
  return true;
}

// The robot accounts in a table of this database's own, not the view onto the robot
// database that the game database has: robots' gold changes write their rows, which every
// input must find as they were set up, whatever other processes do with theirs.
bool AddRobots(MYSQL* conn) {
  if (!Run(conn, "DROP VIEW IF EXISTS `robot`") ||
      !Run(conn, "CREATE TABLE `robot` LIKE `bramel_pk`.`robot`")) {
    return false;
  }
  for (int play_type : {23, 24}) {
    const int first = FuzzSite::FirstRobotOf(play_type);
    for (int i = 0; i < kRobotCount; ++i) {
      const std::string mid = std::to_string(first + i);
      if (!Run(conn, "INSERT INTO `robot` (`mid`, `name`, `sex`, `icon`, `score`, `game_id`) "
                     "VALUES (" +
                         mid + ", 'robot" + mid + "', " + std::to_string(i % 2) + ", 'icon" +
                         mid + "', " + std::to_string(kRobotScore) + ", " +
                         std::to_string(play_type) + ")")) {
        return false;
      }
    }
  }
  return true;
}

// The game database's tables with their rows (the settings the rooms read; the rooms' own
// settings as the schema makes them), the log and office databases' tables empty (what the
// rooms read back of their records is then only what this process wrote), then the fuzzed
// players, their club and the official club; no official club but ours.
bool CopyGameDatabase(MYSQL* conn, const Site& site) {
  const std::string& into = site.database;
  const std::string& game = site.endpoints.mysql_database;
  if (!Run(conn, "CREATE DATABASE `" + into + "` CHARACTER SET utf8mb4") ||
      !CopyTables(conn, game, into, true) || !CopyRoutines(conn, game, into) ||
      !TakeSettingsFromSchema(conn, into)) {
    return false;
  }
  for (const char* logs : {"vantor_play_log", "vantor_app_log", "vantor_office"}) {
    if (!CopyTables(conn, logs, into, false) || !CopyRoutines(conn, logs, into)) return false;
  }
  const std::string club = std::to_string(kClub);
  const std::string official = std::to_string(kOfficialClub);
  const std::string creator = std::to_string(kFirstMid);
  bool ok = Run(conn, "USE `" + into + "`") &&
            Run(conn, "DELETE FROM `club` WHERE `club_type` = 1") &&
            Run(conn, "DELETE FROM `game_servers`") &&
            Run(conn,
                "INSERT INTO `club` (`club_id`, `club_name`, `creater_mid`, "
                "`allow_other_create`, `club_stat`, `club_type`) VALUES (" +
                    club + ", 'fuzz', " + creator + ", 1, 0, 0), (" + official + ", 'official', " +
                    creator + ", 1, 0, 1)");
  for (int i = 0; ok && i < kPlayerCount; ++i) {
    const std::string mid = std::to_string(kFirstMid + i);
    ok = Run(conn, "REPLACE INTO `user` (`Id`, `Nike`, `NumsCard2`, `user_type`) VALUES (" + mid +
                       ", 'fuzz" + std::to_string(i) + "', " + std::to_string(kStartingGold) +
                       ", " + std::to_string(i == kManager ? kManagerUserType : 0) + ")") &&
         Run(conn,
             "INSERT INTO `club_members` (`club_id`, `mid`, `position`, `club_fund`) "
             "VALUES (" +
                 club + ", " + mid + ", " + (i == 0 ? "1" : "0") + ", " +
                 std::to_string(kStartingFund) + "), (" + official + ", " + mid + ", 0, " +
                 std::to_string(kStartingFund) + ")");
  }
  return ok && AddRobots(conn) &&
         Run(conn,
             "INSERT INTO `game_servers` (server_id, play_type, room_count, "
             "maxplayer, maxseat) VALUES (" +
                 std::to_string(kServerId) + ", 23, 3, 9, 9)");
}

// The state of every table of `database`, by name: its checksum and its next automatic id,
// which a run moves on even when the rows it added are gone again (and which a hand's log
// number, read back by clients, comes from).
std::map<std::string, std::string> Checksums(MYSQL* conn, const std::string& database) {
  std::map<std::string, std::string> sums;
  std::string sql;
  for (const std::string& table :
       Column(conn, "SHOW FULL TABLES FROM `" + database + "` WHERE Table_type = 'BASE TABLE'")) {
    sql += (sql.empty() ? "CHECKSUM TABLE `" : ", `") + database + "`.`" + table + "`";
  }
  if (sql.empty() || mysql_query(conn, sql.c_str()) != 0) return sums;
  MYSQL_RES* result = mysql_store_result(conn);
  if (result == nullptr) return sums;
  while (MYSQL_ROW row = mysql_fetch_row(result)) {
    std::string name = row[0] ? row[0] : "";
    sums[name.substr(name.find('.') + 1)] = row[1] ? row[1] : "";
  }
  mysql_free_result(result);
  const std::string ids =
      "SELECT CONCAT(`TABLE_NAME`, ' ', IFNULL(`AUTO_INCREMENT`, 0)) FROM "
      "`information_schema`.`TABLES` WHERE `TABLE_SCHEMA` = '" +
      database + "' AND `TABLE_TYPE` = 'BASE TABLE'";
  for (const std::string& table_id : Column(conn, ids)) {
    const size_t space = table_id.rfind(' ');
    sums[table_id.substr(0, space)] += "/" + table_id.substr(space + 1);
  }
  return sums;
}

// The copy every input starts from: the tables that hold rows as set up, kept aside in
// "<database>_clean" (the others start empty).
bool KeepCleanCopy(MYSQL* conn, Site& site) {
  const std::string clean = site.database + "_clean";
  if (!Run(conn, "CREATE DATABASE `" + clean + "` CHARACTER SET utf8mb4")) return false;
  for (const std::string& table :
       Column(conn,
              "SELECT `TABLE_NAME` FROM `information_schema`.`TABLES` WHERE "
              "`TABLE_SCHEMA` = '" +
                  site.database +
                  "' AND `TABLE_TYPE` = 'BASE TABLE' "
                  "AND `TABLE_ROWS` > 0")) {
    const std::string creation = AriaCreation(conn, site.database, table);
    if (creation.empty() || !Run(conn, "USE `" + clean + "`") || !Run(conn, creation) ||
        !Run(conn, "INSERT INTO `" + clean + "`.`" + table + "` SELECT * FROM `" + site.database +
                       "`.`" + table + "`")) {
      return false;
    }
    site.kept.insert(table);
  }
  site.clean_sums = Checksums(conn, site.database);
  return !site.clean_sums.empty();
}

std::string PlayTypes(const std::string& play_log_db) {
  std::string types;
  for (int type = 23; type <= 27; ++type) {
    types += "<type type=\"" + std::to_string(type) + "\" play_log_db=\"" + play_log_db + "\"/>";
  }
  return types;
}

// The server's configuration files, read once by the configuration manager.
bool LoadConfiguration(const Site& site) {
  const testsupport::ServiceEndpoints& ep = site.endpoints;
  testsupport::TempDir dir;
  dir.Write("cfg.xml", "<config><cfg path=\"global.xml\"/><APP SID=\"" + std::to_string(kServerId) +
                           "\"/><DB host=\"" + ep.mysql_host + "\" port=\"" +
                           std::to_string(ep.mysql_port) + "\" user=\"" + ep.mysql_user +
                           "\" passwd=\"" + ep.mysql_password + "\" game_db=\"" + site.database +
                           "\" play_log_db=\"" + site.database + "\" app_log_db=\"" +
                           site.database + "\" office_db=\"" + site.database +
                           "\"/><cost league_cost=\"5\" hide_cost=\"2\"/>"
                           // The official club's rooms, when an input opens the club: a fund
                           // room of every seat count and ante at blind 1, and a gold room at
                           // blind 2 (a kind of room of its own for the robot schedule).
                           "<club official_club_room_limit=\"10\" "
                           "official_create_room_sb=\"1\" official_create_gold_room_sb=\"2\" "
                           "one_type_room_limit=\"1\" one_type_room_limit_gold=\"1\" "
                           // Robots have no address: a gold room that checks them seats one.
                           "check_ip=\"1\"/>"
                           "<client_min_version update_ver=\"0\"/></config>");
  // No chat price and no fee by blind: what a table charges comes from its own options.
  dir.Write("global.xml",
            "<config><vip_cfg><level level=\"0\" room_limit=\"3\" remark_limit=\"5\"/>"
            "</vip_cfg><chat_cost/><game_cost max_cost=\"300\"/>"
            "<play_types app_log_db=\"" +
                site.database + "\">" + PlayTypes(site.database) + "</play_types></config>");
  testsupport::ScopedWorkingDir cwd(dir.path());
  return ConfigMgr::getInstance()->Load(false) == 0 &&
         DataLayer::getInstance()->Init(nullptr, *ConfigMgr::getInstance()->GetAppCfg()) == 0;
}

// The robot schedule is a table of the robot database, which other programs write while they
// run (the schedule's own tests): the data layer's connection gets an empty table of its own in
// its place, which hides it from every statement of that connection, the rooms' reloads of the
// schedule among them.
bool HideSharedRobotSchedule() {
  return FuzzSite::Sql(
      "CREATE TEMPORARY TABLE `bramel_pk`.`robot_scheduler_cfg` ENGINE=InnoDB AS SELECT * FROM "
      "`bramel_pk`.`robot_scheduler_cfg` WHERE FALSE");
}

bool StartRedis(Site& site) {
  site.redis = std::make_unique<testsupport::PrivateRedisServer>();
  std::string error;
  if (!site.redis->Start(&error)) {
    std::fprintf(stderr, "dispatch fuzzer: no Redis of its own: %s\n", error.c_str());
    return false;
  }
  redis_cfg redis;
  redis.host_ = "127.0.0.1";
  redis.port_ = site.redis->port();
  CRedisWrapper::getInstance()->Init(redis);
  return true;
}

bool SetUp() {
  Site& site = TheSite();
  std::string error;
  if (!testsupport::ServiceEndpoints::Load(&site.endpoints, &error)) {
    std::fprintf(stderr, "dispatch fuzzer: services not running (scripts/services start): %s\n",
                 error.c_str());
    return false;
  }
  // Requests are refused by the thousand; their log lines would cost more than the requests.
  if (std::getenv("VANTOR_FUZZ_LOG") == nullptr) FLAGS_minloglevel = google::GLOG_FATAL;
  site.database = kDatabasePrefix + std::to_string(getpid());
  site.conn = Connect(site.endpoints);
  if (site.conn == nullptr) return false;
  DropOrphans(site.conn.get());
  std::atexit(DropOwnDatabase);
  if (!CopyGameDatabase(site.conn.get(), site) || !KeepCleanCopy(site.conn.get(), site)) {
    return false;
  }
  if (!LoadConfiguration(site) || !HideSharedRobotSchedule()) {
    std::fprintf(stderr, "dispatch fuzzer: configuration or data layer failed\n");
    return false;
  }
  g_server_id = kServerId;
  if (!StartRedis(site)) return false;
  RegisterDeZhouRoomKinds();
  RegisterBigPineaRoom();
  RegisterHundredRoomKind();
  return true;
}

}  // namespace

bool FuzzSite::Ready() {
  static const bool ready = SetUp();
  return ready;
}

int FuzzSite::NoServicesExit() { return testsupport::RunningInCi() ? 1 : 77; }

void FuzzSite::StartClean() {
  Site& site = TheSite();
  MYSQL* conn = site.conn.get();
  const std::string clean = site.database + "_clean";
  for (const auto& [table, sum] : Checksums(conn, site.database)) {
    if (site.clean_sums[table] == sum) continue;
    // Emptied so that its automatic ids start again where the clean copy's do.
    if (!Run(conn, "TRUNCATE TABLE `" + site.database + "`.`" + table + "`") ||
        (site.kept.count(table) != 0 &&
         !Run(conn, "INSERT INTO `" + site.database + "`.`" + table + "` SELECT * FROM `" + clean +
                        "`.`" + table + "`"))) {
      std::fprintf(stderr, "dispatch fuzzer: table %s not restored\n", table.c_str());
      std::abort();
    }
  }
  redis::Reply reply;
  if (CRedisWrapper::getInstance()->eval("redis.call('FLUSHALL') return 1", {}, {}, reply) != 0) {
    std::fprintf(stderr, "dispatch fuzzer: the private Redis was not emptied\n");
    std::abort();
  }
}

const std::string& FuzzSite::Database() { return TheSite().database; }

void FuzzSite::ServeKind(int play_type, int rooms) {
  Sql("UPDATE `game_servers` SET `play_type` = " + std::to_string(play_type) +
      ", `room_count` = " + std::to_string(rooms) +
      " WHERE `server_id` = " + std::to_string(kServerId));
}

void FuzzSite::OpenOfficialClub() {
  Sql("UPDATE `club` SET `club_stat` = 1 WHERE `club_id` = " + std::to_string(kOfficialClub));
}

int FuzzSite::FirstRobotOf(int play_type) {
  if (play_type == 23) return kFirstRobotMid;
  if (play_type == 24) return kFirstRobotMid + kRobotMidStep;
  return 0;
}

bool FuzzSite::Sql(const std::string& sql) { return DataLayer::getInstance()->Exec(sql) >= 0; }

}  // namespace dispatchfuzz
