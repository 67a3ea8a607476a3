/*
 * Loads ConfigMgr from real XML files in a temporary working directory and checks the settings,
 * the log lines and the two process-wide readers that a load fills. Tests edit copies of the
 * fixtures first, then call Load with false for start-up or true for a reload; it returns 0 on
 * success and -1 on failure. A failed load must leave the earlier state untouched, and only a
 * successful reload runs the listeners. Since the version and play-type readers outlive a single
 * test, they are destroyed before each one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "Common/CfgReader/ClientVerCfgReader.h"
#include "Common/CfgReader/PlayTypeCfgReader.h"
#include "src/ConfigMgr.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "vantor2/configure.h"

namespace {

// A working directory holding copies of the fixture files cfgmgr/cfg.xml and
// cfgmgr/global.xml, which a test edits before loading.
class ConfigMgrTest : public ::testing::Test {
 protected:
  // The fixture path is made absolute while the process is still in its original directory; after
  // cwd_ is set up, the relative name "cfgmgr" would point into the temporary directory.
  ConfigMgrTest() : fixtures_(std::filesystem::absolute("cfgmgr")), cwd_(dir_.path()) {}

  void SetUp() override {
    // The readers are process-wide: start every test from empty ones.
    ClientVerCfgReader::Destroy();
    PlayTypeCfgReader::Destroy();
    Reset();
  }

  // Restores both files to the fixtures.
  void Reset() {
    // Overwriting lets the table-driven tests call this again for each row, after the row before
    // has edited or removed a file.
    for (const char* name : {"cfg.xml", "global.xml"}) {
      std::filesystem::copy_file(fixtures_ / name, dir_.File(name),
                                 std::filesystem::copy_options::overwrite_existing);
    }
  }

  // Replaces every `from` in the working copy of `file` with `to`.
  void Edit(const std::string& file, const std::string& from, const std::string& to) {
    std::ifstream in(dir_.File(file));
    std::stringstream text;
    text << in.rdbuf();
    std::string content = text.str();
    size_t at = content.find(from);
    // A text missing from the fixture fails the test, so a changed fixture cannot quietly turn an
    // edit into no edit.
    ASSERT_NE(std::string::npos, at) << from << " not in " << file;
    // The search resumes behind the inserted text, so a replacement that contains `from` is not
    // replaced again. Replacing every match matters for element names: "chat_cost>" occurs in the
    // opening and the closing tag, and both must change for the XML to stay well formed.
    for (; at != std::string::npos; at = content.find(from, at + to.size())) {
      content.replace(at, from.size(), to);
    }
    dir_.Write(file, content);
  }

  // The text of the one "exception:=" line, or "" when there is not exactly one.
  static std::string ExceptionLine(const testsupport::LogCapture& log) {
    std::string found;
    for (const auto& entry : log.Entries()) {
      if (entry.message.find("exception:=") == std::string::npos) continue;
      if (!found.empty()) return "";
      found = entry.message;
    }
    return found;
  }

  std::string AppSetting(const char* key, const char* attr) {
    std::string v;
    return mgr_.GetAppCfg()->getConfig(key, attr, v) ? v : "<none>";
  }
  // Reads the process-wide reader, not mgr_, and fetches it on each call because SetUp destroys
  // the earlier instance.
  static const ClientMinVersion& Versions() {
    return ClientVerCfgReader::getInstance()->GetMinVersion();
  }
  static PlayTypeCfgReader* PlayTypes() { return PlayTypeCfgReader::getInstance(); }

  // Members are built in this order whatever the constructor's list says: dir_ must exist before
  // cwd_ takes its path, and fixtures_ must be resolved before cwd_ changes directory.
  testsupport::TempDir dir_;
  std::filesystem::path fixtures_;
  testsupport::ScopedWorkingDir cwd_;
  ConfigMgr mgr_;
};

TEST_F(ConfigMgrTest, ReadsTheApplicationSettings) {
  ASSERT_EQ(0, mgr_.Load(false));
  EXPECT_EQ(1001, mgr_.GetSID());
  EXPECT_EQ("vantor_app", mgr_.GetAppDB());
  EXPECT_TRUE(mgr_.OnlyMemberCanEnter());
  EXPECT_EQ(5, mgr_.GetLeagueCost());
  EXPECT_EQ(2, mgr_.GetHideCost());
  EXPECT_EQ(30, mgr_.GetOfficialClubRoomLimit());
  EXPECT_EQ(3, mgr_.GetOfficialClubRoomLimitOneType());
  EXPECT_EQ(2, mgr_.GetOfficialClubRoomLimitOneTypeGold());
  EXPECT_TRUE(mgr_.OfficialClubRoomCheckIp());
  EXPECT_EQ("1,2,5", mgr_.GetOfficialCreateRoomSb());
  EXPECT_EQ("10,20", mgr_.GetOfficialCreateGoldRoomSb());
  EXPECT_EQ("1,5,10,50", mgr_.GetOfficialClubHundredRoomBase());
  EXPECT_EQ("Hundred Hall", mgr_.GetOfficialClubHundredRoomName());
  EXPECT_EQ("", mgr_.GetOfficialClubHundredSysDealerName());
  EXPECT_EQ(0, mgr_.GetOfficialClubHundredSysDealerId());
  EXPECT_EQ(30, mgr_.GetMoneyRowsRetentionDays());
  EXPECT_EQ("game.pid", AppSetting("APP", "PID"));
}

// These elements are optional: the load still succeeds without them. The fixture keeps rows for 30
// days, so a result of 7 can only come from the default.
TEST_F(ConfigMgrTest, AbsentSettingsStayAtTheirInitialValues) {
  Edit("cfg.xml", R"(<cost league_cost="5" hide_cost="2"/>)", "");
  Edit("cfg.xml", R"(<DB app_db="vantor_app"/>)", "");
  Edit("cfg.xml", R"(<money_rows retention_days="30"/>)", "");
  ASSERT_EQ(0, mgr_.Load(false));
  EXPECT_EQ(0, mgr_.GetLeagueCost());
  EXPECT_EQ(0, mgr_.GetHideCost());
  EXPECT_EQ("", mgr_.GetAppDB());
  EXPECT_EQ(7, mgr_.GetMoneyRowsRetentionDays()) << "a week by default";
}

// The capture has to exist before Load, whose lines are counted here. The line for vip level 2
// shows 1 and 40 although its row gives only the level, so defaults are filled in before logging.
TEST_F(ConfigMgrTest, LogsWhatItLoaded) {
  testsupport::LogCapture log;
  ASSERT_EQ(0, mgr_.Load(false));
  EXPECT_EQ(1, log.Count(google::GLOG_INFO,
                         "(INFO) LoadAppCfg|official_create_room_sb_:1,2,5 "
                         "hundred_room_base:1,5,10,50 hundred_room_name:Hundred Hall "
                         "hundred_room_sysdealer_name: hundred_room_sys_dealer_id:0 "
                         "hundred_room_gole_type:0 official_create_gold_room_sb:10,20 "
                         "one_type_room_limit_gold:2"))
      << log.Dump();
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "vip level:2  room_limit:1  remark_limit:40"));
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "type:2  cost:4"));
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "bb:0.2  cost:5"));
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "max_cost:300"));
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "(INFO) Load|ConfigMgr::Update UpdateCfgOver"));
}

// An unknown level does not get its nearest neighbour: level 3 lies between 2 and 5 but receives
// the 3 and 50 of level 1, along with a warning that names the level asked for.
TEST_F(ConfigMgrTest, VipLevels) {
  ASSERT_EQ(0, mgr_.Load(false));
  const struct {
    int level;
    int room_limit;
    int remark_limit;
    bool logged;
  } cases[] = {
      {1, 3, 50, false},   {2, 1, 40, false},  // only a level: the defaults
      {5, 10, 200, false}, {3, 3, 50, true},   // unknown: the lowest level's limits
      {-1, 3, 50, true},
  };
  for (const auto& c : cases) {
    // A new capture for each row, so the count covers this one lookup.
    testsupport::LogCapture log;
    const vip_cfg* vip = mgr_.GetVipCfg(c.level);
    ASSERT_NE(nullptr, vip) << c.level;
    EXPECT_EQ(c.room_limit, vip->room_limit) << c.level;
    EXPECT_EQ(c.remark_limit, vip->remark_limit) << c.level;
    EXPECT_EQ(c.logged ? 1 : 0,
              log.Count(google::GLOG_WARNING, "vip level:=" + std::to_string(c.level)))
        << c.level;
  }
}

// Removes the level rows but keeps the vip_cfg element. An empty list loads, while a missing
// element fails the start-up, as the failure table below shows. The text must match the fixture
// down to its line breaks and indentation, because Edit does a plain text search.
TEST_F(ConfigMgrTest, UnknownVipLevelWithoutLevelsGetsTheDefaults) {
  Edit("global.xml", R"(<level level="1" room_limit="3" remark_limit="50"/>
    <level level="2"/>
    <level level="5" room_limit="10" remark_limit="200"/>)",
       "");
  ASSERT_EQ(0, mgr_.Load(false));
  const vip_cfg* vip = mgr_.GetVipCfg(1);
  ASSERT_NE(nullptr, vip);
  EXPECT_EQ(1, vip->room_limit);
  EXPECT_EQ(40, vip->remark_limit);
}

TEST_F(ConfigMgrTest, ChatCosts) {
  ASSERT_EQ(0, mgr_.Load(false));
  EXPECT_EQ(3, mgr_.GetChatCost(1));  // a repeated type: the later wins
  EXPECT_EQ(4, mgr_.GetChatCost(2));
  EXPECT_EQ((std::map<int32_t, int32_t>{{1, 3}, {2, 4}}), mgr_.GetAllChatCost());
  testsupport::LogCapture log;
  // A type without a row costs 0 and leaves a warning; the lookup does not fail.
  EXPECT_EQ(0, mgr_.GetChatCost(9));
  EXPECT_EQ(1, log.Count(google::GLOG_WARNING, "chat_cost_ type:=9"));
}

TEST_F(ConfigMgrTest, GameCostsMatchTheBigBlindToOneDecimal) {
  ASSERT_EQ(0, mgr_.Load(false));
  const struct {
    double bb;
    int rate;
  } cases[] = {{0.2, 5}, {0.25, 5},      {0.29, 5}, {0.3, 0},   {0.1, 0},
               {1, 4},   {1.0000001, 4}, {10, 3},   {10.05, 3}, {0, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.rate, mgr_.GetGameCost(c.bb)) << c.bb;
  }
  // Created after the table, so that only the lookup below is counted; earlier rows ask for 0.3 as
  // well.
  testsupport::LogCapture log;
  mgr_.GetGameCost(0.3);
  EXPECT_EQ(1, log.Count(google::GLOG_WARNING, "game_cost_ bb:=0.3"));
}

TEST_F(ConfigMgrTest, FillsTheClientVersionAndPlayTypeReaders) {
  ASSERT_EQ(0, mgr_.Load(false));
  // The pieces are packed as groups of four decimal digits: 2018, 0005, 0001 here, and 1, 0002,
  // 0003 for the ios version below.
  EXPECT_EQ(201800050001, Versions().update_ver_);
  EXPECT_EQ(100020003, Versions().app_version_.at("ios"));
  EXPECT_EQ("vantor_play_log", PlayTypes()->GetPlayLogDbByType(23));
  EXPECT_EQ("vantor_app_log", PlayTypes()->GetAppLogDbByType());
}

// Each row damages one thing and names a text that the single exception line must contain. Element
// names are changed throughout the file, so those rows test a missing section and not malformed
// XML; the row that drops the closing config tag covers the latter.
TEST_F(ConfigMgrTest, StartUpFailures) {
  const struct {
    const char* name;
    const char* file;
    const char* from;  // null: remove the file
    const char* to;
    const char* reason;
  } cases[] = {
      {"no cfg.xml", "cfg.xml", nullptr, nullptr, "app_cfg_ load error"},
      {"broken cfg.xml", "cfg.xml", "</config>", "", "app_cfg_ load error"},
      {"no global file", "global.xml", nullptr, nullptr, "global_cfg_ local error"},
      {"no global path", "cfg.xml", R"(<cfg path="global.xml"/>)", "", "global_cfg_ local error"},
      {"no vip_cfg", "global.xml", "vip_cfg>", "vip>", "ASSERT(limit == nullptr)"},
      {"no chat_cost", "global.xml", "chat_cost>", "chat>", "ReadChatCostCfg"},
      {"no game_cost", "global.xml", "game_cost", "cost", "ReadGameCostCfg"},
      {"chat row without cost", "global.xml", R"(cost="4")", "", "cost"},
      {"game cost row without bb", "global.xml", R"(bb="1")", "", "bb"},
      {"vip row without level", "global.xml", R"(level="5")", "", "level"},
      {"no client versions", "cfg.xml", "client_min_version", "versions",
       "ASSERT(node == nullptr)"},
      {"no play types", "global.xml", "play_types", "types", "ASSERT(play_types == nullptr)"},
  };
  for (const auto& c : cases) {
    Reset();
    if (c.from == nullptr) {
      dir_.Remove(c.file);
    } else {
      Edit(c.file, c.from, c.to);
    }
    testsupport::LogCapture log;
    // A new manager for each row, so the empty state checked below cannot come from an earlier
    // load.
    ConfigMgr mgr;
    EXPECT_EQ(-1, mgr.Load(false)) << c.name;
    EXPECT_NE(std::string::npos, ExceptionLine(log).find(c.reason)) << c.name << "\n" << log.Dump();
    std::string sid;
    ASSERT_NE(nullptr, mgr.GetAppCfg()) << c.name;
    // The settings object exists but is empty, even in rows where cfg.xml itself is intact and
    // only global.xml is at fault. Nothing is installed until the whole load has succeeded.
    EXPECT_FALSE(mgr.GetAppCfg()->getConfig("APP", "SID", sid)) << c.name;
    EXPECT_EQ(0, mgr.GetSID()) << c.name;
  }
}

// The play_types element stays but has no rows. At start-up this ends the process through a failed
// check, while the same edit on a reload only returns -1, as the reload test below expects. The
// death test runs the load in a child process, so the test program survives it.
TEST_F(ConfigMgrTest, NoPlayTypeStopsTheProcessAtStartUp) {
  Edit("global.xml", R"(<type type="23" play_log_db="vantor_play_log"/>)", "");
  EXPECT_DEATH(mgr_.Load(false), "Check failed: play_type_cfgs_.empty\\(\\) == false ");
}

// Starts each test from a manager that has loaded the plain fixtures. Each listener appends its
// own letter, so calls_ records how often they ran as well as in which order.
class ConfigMgrReloadTest : public ConfigMgrTest {
 protected:
  void SetUp() override {
    // The base part must come first: it puts the files in place and empties the readers that the
    // load then fills.
    ConfigMgrTest::SetUp();
    mgr_.AddListener([this] { calls_ += "a"; });
    mgr_.AddListener([this] { calls_ += "b"; });
    ASSERT_EQ(0, mgr_.Load(false));
    ASSERT_EQ("", calls_);  // listeners run only on a reload
  }
  std::string calls_;
};

TEST_F(ConfigMgrReloadTest, ReloadReplacesEverythingThenRunsListenersInOrder) {
  Edit("cfg.xml", R"(SID="1001")", R"(SID="1002")");
  // The new element leaves league_cost out, to show that a reload overwrites only the settings it
  // finds.
  Edit("cfg.xml", R"(<cost league_cost="5" hide_cost="2"/>)", R"(<cost hide_cost="7"/>)");
  Edit("cfg.xml", R"(app_ver="1.2.3")", R"(app_ver="1.3")");
  Edit("global.xml", R"(<chat type="2" cost="4"/>)", R"(<chat type="2" cost="8"/>)");
  Edit("global.xml", R"(play_log_db="vantor_play_log")", R"(play_log_db="other_log")");
  ASSERT_EQ(0, mgr_.Load(true));
  EXPECT_EQ("ab", calls_);
  EXPECT_EQ(1002, mgr_.GetSID());
  EXPECT_EQ("1002", AppSetting("APP", "SID"));
  EXPECT_EQ(5, mgr_.GetLeagueCost());  // absent now: the previous value stays
  EXPECT_EQ(7, mgr_.GetHideCost());
  EXPECT_EQ(8, mgr_.GetChatCost(2));
  // 1.3 packs to 1 and 0003, which is a smaller number than the old 100020003. The reload installs
  // it all the same, so a minimum can be lowered.
  EXPECT_EQ(10003, Versions().app_version_.at("ios"));
  EXPECT_EQ("other_log", PlayTypes()->GetPlayLogDbByType(23));
}

// The four edits are valid changes on their own, so any new value seen after the failure would
// mean that part of the reload was installed.
TEST_F(ConfigMgrReloadTest, FailedReloadKeepsEverythingAndCallsNoListener) {
  const struct {
    const char* name;
    const char* file;
    const char* from;  // null: remove the file
    const char* to;
  } breakages[] = {
      {"no cfg.xml", "cfg.xml", nullptr, nullptr},
      {"no global file", "global.xml", nullptr, nullptr},
      {"no chat_cost", "global.xml", "chat_cost>", "chat>"},
      {"no client versions", "cfg.xml", "client_min_version", "versions"},
      {"no play types", "global.xml", "play_types", "types"},
      {"no play type", "global.xml", R"(<type type="23" play_log_db="vantor_play_log"/>)", ""},
  };
  for (const auto& b : breakages) {
    // Only the files are restored. The manager stays the same for all rows, so the values checked
    // below must survive one failed reload after another.
    Reset();
    // Changes that a failed reload must not install...
    Edit("cfg.xml", R"(SID="1001")", R"(SID="1002")");
    Edit("cfg.xml", R"(app_ver="1.2.3")", R"(app_ver="9.9")");
    Edit("global.xml", R"(<chat type="2" cost="4"/>)", R"(<chat type="2" cost="8"/>)");
    Edit("global.xml", R"(<level level="2"/>)", R"(<level level="2" room_limit="9"/>)");
    // ...and the fault that fails it.
    if (b.from == nullptr) {
      dir_.Remove(b.file);
    } else {
      Edit(b.file, b.from, b.to);
    }
    testsupport::LogCapture log;
    EXPECT_EQ(-1, mgr_.Load(true)) << b.name;
    EXPECT_NE("", ExceptionLine(log)) << b.name << "\n" << log.Dump();
    EXPECT_EQ("", calls_) << b.name;
    EXPECT_EQ(1001, mgr_.GetSID()) << b.name;
    EXPECT_EQ("1001", AppSetting("APP", "SID")) << b.name;
    EXPECT_EQ(4, mgr_.GetChatCost(2)) << b.name;
    // The edited file asks for 9; 1 is the default that the first load gave level 2.
    EXPECT_EQ(1, mgr_.GetVipCfg(2)->room_limit) << b.name;
    EXPECT_EQ(100020003, Versions().app_version_.at("ios")) << b.name;
    EXPECT_EQ("vantor_play_log", PlayTypes()->GetPlayLogDbByType(23)) << b.name;
  }
}

// Loads the configuration kept in the source tree's config directory instead of the fixtures, so a
// setting removed from there is noticed here.
TEST(ExampleConfiguration, LoadsWithEverySettingTheServerReads) {
  const char* source = std::getenv("VANTOR_SOURCE_DIR");  // set by ctest
  if (source == nullptr) source = "../..";                // the tests run in tests/core
  testsupport::ScopedWorkingDir cwd(std::filesystem::path(source) / "config");
  // This test does not use the fixture class, so it empties the process-wide readers itself;
  // otherwise entries of an earlier test might answer for it.
  ClientVerCfgReader::Destroy();
  PlayTypeCfgReader::Destroy();
  ConfigMgr mgr;
  ASSERT_EQ(0, mgr.Load(false));
  EXPECT_GT(mgr.GetSID(), 0);
  const Configure& app = *mgr.GetAppCfg();
  const std::pair<const char*, const char*> required[] = {
      {"APP", "PID"},       {"DB", "host"},      {"DB", "port"},        {"DB", "passwd"},
      {"DB", "game_db"},    {"DB", "user"},      {"DB", "play_log_db"}, {"DB", "office_db"},
      {"redis", "host"},    {"redis", "port"},   {"redis", "password"}, {"AntiAddiction", "open"},
      {"DB", "app_log_db"}, {"lottery", "type"},
  };
  for (const auto& [key, attr] : required) {
    std::string v;
    // Only presence is required: a setting with an empty value passes too.
    EXPECT_TRUE(app.getConfig(key, attr, v)) << key << "/" << attr;
  }
  // Each of these play types needs a log database of its own entry, and an empty name counts as
  // missing.
  for (int play_type : {23, 24, 25, 26, 27}) {
    EXPECT_NE("", PlayTypeCfgReader::getInstance()->GetPlayLogDbByType(play_type)) << play_type;
  }
}

}  // namespace
