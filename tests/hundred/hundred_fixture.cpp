/*
 * Gives each hundred-room test a running room on a manual clock, backed by a MariaDB database that
 * the whole test process shares. The first SetUp that finds the services builds that database,
 * loads the configuration and starts the data layer and Redis, in that order because the data
 * layer is initialised from the loaded configuration. Later SetUps reuse all of it and put back
 * the chip setting and two emptied tables. Rooms are then opened through Open, which notes the
 * clock so that AdvanceTo can count seconds from the latest opening.
 */
#include "hundred_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Common/RedisWrapper.h"
#include "db/DataLayer.h"
#include "src/ConfigMgr.h"
#include "src/ServerGlobals.h"
#include "support/number_lease.h"
#include "support/procedure_copy.h"
#include "support/service_endpoints.h"
#include "support/service_test.h"
#include "support/temp_dir.h"
#include "tools/mariadb_runner.h"

namespace hundredtest {

namespace {

// Set up once per test process: the private game database, the configuration, the data layer
// and Redis.
struct Process {
  // Kept so that SetChipSetting can write the whole configuration again with the same servers.
  testsupport::ServiceEndpoints endpoints;
  std::string db;
  standin::MariaDbRunner admin;  // connected to the services' game database
};

// Stays null until the database, its tables and its procedures exist, so a SetUp that fails
// earlier makes the next test build them anew. The object is not freed, since the exit handler
// still needs its connection.
Process* g_process = nullptr;

void DropPrivateDatabase() {
  if (g_process != nullptr) g_process->admin.Run("DROP DATABASE IF EXISTS `" + g_process->db + "`");
}

// Both files go into one temporary directory, which is the working directory during Load because
// cfg.xml names global.xml by a relative path. `cwd` is declared after `dir`, so it is destroyed
// first, before the directory it points to.
void LoadConfig(const testsupport::ServiceEndpoints& ep, const std::string& db,
                const std::string& chips, bool is_update) {
  testsupport::TempDir dir;
  dir.Write("cfg.xml",
            "<config><cfg path=\"global.xml\"/><APP SID=\"7\" PID=\"game.pid\"/>"
            "<DB host=\"" + ep.mysql_host + "\" port=\"" + std::to_string(ep.mysql_port) +
                "\" user=\"" + ep.mysql_user + "\" passwd=\"" + ep.mysql_password +
                "\" game_db=\"" + db +
                "\" play_log_db=\"vantor_play_log\" office_db=\"vantor_office\" "
                "app_db=\"vantor_app_log\"/>"
                "<hundred hundred_room_base=\"" + chips + "\"/>"
                "<cost hide_cost=\"" + std::to_string(kHideCost) + "\"/>"
                "<client_min_version update_ver=\"2018-05-01\"/></config>");
  dir.Write("global.xml",
            "<config><vip_cfg><level level=\"1\" room_limit=\"3\" remark_limit=\"50\"/></vip_cfg>"
            "<chat_cost><chat type=\"1\" cost=\"2\"/></chat_cost>"
            "<game_cost max_cost=\"300\"><rate bb=\"1\" cost_rate=\"4\"/></game_cost>"
            "<play_types app_log_db=\"vantor_app_log\">"
            "<type type=\"26\" play_log_db=\"vantor_play_log\"/></play_types></config>");
  testsupport::ScopedWorkingDir cwd(dir.path());
  ASSERT_EQ(0, ConfigMgr::getInstance()->Load(is_update));
}

}  // namespace

// Without VANTOR_SOURCE_DIR the path is taken from two levels above the working directory. A
// missing file is reported with EXPECT, as ASSERT cannot be used in a function that returns a
// value, and the result is then an empty string.
std::string HundredSchema() {
  const char* source = std::getenv("VANTOR_SOURCE_DIR");  // set by ctest
  std::ifstream file(std::string(source != nullptr ? source : "../..") + "/sql/45-hundred.sql");
  EXPECT_TRUE(file.good()) << "sql/45-hundred.sql not found";
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

void HundredTest::SetUp() {
  RoomFixture::SetUp();
  testsupport::ServiceEndpoints ep;
  std::string error;
  if (!testsupport::ServiceEndpoints::Load(&ep, &error)) {
    // Under CI absent services fail the test, so a broken setup cannot pass as a row of skips.
    // Both macros return from SetUp.
    if (testsupport::RunningInCi()) GTEST_FAIL() << "services unavailable under CI: " << error;
    GTEST_SKIP() << "services not running (scripts/services start): " << error;
  }
  if (g_process == nullptr) {
    auto process = std::make_unique<Process>();
    process->endpoints = ep;
    DBConfig_type admin{ep.mysql_host, std::to_string(ep.mysql_port), ep.mysql_user,
                        ep.mysql_password, ep.mysql_database, ""};
    ASSERT_TRUE(process->admin.Connect(admin, &error)) << error;
    process->db = "hdroom" + std::to_string(getpid());
    const std::string& game = ep.mysql_database;
    // The drop comes first because process ids are reused: a process that ended without its exit
    // handler may have left a database of the same name.
    ASSERT_EQ("", process->admin.Run("DROP DATABASE IF EXISTS `" + process->db +
                                     "`; CREATE DATABASE `" + process->db +
                                     "` CHARACTER SET utf8mb4"));
    // The hundred settings as this tree's schema makes them, the accounts the players' hiding
    // and remarks are kept in, the ids the pools' changes commit with, the club funds of the
    // tests on real money, and the credits owed, which the database watch's check writes too.
    ASSERT_EQ("", process->admin.Run("USE `" + process->db + "`; " + HundredSchema()));
    for (const char* table :
         {"user", "user_mark", "money_changes", "club_members", "owed_credits"}) {
      // LIKE copies columns and indexes but no rows, so the tests start with empty accounts and
      // leave the game database's own rows alone.
      ASSERT_EQ("", process->admin.Run("CREATE TABLE `" + process->db + "`.`" + table +
                                       "` LIKE `" + game + "`.`" + table + "`"));
    }
    // And the procedures that change the club funds and the pools there.
    for (const char* procedure : {"ChangeClubFund", "ChangePools"}) {
      // The query's result is itself the CREATE statement for the private database, which is run
      // next. An empty result means the game database has no such procedure.
      const std::string create =
          process->admin.Scalar(testsupport::ProcedureCopyQuery(process->db, game, procedure));
      ASSERT_NE("", create) << "no procedure " << procedure << " in " << game;
      ASSERT_EQ("", process->admin.Run(create));
    }
    g_process = process.release();
    std::atexit(DropPrivateDatabase);
    // A server id of this process keeps its banker marks apart from parallel runs.
    g_server_id = 700000 + static_cast<int>(getpid() % 100000);
    g_game_id = HundredRoom::kPlayType;
    LoadConfig(ep, g_process->db, "1,5,10,50", false);
    // An ASSERT inside LoadConfig returns from LoadConfig alone, so SetUp has to check for the
    // failure itself before it goes on with a half-loaded configuration.
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(0, DataLayer::getInstance()->Init(nullptr, *ConfigMgr::getInstance()->GetAppCfg()));
    redis_cfg redis;
    redis.host_ = ep.redis_host;
    redis.port_ = ep.redis_port;
    redis.password_ = ep.redis_password;
    CRedisWrapper::getInstance()->Init(redis);
  } else {
    // The configuration belongs to the process, so a chip setting changed by an earlier test would
    // otherwise carry over.
    SetChipSetting("1,5,10,50");
  }
  db_ = g_process->db;
  // Settings and personas outlive a test in the shared database. The other copied tables are not
  // emptied here.
  Sql("DELETE FROM texas_100_game_config; DELETE FROM texas_100_sys_dealer_player;");
  logger_ = std::make_unique<roomtest::SqlCapture>();
  ASSERT_TRUE(logger_->Connect(&error, "vantor_app_log")) << error;
}

void HundredTest::SetChipSetting(const std::string& chips) {
  LoadConfig(g_process->endpoints, g_process->db, chips, true);
}

// A failure ends this helper but not the calling test, which runs on unless it checks for fatal
// failures.
void HundredTest::Sql(const std::string& sql) {
  ASSERT_EQ("", g_process->admin.Run("USE `" + g_process->db + "`; " + sql)) << sql;
}

std::string HundredTest::SqlValue(const std::string& query) {
  g_process->admin.Run("USE `" + g_process->db + "`");
  return g_process->admin.Scalar(query);
}

// REPLACE puts a fresh row in place of an existing one, which returns the columns to their
// defaults before the changes. Values are pasted in as SQL, so a text value must bring its own
// quotes, as in "'abc'".
void HundredTest::SetConfigRow(int gold_type, const std::map<std::string, std::string>& values) {
  Sql("REPLACE INTO texas_100_game_config (`type`) VALUES (" + std::to_string(gold_type) + ")");
  for (const auto& [column, value] : values) {
    Sql("UPDATE texas_100_game_config SET `" + column + "` = " + value + " WHERE `type` = " +
        std::to_string(gold_type));
  }
}

// With no name given, persona 7 becomes 'house7' with the icon 'icon7'. The name is put between
// single quotes unescaped, so it must not contain one.
void HundredTest::AddPersona(int mid, int gold_type, int score, const std::string& name) {
  Sql("INSERT INTO texas_100_sys_dealer_player (mid, game_type, sex, name, icon, score) VALUES (" +
      std::to_string(mid) + "," + std::to_string(gold_type) + ",1,'" +
      (name.empty() ? "house" + std::to_string(mid) : name) + "','icon" + std::to_string(mid) +
      "'," + std::to_string(score) + ")");
}

proto::CProtoPlayType HundredTest::Options(int gold_type) {
  proto::CProtoPlayType options;
  proto::CProtoCommonOption* comm = options.mutable_m_comm();
  comm->set_create_for_other(false);
  comm->set_m_roundcount(0);
  comm->set_m_aa(false);
  comm->set_m_basescore("1");
  comm->set_m_playercount(5);
  comm->set_m_gameid(HundredRoom::kPlayType);
  comm->set_m_club_id(kClub);
  comm->set_m_club_type(1);
  proto::CProtoDeZhouOption* dz = options.mutable_m_dezhou();
  dz->set_m_room_name("hundred");
  dz->set_m_small_blind("1");
  dz->set_m_game_time(30);
  dz->set_m_min_multiple(1);
  dz->set_m_max_multiple(2);
  dz->set_m_gold_type(gold_type);
  return options;
}

// The fixture owns the room through a unique_ptr, so the returned pointer stays valid when further
// rooms make the vector grow.
RoomUnderTest* HundredTest::OpenRoom(int gold_type) {
  hundred_rooms_.push_back(std::make_unique<RoomUnderTest>(
      0, RoomConfig(HundredRoom::kPlayType, 5), io_, timer_.get()));
  RoomUnderTest* room = hundred_rooms_.back().get();
  room->Init(kick_, nullptr);
  Open(room, gold_type);
  return room;
}

void HundredTest::Reopen(RoomUnderTest* room, int gold_type) {
  room->RoomClean();
  Open(room, gold_type);
}

// Each process slot has 200 numbers: the first session of slot 3 gets 100000 + 600 + 1 = 100601. A
// test that opened more than 200 sessions would run into the next slot's numbers.
void HundredTest::Open(RoomUnderTest* room, int gold_type) {
  // A number of this process's own keeps its desk ids, and so its records, apart from
  // parallel runs.
  room->SetID(100000 + testsupport::ProcessSlot() * 200 + ++opened_rooms_);
  room->GetPlayType() = Options(gold_type);
  room->SetClubID(kClub);
  room->SetOfficialClubRoom(true);
  // The stacked deck has to be in place before CreateRoom starts the session. A test that wants
  // one sets `deck_` before it opens the room.
  if (deck_ != nullptr) room->SetRandomSource(*deck_);
  opened_ms_ = elapsed_ms_;
  room->CreateRoom(0, 0, true);
}

FakePlayer* HundredTest::Player(uid_type mid, fund_type fund) {
  FakePlayer* player = NewPlayer(mid, fund, kClub);
  player->login_data().set_nickname("p" + std::to_string(mid));
  player->login_data().set_img_url("face" + std::to_string(mid));
  player->login_data().set_ip("10.1.2.3");
  return player;
}

void HundredTest::Join(FakePlayer* player, HundredRoom* room) {
  Enter(player, room);
  player->ClearReceived();
}

void HundredTest::Advance(long long ms) {
  // In steps no longer than the shortest timer, so every timer armed on the way fires on time.
  constexpr long long kStep = 100;
  // 250 ms run as steps of 100, 100 and 50. Zero or a negative `ms` does nothing.
  for (long long left = ms; left > 0; left -= kStep) {
    const long long step = left < kStep ? left : kStep;
    AdvanceMs(step);
    elapsed_ms_ += step;
  }
}

// With a room opened at 4000 ms, second 2.5 is clock time 6500. A moment already past leaves the
// clock where it is.
void HundredTest::AdvanceTo(double second) {
  const long long target = opened_ms_ + static_cast<long long>(second * 1000);
  if (target > elapsed_ms_) Advance(target - elapsed_ms_);
}

}  // namespace hundredtest
