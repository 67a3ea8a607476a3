/*
 * Connects to MySQL and passes statements, cache requests and Redis requests on to their back
 * ends. Init has to run first: it reads the settings, checks the database names and opens the one
 * connection that Query, Exec, Escape and LegacyQuery share. It also keeps the settings, from
 * which OpenConnection and the probe of WatchAvailability make connections of their own. The cache
 * and Redis are optional: without a cache the reads miss, while Redis() throws. The game account
 * and award pool operations are stubs that fill in nothing of their own.
 */
#include "db/DataLayerImpl.h"

#include <glog/logging.h>

#include "Common/helper.h"
#include "Common/utf8_text.h"
#include "db/MemcacheHandler.h"
#include "db/MoneyWriteProbe.h"
#include "db/RedisRequests.h"
#include "protocol/MaJiangMemberGame.pb.h"
#include "vantor2/configure.h"

// Init sets these three together, after all names have passed its check, so a refused
// configuration leaves them as they were. They stay set when the connect that follows fails.
std::string g_game_db;
std::string g_play_log_db;
std::string g_office_db;

DataLayer* DataLayerBuilder::New() { return new DataLayerImpl(); }

// The destructor is virtual, so deleting through the base pointer also stops the watch and
// disconnects.
void DataLayerBuilder::Delete(DataLayer* p) { delete p; }

namespace {

// A required setting that is missing leaves the server without a database: stop at once,
// naming the lookup that failed.
void RequireSetting(bool found, const char* expression) {
  if (!found) LOG(FATAL) << "Check failed: " << expression;
}

}  // namespace

DataLayerImpl::DataLayerImpl() = default;

DataLayerImpl::~DataLayerImpl() {
  // The watch goes first, while the connection that points to it still exists.
  WatchAvailability(nullptr, nullptr);
  if (databaseconnector_) databaseconnector_->Disconnect();
}

// Defined here because replacing the pointer destroys the old back end, which needs the full type;
// the header only declares RedisRequests.
void DataLayerImpl::SetRedis(std::unique_ptr<RedisRequests> redis) {
  redisconnector_ = std::move(redis);
}

// Gives 0 when connected, -1 for a database name that is not a plain identifier and -2 when the
// connect fails. A missing required setting does not return at all: it ends the process.
int32_t DataLayerImpl::Init(boost::asio::io_service* engine, const Configure& app_cfg) {
  engine_ = engine;
  databaseconnector_ = std::make_unique<Database>();

  const Configure* cfg = &app_cfg;
  DBConfig_type db_cfg;
  std::string play_log_db;
  std::string office_db;
  RequireSetting(cfg->getConfig("DB", "host", db_cfg.host),
                 "app_cfg->getConfig(\"DB\", \"host\", db_cfg.host) == true");
  RequireSetting(cfg->getConfig("DB", "port", db_cfg.port),
                 "app_cfg->getConfig(\"DB\", \"port\", db_cfg.port) == true");
  RequireSetting(cfg->getConfig("DB", "passwd", db_cfg.passwd),
                 "app_cfg->getConfig(\"DB\", \"passwd\", db_cfg.passwd) == true");
  // "db" is only looked up when "game_db" is missing, so "game_db" wins where both are set.
  RequireSetting(
      cfg->getConfig("DB", "game_db", db_cfg.db) || cfg->getConfig("DB", "db", db_cfg.db),
      "app_cfg->getConfig(\"DB\", \"game_db\", db_cfg.db) || app_cfg->getConfig(\"DB\", \"db\", "
      "db_cfg.db) == true");
  RequireSetting(cfg->getConfig("DB", "user", db_cfg.user),
                 "app_cfg->getConfig(\"DB\", \"user\", db_cfg.user) == true");
  RequireSetting(cfg->getConfig("DB", "play_log_db", play_log_db),
                 "app_cfg->getConfig(\"DB\", \"play_log_db\", g_play_log_db) == true");
  RequireSetting(cfg->getConfig("DB", "office_db", office_db),
                 "app_cfg->getConfig(\"DB\", \"office_db\", g_office_db) == true");
  // The time-outs are optional: a few seconds each unless the configuration says otherwise
  // (a value not above 0 keeps the default).
  for (auto [name, seconds] : {std::pair<const char*, unsigned*>{"connect_timeout",
                                                                 &db_cfg.timeouts.connect},
                               {"read_timeout", &db_cfg.timeouts.read},
                               {"write_timeout", &db_cfg.timeouts.write}}) {
    int value = 0;
    // The value is read as a signed number and tested before the cast; otherwise -1 would turn
    // into a time-out of 4294967295 seconds.
    if (cfg->getConfig("DB", name, value) && value > 0) *seconds = static_cast<unsigned>(value);
  }
  // The legacy tables' databases are optional: without them those reads fail.
  cfg->getConfig("DB", "cfg_db", cfg_database_);
  cfg->getConfig("DB", "local_cfg_db", local_config_);
  cfg->getConfig("DB", "member_db", db_prefix_);

  // Callers put these names into statements unquoted by anything but backticks.
  for (const std::string* name : {&db_cfg.db, &play_log_db, &office_db}) {
    if (!IsSqlIdentifier(*name)) {
      LOG(ERROR) << "ASSERT(IsSqlIdentifier(database)) FAILED, database:=" << *name;
      return -1;
    }
  }
  for (const std::string* name : {&cfg_database_, &local_config_, &db_prefix_}) {
    // These may be empty, as they are optional, but a name that is given has to pass the same
    // check.
    if (!name->empty() && !IsSqlIdentifier(*name)) {
      LOG(ERROR) << "ASSERT(IsSqlIdentifier(database)) FAILED, database:=" << *name;
      return -1;
    }
  }
  g_game_db = db_cfg.db;
  g_play_log_db = play_log_db;
  g_office_db = office_db;

  // The password stays out of the log.
  LOG(INFO) << "HOST:=" << db_cfg.host << ", PORT:=" << db_cfg.port << ", USER:=" << db_cfg.user
            << ", DB:=" << db_cfg.db;
  // Kept before connecting, so OpenConnection has its settings even after a failed connect.
  db_cfg_ = db_cfg;
  if (!databaseconnector_->Connect(db_cfg)) {
    LOG(ERROR) << "Connect FAILED";
    return -2;
  }
  return 0;
}

// The caller owns the new connection, and the shared one is not touched. Gives null before Init or
// when the connect fails.
std::unique_ptr<Database> DataLayerImpl::OpenConnection() {
  if (!databaseconnector_) return nullptr;
  auto connection = std::make_unique<Database>();
  if (!connection->Connect(db_cfg_)) {
    LOG(ERROR) << "OpenConnection FAILED, error:=" << connection->GetLastError();
    return nullptr;
  }
  return connection;
}

void DataLayerImpl::WatchAvailability(std::function<void(std::function<void()>)> post,
                                      std::function<void()> back) {
  // The connection must let go of the old watch before that is destroyed, or it would keep a
  // dangling pointer. A call without `post` ends here, with no watch left.
  if (databaseconnector_) databaseconnector_->SetWatch(nullptr);
  watch_.reset();
  if (!post || !databaseconnector_) return;
  // The check asks on a connection of its own, as briefly as it may, for writes of the kind the
  // loop's money statements make: a database that answers reads while those wait would stall
  // the loop's next money statement again.
  auto probe = [config = db_cfg_](std::string* why) { return ProbeMoneyWrite(config, why); };
  // The callback does not run `back` itself but hands it to `post`, which decides where it runs.
  watch_ = std::make_unique<vantor2::StoreWatch>("mysql", std::move(probe), [post, back] {
    if (back) post(back);
  });
  databaseconnector_->SetWatch(watch_.get());
}

// An error is logged together with the statement, but whatever result there is still goes back, so
// callers have to test for null.
std::shared_ptr<IQueryResult> DataLayerImpl::Query(const std::string& sql) {
  if (!databaseconnector_) return nullptr;
  std::shared_ptr<IQueryResult> result(databaseconnector_->PQuery(sql));
  if (result == nullptr || !databaseconnector_->GetLastError().empty()) {
    LOG(ERROR) << "error:" << databaseconnector_->GetLastError() << ",sql:" << sql;
  }
  return result;
}

// Gives -1 before Init, otherwise the count from the connection unchanged; an error is logged
// here.
int DataLayerImpl::Exec(const std::string& sql) {
  if (!databaseconnector_) return -1;
  const int changed = databaseconnector_->PExecute_(sql);
  if (!databaseconnector_->GetLastError().empty()) {
    LOG(ERROR) << "(ERROR) Exec|" << sql << ",error:" << databaseconnector_->GetLastError();
  }
  return changed;
}

std::string DataLayerImpl::Escape(const std::string& text) {
  if (!databaseconnector_) return EscapeString(text);
  const std::string valid = ValidUtf8(text);
  // The escaper writes at most two bytes per input byte and a closing NUL.
  std::string escaped(valid.size() * 2 + 1, '\0');
  const unsigned long length =
      databaseconnector_->RealEscapeString(escaped.data(), valid.data(), valid.size());
  // Must be tested before the resize, which would throw for so large a length.
  if (length == static_cast<unsigned long>(-1)) return EscapeString(text);  // not connected
  // Cuts off the NUL and the unused rest: three bytes get a buffer of 7, and with one of them
  // escaped 4 remain.
  escaped.resize(length);
  return escaped;
}

// Unlike Query, this does not log a failed statement; that is left to the callers.
std::unique_ptr<IQueryResult> DataLayerImpl::LegacyQuery(const std::string& sql) {
  if (!databaseconnector_) return nullptr;
  return std::unique_ptr<IQueryResult>(databaseconnector_->PQuery(sql));
}

// ---- the game account and award pool, which this server keeps elsewhere ----

int32_t DataLayerImpl::UpdateGameData(const MaJiangMemberGame&, MaJiangMemberGame*) { return 0; }

// With the UpdateGameData above, which fills nothing in, the result is 0 and `amount` becomes the
// gold of a fresh message, not a balance.
int32_t DataLayerImpl::Pay(uid_type mid, chips_type incr, chips_type& amount) {
  MaJiangMemberGame change;
  change.set_mid(static_cast<int32_t>(mid));
  change.set_gold(incr);
  MaJiangMemberGame latest;
  const int32_t result = UpdateGameData(change, &latest);
  if (result == 0) amount = latest.gold();
  return result;
}

// The 0 does not mean that anything was read: the message keeps what the caller put there. The
// same holds for the pool argument below.
int32_t DataLayerImpl::GetPlayerGameInfo(uid_type, MaJiangMemberGame&) { return 0; }

int32_t DataLayerImpl::UpdateAwardPool(chips_type, chips_type&) { return 0; }

void DataLayerImpl::GetAward(int32_t, chips_type&, chips_type&, chips_type&) {}

// ---- back ends ----

bool DataLayerImpl::CacheGet(const std::string& key, std::string& value) {
  return memcached_agent_ != nullptr && memcached_agent_->get(key, value);
}

bool DataLayerImpl::CacheSet(const std::string& key, const std::string& value) {
  // Each store starts the day anew, while a get does not. A profile or prop changed only in MySQL
  // can therefore be answered from the old entry for up to a day.
  constexpr time_t kOneDay = 86400;
  return memcached_agent_ != nullptr && memcached_agent_->set(key, value, kOneDay);
}

bool DataLayerImpl::CacheRemove(const std::string& key) {
  return memcached_agent_ != nullptr && memcached_agent_->remove(key);
}

// The reference is valid only until SetRedis replaces the back end, so it should not be kept.
RedisRequests& DataLayerImpl::Redis() {
  if (redisconnector_ == nullptr) throw std::runtime_error("no Redis back end");
  return *redisconnector_;
}
