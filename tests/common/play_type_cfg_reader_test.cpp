/*
 * Checks how the play_types and contest sections become tables looked up by play type and by
 * contest. There are two ways in: LoadCfg, as at start-up, where a table without play types ends
 * the process, and Read followed by Install, as in a reload, where it throws. Read builds new
 * tables beside the current ones, and they take effect only with Install, so a section that fails
 * to read changes nothing. Every test begins with the fixture file already loaded.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Common/CfgReader/PlayTypeCfgReader.h"
#include "cfg_fixture.h"
#include "support/log_capture.h"

namespace {

class PlayTypeCfgReaderTest : public ::testing::Test {
 protected:
  void SetUp() override { reader_.LoadCfg(cfgtest::Fixture("play_types.xml").get()); }

  // Loads `body` as a reload does; returns the exception text, or "" on success.
  std::string Reload(const std::string& body) {
    try {
      // Read runs first, as Install's argument, so when it throws, Install is never called. It is
      // given the current tables because a section absent from the new text, such as contest,
      // keeps its old contents.
      reader_.Install(PlayTypeCfgReader::Read(*cfgtest::Inline(dir_, body), reader_.GetTables(),
                                              PlayTypeCfgReader::OnEmpty::kThrow));
      return "";
    } catch (const std::invalid_argument& e) {
      return e.what();
    }
  }

  testsupport::TempDir dir_;
  PlayTypeCfgReader reader_;
};

TEST_F(PlayTypeCfgReaderTest, ReadsPlayTypesWithTheirLogDatabases) {
  EXPECT_EQ("texas_log", reader_.GetPlayLogDbByType(23));
  EXPECT_EQ("pinea_log", reader_.GetPlayLogDbByType(25));  // a repeated type: the later wins
  // The repeated type takes one place in the table, which leaves 23 and 25.
  EXPECT_EQ(2u, reader_.GetAllGameCfgs().size());
  ASSERT_NE(nullptr, reader_.GetConfigByType(25));
  EXPECT_EQ(25, reader_.GetConfigByType(25)->play_type_);
  EXPECT_EQ("vantor_app_log", reader_.GetConfigByType(25)->app_log_db_);
  EXPECT_EQ(12, reader_.RobotNum());
  EXPECT_TRUE(reader_.LoginByPhone());
}

TEST_F(PlayTypeCfgReaderTest, UnknownPlayTypeGivesEmptyNames) {
  EXPECT_EQ("", reader_.GetPlayLogDbByType(99));
  // The lookup of a whole configuration answers null, not an empty object, so its result must be
  // checked before use.
  EXPECT_EQ(nullptr, reader_.GetConfigByType(99));
  // Type 23 is known but has no contest log database, which reads the same as an unknown type.
  EXPECT_EQ("", reader_.GetContestLogDbByType(23));
  PlayTypeCfgReader empty;
  EXPECT_EQ("", empty.GetAppLogDbByType());
}

TEST_F(PlayTypeCfgReaderTest, AppLogDatabaseIsTheSmallestPlayTypes) {
  // app_log_db is written once on the section and reaches the configurations of its rows, so the
  // lookup without a type and the one for type 23 give the same name.
  EXPECT_EQ("", Reload(R"(<play_types app_log_db="apps">
      <t type="25" play_log_db="p25"/><t type="23" play_log_db="p23"/></play_types>)"));
  EXPECT_EQ("apps", reader_.GetAppLogDbByType());
  EXPECT_EQ("apps", reader_.GetConfigByType(23)->app_log_db_);
}

TEST_F(PlayTypeCfgReaderTest, LogsEveryPlayType) {
  testsupport::LogCapture log;
  Reload(R"(<play_types app_log_db="apps"><t type="26" play_log_db="h"/></play_types>)");
  EXPECT_EQ(1, log.Count(google::GLOG_INFO,
                         "(INFO) LoadCfg|play_type_:26,play_log_db_:h, app_log_db_:apps"));
}

TEST_F(PlayTypeCfgReaderTest, ReadsContests) {
  // Contests are keyed by their contest_id: key 9 holds the contest whose id is 9.
  const auto& contests = reader_.GetReadyContests();
  ASSERT_EQ(2u, contests.size());
  EXPECT_EQ(100, contests.at(7).contest_count);
  EXPECT_EQ(9, contests.at(9).contest_id);
}

TEST_F(PlayTypeCfgReaderTest, ReloadReplacesTheTableAndResetsItsSettings) {
  testsupport::LogCapture log;
  // The new section names only a play type. Type 23 disappears, and the application log database,
  // the robot number and the phone login fall back to "", 0 and false instead of keeping the
  // values loaded before.
  EXPECT_EQ("", Reload(R"(<play_types><t type="24" play_log_db="omaha"/></play_types>)"));
  EXPECT_EQ(1u, reader_.GetAllGameCfgs().size());
  EXPECT_EQ("", reader_.GetPlayLogDbByType(23));
  EXPECT_EQ("omaha", reader_.GetPlayLogDbByType(24));
  EXPECT_EQ("", reader_.GetConfigByType(24)->app_log_db_);
  EXPECT_EQ(0, reader_.RobotNum());
  EXPECT_FALSE(reader_.LoginByPhone());
  // Without a contest section the contests stay.
  EXPECT_EQ(2u, reader_.GetReadyContests().size());
  // The reload succeeds and still logs one error.
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) LoadCfg|not exist players"));
}

TEST_F(PlayTypeCfgReaderTest, LoginByPhoneOnlyWhenAboveZero) {
  // Text that is no number counts as not above zero. The value "1" comes first, so the later rows
  // also show that the setting can be switched off again.
  const struct {
    const char* value;
    bool expected;
  } cases[] = {{"1", true}, {"0", false}, {"-1", false}, {"x", false}};
  for (const auto& c : cases) {
    // The row is needed because a section without play types is refused before the setting could
    // take effect.
    ASSERT_EQ("", Reload(std::string(R"(<play_types login_by_phone=")") + c.value +
                         R"("><t type="23" play_log_db="x"/></play_types>)"));
    EXPECT_EQ(c.expected, reader_.LoginByPhone()) << c.value;
  }
}

TEST_F(PlayTypeCfgReaderTest, FailedReloadKeepsEverything) {
  // Database names are checked while reading, so one with a backtick, a space or a dot is refused.
  // In the last case play_types is valid and only the contest is bad: had the tables been
  // installed one by one, the robot number would already be 0 instead of 12.
  const struct {
    const char* name;
    const char* body;
    const char* error;
  } cases[] = {
      {"no section", R"(<contest/>)", "ASSERT(play_types == nullptr)"},
      {"no play type", R"(<play_types robot_num="3"/><contest/>)", "no play type"},
      {"row without type", R"(<play_types><t play_log_db="x"/></play_types>)", "type"},
      {"row without log db", R"(<play_types><t type="23"/></play_types>)", "play_log_db"},
      {"a log db that is no database name",
       R"(<play_types><t type="23" play_log_db="log`; DROP TABLE x"/></play_types>)",
       "play_log_db is not a database name: log`; DROP TABLE x"},
      {"an app log db that is no database name",
       R"(<play_types app_log_db="a.b"><t type="23" play_log_db="x"/></play_types>)",
       "app_log_db is not a database name: a.b"},
      {"contest without count",
       R"(<play_types><t type="23" play_log_db="x"/></play_types><contest><c contest_id="1"/></contest>)",
       "contest_count"},
  };
  for (const auto& c : cases) {
    std::string error = Reload(c.body);
    EXPECT_NE(std::string::npos, error.find(c.error)) << c.name << ": " << error;
    EXPECT_EQ("texas_log", reader_.GetPlayLogDbByType(23)) << c.name;
    EXPECT_EQ(12, reader_.RobotNum()) << c.name;
    EXPECT_TRUE(reader_.LoginByPhone()) << c.name;
    EXPECT_EQ(2u, reader_.GetReadyContests().size()) << c.name;
  }
}

TEST_F(PlayTypeCfgReaderTest, EmptyPlayTypesStopTheProcessAtStartUp) {
  auto cfg = cfgtest::Inline(dir_, R"(<play_types app_log_db="x"/>)");
  // The same lack of play types that a reload reports as "no play type" fails a CHECK here. The
  // death test runs the call in a child process, so this one goes on.
  EXPECT_DEATH(reader_.LoadCfg(cfg.get()), "Check failed: play_type_cfgs_.empty\\(\\) == false ");
}

}  // namespace
