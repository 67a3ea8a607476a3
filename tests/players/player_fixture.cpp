/*
 * Gives a test a configured process, a block of ten ids without old rows, and a record of what
 * players send. SetUp() loads the configuration and opens the database layer once per process,
 * then for each test starts an SQL capture, puts a packet sink on the gateway connector and clears
 * the block. Tests fill rows through Sql(), Account() and Member(), and read results from sent_ or
 * from Redis. TearDown() has to remove the sink, because it holds `this`, and then clears the
 * block again.
 */
#include "player_fixture.h"

#include <unistd.h>

#include "Common/GwConnector.h"
#include "Common/RedisWrapper.h"
#include "db/DataLayer.h"
#include "src/money/AccountStore.h"
#include "src/ConfigMgr.h"
#include "src/money/FundRecords.h"
#include "src/money/KnownFunds.h"
#include "src/ServerGlobals.h"
#include "support/temp_dir.h"

namespace playertest {

namespace {

standin::Delivery Decode(const vantor2::Stream& packet) {
  const vantor2::NativeStream& native = packet.GetNativeStream();
  standin::Delivery d;
  // The size is passed along because a packet may hold zero bytes. One that does not decode fails
  // the test, but a delivery is returned all the same.
  EXPECT_TRUE(standin::ReadDelivery(std::string(native.buffer_, native.GetSize()), &d));
  return d;
}

// SID has to agree with kServerId and hide_cost with kHideCost. The cfg path names global.xml,
// which is why InitProcess() writes both files to one directory.
std::string CfgXml(const testsupport::ServiceEndpoints& ep) {
  return "<config><cfg path=\"global.xml\"/><APP SID=\"7\" PID=\"game.pid\"/>"
         "<DB host=\"" + ep.mysql_host + "\" port=\"" + std::to_string(ep.mysql_port) +
         "\" user=\"" + ep.mysql_user + "\" passwd=\"" + ep.mysql_password + "\" game_db=\"" +
         ep.mysql_database +
         "\" play_log_db=\"vantor_play_log\" office_db=\"vantor_office\"/>"
         "<cost hide_cost=\"30\"/><client_min_version update_ver=\"2018-05-01\"/></config>";
}

const char kGlobalXml[] =
    "<config><vip_cfg><level level=\"3\" room_limit=\"2\" remark_limit=\"5\"/></vip_cfg>"
    "<chat_cost><chat type=\"1\" cost=\"2\"/></chat_cost>"
    "<game_cost max_cost=\"300\"><rate bb=\"1\" cost_rate=\"4\"/></game_cost>"
    "<play_types app_log_db=\"vantor_app_log\"><type type=\"23\" play_log_db=\"vantor_play_log\"/>"
    "</play_types></config>";

}  // namespace

void PlayerTest::InitProcess(const testsupport::ServiceEndpoints& ep) {
  static bool done = false;
  if (done) return;
  done = true;
  g_server_id = kServerId;
  g_game_id = 23;
  {
    testsupport::TempDir dir;
    dir.Write("cfg.xml", CfgXml(ep));
    dir.Write("global.xml", kGlobalXml);
    // Load() is given no path, so the files have to be in the working directory. `cwd` is declared
    // after `dir` and is therefore undone before it.
    testsupport::ScopedWorkingDir cwd(dir.path());
    ASSERT_EQ(0, ConfigMgr::getInstance()->Load(false));
  }
  ASSERT_EQ(0, DataLayer::getInstance()->Init(nullptr, *ConfigMgr::getInstance()->GetAppCfg()));
}

void PlayerTest::ConnectRedis(int port, int reply_ms) {
  // Any port but 0 marks the client as moved, so that TearDown() brings it back; 0 clears the
  // mark.
  redis_moved_ = port != 0;
  redis_cfg redis;
  redis.host_ = endpoints().redis_host;
  redis.port_ = port != 0 ? port : endpoints().redis_port;
  redis.password_ = endpoints().redis_password;
  redis.reply_timeout_ms_ = reply_ms;
  CRedisWrapper::Destroy();
  CRedisWrapper::getInstance()->Init(redis);
}

void PlayerTest::SetUp() {
  ServiceTest::SetUp();
  if (IsSkipped() || HasFailure()) return;
  InitProcess(endpoints());
  // An ASSERT inside InitProcess() leaves just that function, so its failure has to be checked
  // here.
  ASSERT_FALSE(HasFailure());
  static bool redis_connected = false;
  if (!redis_connected) ConnectRedis(0);
  redis_connected = true;
  // Process id 12345 gives 100000 + 123450 = 223450, so the ids are 223450 to 223459. The highest
  // possible id is 899999.
  mid_ = 100000 + static_cast<int>(getpid() % 80000) * 10;

  // Every record runs in the logger service's default database, the application log's.
  logger_ = std::make_unique<roomtest::SqlCapture>();
  std::string error;
  ASSERT_TRUE(logger_->Connect(&error, "vantor_app_log")) << error;
  GwConnector::getInstance()->SetSink([this](const vantor2::Stream& packet) {
    sent_.push_back(Decode(packet));
    return true;
  });
  CleanUp();
}

void PlayerTest::TearDown() {
  logger_.reset();
  GwConnector::getInstance()->SetSink(nullptr);
  // Comes before CleanUp(), which has to delete the keys on the real server.
  if (redis_moved_) ConnectRedis(0);
  // A mid_ of 0 means SetUp() stopped early, and cleaning would then hit the ids 0 to 9.
  if (mid_ != 0 && !IsSkipped()) CleanUp();
}

void PlayerTest::CleanUp() {
  const std::string range =
      " BETWEEN " + std::to_string(Id(0)) + " AND " + std::to_string(Id(9));
  Sql("DELETE FROM `user` WHERE `Id`" + range + "; DELETE FROM `club_members` WHERE `mid`" +
      range + " OR `club_id`" + range + "; DELETE FROM `club` WHERE `club_id`" + range +
      "; DELETE FROM `club_league` WHERE `league_id`" + range +
      "; DELETE FROM `user_mark` WHERE `src_mid`" + range + " OR `dst_mid`" + range +
      "; DELETE FROM `bramel_pk`.`robot` WHERE `mid`" + range +
      "; DELETE FROM `vantor_office`.`agent_level` WHERE `agent_id`" + range +
      "; DELETE FROM `vantor_play_log`.`game_collection` WHERE `Id`" + range +
      "; DELETE FROM `vantor_play_log`.`game_log` WHERE `desk_guid`" + range +
      "; DELETE FROM `vantor_play_log`.`player_texas_hundred_log` WHERE `mid`" + range +
      "; DELETE FROM `vantor_app_log`.`gold_log` WHERE `mid`" + range +
      "; DELETE FROM `vantor_app_log`.`card_log` WHERE `mid`" + range +
      "; DELETE FROM `vantor_app_log`.`record_log` WHERE `mid`" + range +
      "; DELETE FROM `vantor_app_log`.`record_gold_log` WHERE `mid`" + range + ";");
  // The fund records go below, as a process starting over finds them gone.
  FundRecords::ForgetDue();
  CRedisWrapper* redis = CRedisWrapper::getInstance();
  for (int n = 0; n < 10; ++n) {
    KnownFunds::ForgetPlayer(Id(n));
    std::vector<std::string> keys;
    redis->keys(CRedisWrapper::kKey_PlayFund + ":" + std::to_string(kServerId) + ":*:" +
                    std::to_string(Id(n)) + ":*",
                keys);
    // Added after the search, so the list has a key even when no fund is found; Redis refuses a
    // DEL without keys.
    keys.push_back(CRedisWrapper::kKey_PlayerBlack + ":" + std::to_string(Id(n)));
    bool ignored = false;
    redis->del(keys, ignored);
    // The set is shared by test processes with the same server id, so just this block's members
    // are taken out.
    redis->srem(CRedisWrapper::kKey_PlayerDealer + ":" + std::to_string(kServerId),
                std::to_string(Id(n)), ignored);
  }
}

// A failure returns from here alone; the calling test runs on.
void PlayerTest::Sql(const std::string& sql) { ASSERT_EQ("", ExecSql(sql)) << sql; }

void PlayerTest::Account(int mid, const std::string& assignments) {
  // The assignments go into the statement as they are, so text values must come quoted and
  // escaped.
  Sql("INSERT INTO `user` SET `Id` = " + std::to_string(mid) +
      (assignments.empty() ? "" : ", " + assignments) + ";");
}

void PlayerTest::Member(int mid, int club, const std::string& fund, int league) {
  // IGNORE keeps a club row that exists, so `league` counts on the call that first makes the club.
  Sql("INSERT IGNORE INTO `club` SET `club_id` = " + std::to_string(club) +
      ", `club_name` = 'club " + std::to_string(club) + "', `league_id` = " +
      std::to_string(league) + "; INSERT INTO `club_members` SET `club_id` = " +
      std::to_string(club) + ", `mid` = " + std::to_string(mid) + ", `club_fund` = " + fund +
      ";");
}

std::unique_ptr<Player> PlayerTest::Loaded(int mid) {
  auto player = std::make_unique<Player>(mid);
  EXPECT_EQ(0, player->Serialize(true)) << "player " << mid;
  return player;
}

std::vector<standin::Delivery> PlayerTest::Sent(int mid) const {
  std::vector<standin::Delivery> out;
  for (const standin::Delivery& d : sent_) {
    if (d.IsForPlayer(mid)) out.push_back(d);
  }
  return out;
}

std::string PlayerTest::FundRecord(int club, int mid, int gold_type) const {
  std::vector<std::string> fields;
  CRedisWrapper::getInstance()->hgetall(AccountStore::TableFundKey(club, mid, gold_type), fields);
  std::map<std::string, std::string> by_name;
  // The reply is a flat list of name, value, name, value. A field that is absent reads as ""
  // below, leaving its place between the commas empty.
  for (size_t i = 0; i + 1 < fields.size(); i += 2) by_name[fields[i]] = fields[i + 1];
  if (by_name.empty()) return "";
  return by_name["player"] + "," + by_name["clubid"] + "," + by_name["fund"] + "," +
         by_name["gold_type"];
}

}  // namespace playertest
