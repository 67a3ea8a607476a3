#include "e2esupport/server_site.h"

#include <glog/logging.h>
#include <unistd.h>

#include "Common/game_client.pb.h"
#include "support/number_lease.h"

namespace e2e {

namespace {

DBConfig_type Database(const testsupport::ServiceEndpoints& ep, const std::string& name) {
  DBConfig_type db;
  db.host = ep.mysql_host;
  db.port = std::to_string(ep.mysql_port);
  db.user = ep.mysql_user;
  db.passwd = ep.mysql_password;
  db.db = name;
  return db;
}

}  // namespace

int ServerSite::OwnServerId() {
  // Never destroyed: the lease goes with the process. The range is the one the end-to-end tests
  // and the soak always drew from.
  constexpr int kFirst = 100, kCount = 800;
  static const testsupport::NumberLease* const lease =
      new testsupport::NumberLease("/tmp/vantor-test-server-ids", kFirst, kCount);
  // Runs once, so the id stays the same for the whole process. The fallback stays within 100 to
  // 899: process id 12345 gives 100 + 345 = 445.
  static const int sid = [] {
    if (lease->number() >= 0) return lease->number();
    LOG(ERROR) << "no server id could be leased, the process id stands in for one";
    return kFirst + static_cast<int>(getpid() % kCount);
  }();
  return sid;
}

bool ServerSite::Open(const testsupport::ServiceEndpoints& ep, std::string* error) {
  if (!game_db_.Connect(Database(ep, ep.mysql_database), error)) return false;
  // Records that name no database run in the application log database, as on the platform.
  if (!logger_db_.Connect(Database(ep, "vantor_app_log"), error)) return false;
  // Set before the gateway starts, so that the first record to arrive already has a runner. The
  // lambda keeps a pointer to this site, which must therefore stay where it is.
  gateway_.set_sql_runner([this](const std::string& sql) { return logger_db_.Run(sql); });
  if (!gateway_.Start(0, error)) return false;
  redis::ConnectOptions options;
  options.password = ep.redis_password;
  if (!redis_.Connect(ep.redis_host, ep.redis_port, options, error)) return false;
  if (!directory_.Connect(ep.redis_host, ep.redis_port, ep.redis_password, error)) return false;
  // Listed last, so a server that reads the directory finds a gateway already started.
  return directory_.Add(gateway_.Entry(), error);
}

std::string ServerSite::Sql(const std::string& sql) { return game_db_.Run(sql); }

std::string ServerSite::Scalar(const std::string& sql) { return game_db_.Scalar(sql); }

std::string ServerSite::AddServer(int sid, int play_type, int room_count, int maxplayer,
                                  int maxseat) {
  return Sql(ServerRow(sid, play_type, room_count, maxplayer, maxseat));
}

std::string ServerSite::ServerRow(int sid, int play_type, int room_count, int maxplayer,
                                  int maxseat) {
  // The delete comes first so that a row left under the same id does not stand in the way of the
  // insert; both statements travel in one string.
  return "DELETE FROM `game_servers` WHERE `server_id` = " + std::to_string(sid) +
         "; INSERT INTO `game_servers` (`server_id`, `play_type`, `room_count`, `maxplayer`, "
         "`maxseat`, `begin_room_id`) VALUES (" +
         std::to_string(sid) + ", " + std::to_string(play_type) + ", " +
         std::to_string(room_count) + ", " + std::to_string(maxplayer) + ", " +
         std::to_string(maxseat) + ", 0);";
}

size_t ServerSite::ParkedFunds(int sid) {
  // The colon after the id keeps server 10 from also counting the records of server 100.
  return redis_.Call({"KEYS", "PLAYINY_FUND:" + std::to_string(sid) + ":*"}).AsArray().size();
}

bool ServerSite::Bridged(int mid) const {
  for (const standin::Delivery& d : gateway_.Received()) {
    if (d.cmd != proto::NotifyEnterGameServer) continue;
    proto::CProtoNotifyBridgeGameServer ids;
    // A notice that names several players does not count, even when `mid` is among them.
    if (d.As(&ids) && ids.mid_list_size() == 1 && ids.mid_list(0) == mid) return true;
  }
  return false;
}

}  // namespace e2e
