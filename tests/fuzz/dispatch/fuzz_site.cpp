#include "fuzz_site.h"

#include <glog/logging.h>
#include <mysql.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "Common/RedisWrapper.h"
#include "bigpinea/BigPineaKind.h"
#include "db/DataLayer.h"
#include "dezhou/DeZhouRoomKind.h"
#include "hundred/HundredRoomKind.h"
#include "src/ConfigMgr.h"
#include "src/ServerGlobals.h"
#include "support/service_endpoints.h"
#include "support/temp_dir.h"

namespace dispatchfuzz {
namespace {

constexpr const char* kDatabasePrefix = "fuzzdispatch";

struct MySqlCloser {
  void operator()(MYSQL* m) const { mysql_close(m); }
};
using MySqlHandle = std::unique_ptr<MYSQL, MySqlCloser>;

struct Site {
  bool ready = false;
  int server_id = 0;
  std::string database;
  testsupport::ServiceEndpoints endpoints;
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
// is for) go before a new one is made.
void DropOrphans(MYSQL* conn) {
  const std::string prefix = kDatabasePrefix;
  for (const std::string& name : Column(conn, "SHOW DATABASES LIKE '" + prefix + "%'")) {
    const int pid = std::atoi(name.c_str() + prefix.size());
    if (pid > 0 && kill(pid, 0) != 0) Run(conn, "DROP DATABASE IF EXISTS `" + name + "`");
  }
}

void DropOwnDatabase() {
  if (MySqlHandle conn = Connect(TheSite().endpoints)) {
    Run(conn.get(), "DROP DATABASE IF EXISTS `" + TheSite().database + "`");
  }
}

// The game database's tables with their rows (the settings the rooms read), then the fuzzed
// players, their club and the official club; no official club but ours.
bool CopyGameDatabase(MYSQL* conn, const Site& site) {
  const std::string& from = site.endpoints.mysql_database;
  const std::string& into = site.database;
  if (!Run(conn, "CREATE DATABASE `" + into + "` CHARACTER SET utf8mb4")) return false;
  // Views (robot settings) read through to the game database's rows.
  for (const std::string& view :
       Column(conn, "SHOW FULL TABLES FROM `" + from + "` WHERE Table_type = 'VIEW'")) {
    if (!Run(conn, "CREATE VIEW `" + into + "`.`" + view + "` AS SELECT * FROM `" + from +
                       "`.`" + view + "`")) {
      return false;
    }
  }
  for (const std::string& table :
       Column(conn, "SHOW FULL TABLES FROM `" + from + "` WHERE Table_type = 'BASE TABLE'")) {
    if (!Run(conn, "CREATE TABLE `" + into + "`.`" + table + "` LIKE `" + from + "`.`" + table +
                       "`") ||
        !Run(conn, "INSERT INTO `" + into + "`.`" + table + "` SELECT * FROM `" + from + "`.`" +
                       table + "`")) {
      return false;
    }
  }
  const std::string club = std::to_string(kClub);
  const std::string official = std::to_string(kOfficialClub);
  const std::string creator = std::to_string(kFirstMid);
  bool ok = Run(conn, "USE `" + into + "`") &&
            Run(conn, "DELETE FROM `club` WHERE `club_type` = 1") &&
            Run(conn, "DELETE FROM `game_servers`") &&
            Run(conn, "INSERT INTO `club` (`club_id`, `club_name`, `creater_mid`, "
                      "`allow_other_create`, `club_stat`, `club_type`) VALUES (" +
                          club + ", 'fuzz', " + creator + ", 1, 0, 0), (" + official +
                          ", 'official', " + creator + ", 1, 0, 1)");
  for (int i = 0; ok && i < kPlayerCount; ++i) {
    const std::string mid = std::to_string(kFirstMid + i);
    ok = Run(conn, "REPLACE INTO `user` (`Id`, `Nike`, `NumsCard2`, `user_type`) VALUES (" + mid +
                       ", 'fuzz" + std::to_string(i) + "', " + std::to_string(kStartingGold) +
                       ", 0)") &&
         Run(conn, "INSERT INTO `club_members` (`club_id`, `mid`, `position`, `club_fund`) "
                   "VALUES (" + club + ", " + mid + ", " + (i == 0 ? "1" : "0") + ", " +
                       std::to_string(kStartingFund) + "), (" + official + ", " + mid + ", 0, " +
                       std::to_string(kStartingFund) + ")");
  }
  return ok && Run(conn, "INSERT INTO `game_servers` (server_id, play_type, room_count, "
                         "maxplayer, maxseat) VALUES (" +
                             std::to_string(site.server_id) + ", 23, 3, 9, 9)");
}

// The server's configuration files, read once by the configuration manager.
bool LoadConfiguration(const Site& site) {
  const testsupport::ServiceEndpoints& ep = site.endpoints;
  testsupport::TempDir dir;
  dir.Write("cfg.xml",
            "<config><cfg path=\"global.xml\"/><APP SID=\"" + std::to_string(site.server_id) +
                "\"/><DB host=\"" + ep.mysql_host + "\" port=\"" + std::to_string(ep.mysql_port) +
                "\" user=\"" + ep.mysql_user + "\" passwd=\"" + ep.mysql_password +
                "\" game_db=\"" + site.database +
                "\" play_log_db=\"vantor_play_log\" app_log_db=\"vantor_app_log\" "
                "office_db=\"vantor_office\"/><cost league_cost=\"5\" hide_cost=\"2\"/>"
                "<client_min_version update_ver=\"0\"/></config>");
  // No chat price and no fee by blind: what a table charges comes from its own options.
  dir.Write("global.xml",
            "<config><vip_cfg><level level=\"0\" room_limit=\"3\" remark_limit=\"5\"/>"
            "</vip_cfg><chat_cost/><game_cost max_cost=\"300\"/>"
            "<play_types app_log_db=\"vantor_app_log\">"
            "<type type=\"23\" play_log_db=\"vantor_play_log\"/>"
            "<type type=\"24\" play_log_db=\"vantor_play_log\"/>"
            "<type type=\"25\" play_log_db=\"vantor_play_log\"/>"
            "<type type=\"26\" play_log_db=\"vantor_play_log\"/>"
            "<type type=\"27\" play_log_db=\"vantor_play_log\"/></play_types></config>");
  testsupport::ScopedWorkingDir cwd(dir.path());
  return ConfigMgr::getInstance()->Load(false) == 0 &&
         DataLayer::getInstance()->Init(nullptr, *ConfigMgr::getInstance()->GetAppCfg()) == 0;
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
  site.server_id = 9000 + static_cast<int>(getpid() % 900);
  site.database = kDatabasePrefix + std::to_string(getpid());
  MySqlHandle conn = Connect(site.endpoints);
  if (conn == nullptr) return false;
  DropOrphans(conn.get());
  if (!CopyGameDatabase(conn.get(), site)) {
    DropOwnDatabase();
    return false;
  }
  std::atexit(DropOwnDatabase);
  if (!LoadConfiguration(site)) {
    std::fprintf(stderr, "dispatch fuzzer: configuration or data layer failed\n");
    return false;
  }
  g_server_id = site.server_id;
  redis_cfg redis;
  redis.host_ = site.endpoints.redis_host;
  redis.port_ = site.endpoints.redis_port;
  redis.password_ = site.endpoints.redis_password;
  CRedisWrapper::getInstance()->Init(redis);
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

int FuzzSite::ServerId() { return TheSite().server_id; }

const std::string& FuzzSite::Database() { return TheSite().database; }

void FuzzSite::ServeKind(int play_type) {
  Sql("UPDATE `game_servers` SET `play_type` = " + std::to_string(play_type) +
      " WHERE `server_id` = " + std::to_string(ServerId()));
}

bool FuzzSite::Sql(const std::string& sql) { return DataLayer::getInstance()->Exec(sql) >= 0; }

}  // namespace dispatchfuzz
