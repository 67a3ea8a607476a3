// DataLayerImpl's start-up and its MySQL path against the real MariaDB.
#include <gtest/gtest.h>

#include "db/DataLayerImpl.h"
#include "db_fixture.h"
#include "support/log_capture.h"

namespace {

using dbtest::AppCfg;
using dbtest::Settings;
using testsupport::LogCapture;

// Each test starts from the fixture's working settings, changes one or two of them and calls Init
// itself, then checks the result code, the log and the global database names.
class DataLayerInitTest : public dbtest::PrivateDbTest {
 protected:
  // The database the connection opened.
  std::string OpenDatabase() {
    auto rows = layer_.Query("SELECT DATABASE() AS name");
    return rows ? rows->GetItemString(0, "name") : "<failed>";
  }
};

TEST_F(DataLayerInitTest, TheGameDatabaseSettingWinsAndDbIsOnlyAFallback) {
  struct Case {
    const char* name;
    std::string game_db;
    std::string db;
  };
  // A `db` that is no identifier shows that it was not even read when game_db is set.
  const Case cases[] = {{"game_db only", db_, ""}, {"db only", "", db_}, {"both", db_, "not`read"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both keys are overwritten in every case, so nothing the fixture put there can decide the
    // outcome.
    Settings settings = DbSettings();
    settings["game_db"] = c.game_db;
    settings["db"] = c.db;
    // Each case needs its own layer so that the open connection is the one this Init made.
    DataLayerImpl layer;
    ASSERT_EQ(0, layer.Init(nullptr, *AppCfg(dir_, settings)));
    auto rows = layer.Query("SELECT DATABASE() AS name");
    ASSERT_NE(nullptr, rows);
    EXPECT_EQ(db_, rows->GetItemString(0, "name"));
    // The names are process-wide globals that Init assigns, so they reflect the latest Init of any
    // layer, not a particular one.
    EXPECT_EQ(db_, g_game_db);
    EXPECT_EQ("vantor_play_log", g_play_log_db);
    EXPECT_EQ("vantor_office", g_office_db);
  }
}

// Init answers -2 when the connection fails, apart from the -1 it gives when a database name is
// refused.
TEST_F(DataLayerInitTest, AWrongPasswordFailsWithoutWritingThePassword) {
  LogCapture log;
  const std::string secret = "wrong-Secret-4711";
  Settings settings = DbSettings();
  settings["passwd"] = secret;
  EXPECT_EQ(-2, layer_.Init(nullptr, *AppCfg(dir_, settings)));
  const auto entries = log.Reports();
  // Exactly two entries are expected, the connection parameters and then the failure. The check is
  // an assertion because both are indexed below.
  ASSERT_EQ(2u, entries.size()) << log.Dump();
  EXPECT_EQ("HOST:=" + endpoints().mysql_host +
                ", PORT:=" + std::to_string(endpoints().mysql_port) +
                ", USER:=" + endpoints().mysql_user + ", DB:=" + db_,
            entries[0].message);
  EXPECT_EQ("Connect FAILED", entries[1].message);
  EXPECT_FALSE(log.Contains(secret)) << log.Dump();
  EXPECT_EQ(db_, g_game_db);  // the names are set either way
}

TEST_F(DataLayerInitTest, TheConnectedPasswordIsNotLoggedEither) {
  LogCapture log;
  InitLayer();
  // Proves that the parameter line was written and captured; without it, the absence of the
  // password would say nothing.
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "HOST:=")) << log.Dump();
  EXPECT_FALSE(log.Contains(endpoints().mysql_password)) << log.Dump();
}

// A refused name makes Init log the failed check and return -1, and the process goes on. A missing
// setting ends the process instead, as the death test below shows.
TEST_F(DataLayerInitTest, DatabaseNamesThatAreNoIdentifiersAreRefusedBeforeConnecting) {
  for (const char* key : {"game_db", "play_log_db", "office_db", "cfg_db", "member_db"}) {
    SCOPED_TRACE(key);
    LogCapture log;
    Settings settings = DbSettings();
    // The backtick would close a quoted identifier, and the rest would then run as SQL of its own.
    settings[key] = "x`; DROP DATABASE y; -- ";
    DataLayerImpl layer;
    EXPECT_EQ(-1, layer.Init(nullptr, *AppCfg(dir_, settings)));
    // With no connection left behind, even a trivial query gives null.
    EXPECT_EQ(nullptr, layer.Query("SELECT 1"));
    EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "ASSERT(IsSqlIdentifier(database))")) << log.Dump();
  }
}

// These names are placed in SQL text as identifiers, so the check is a short list of allowed
// characters. A letter outside ASCII, such as é, is refused, and so is an empty name.
TEST(SqlIdentifierTest, OnlyLettersDigitsAndUnderscores) {
  const std::pair<const char*, bool> cases[] = {
      {"vantor_game", true}, {"Db2", true},  {"_", true},    {"", false},
      {"a-b", false},        {"a b", false}, {"a`b", false}, {"a.b", false},
      {"a;b", false},        {"é", false},   {"a'b", false}, {"a\\b", false}};
  for (const auto& [name, ok] : cases) EXPECT_EQ(ok, IsSqlIdentifier(name)) << name;
}

// A missing required setting ends the process naming the lookup that failed, before any
// connection is tried and before the later settings are read.
TEST(DataLayerSettingsDeathTest, AMissingSettingStopsTheProcessNamingIt) {
  // In this style the child process runs the test again from its start instead of continuing from
  // a bare fork, which matters once other threads exist.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testsupport::TempDir dir;
  const Settings full = {{"host", "127.0.0.1"}, {"port", "1"}, {"passwd", "p"},
                         {"game_db", "g"},      {"user", "u"}, {"play_log_db", "l"},
                         {"office_db", "o"}};
  // The expected reports are regular expressions matched against the child's error output, hence
  // the escaped parentheses. Removing game_db is reported as a failed lookup of db, because db is
  // tried as the fallback and is absent as well.
  const std::pair<const char*, const char*> cases[] = {
      {"host", "getConfig\\(\"DB\", \"host\", db_cfg.host\\) == true"},
      {"port", "getConfig\\(\"DB\", \"port\", db_cfg.port\\) == true"},
      {"passwd", "getConfig\\(\"DB\", \"passwd\", db_cfg.passwd\\) == true"},
      {"game_db", "getConfig\\(\"DB\", \"db\", db_cfg.db\\) == true"},
      {"user", "getConfig\\(\"DB\", \"user\", db_cfg.user\\) == true"},
      {"play_log_db", "getConfig\\(\"DB\", \"play_log_db\", g_play_log_db\\) == true"},
      {"office_db", "getConfig\\(\"DB\", \"office_db\", g_office_db\\) == true"}};
  for (const auto& [missing, report] : cases) {
    // Works on a copy, so each case lacks exactly one setting.
    Settings settings = full;
    settings.erase(missing);
    auto cfg = AppCfg(dir, settings);
    DataLayerImpl layer;
    // Init runs in the child process, so this process and its layer survive to try the next case.
    EXPECT_DEATH(layer.Init(nullptr, *cfg), report) << missing;
  }
}

TEST(DataLayerBeforeInitTest, QueriesAndStatementsFailWithoutTouchingAnything) {
  DataLayerImpl layer;
  EXPECT_EQ(nullptr, layer.GetDataBase());
  EXPECT_EQ(nullptr, layer.Query("SELECT 1"));
  EXPECT_EQ(-1, layer.Exec("UPDATE t SET a = 1"));
  // Escaping needs no connection: the quote in it's gets a backslash before Init has run.
  EXPECT_EQ("it\\'s", layer.Escape("it's"));
}

TEST(DataLayerBuilderTest, TheSingletonIsTheMySqlImplementation) {
  using Instance = Singleton<DataLayer, DataLayerBuilder>;
  DataLayer* layer = Instance::getInstance();
  // getInstance returns the interface, so the cast is what shows which implementation the builder
  // made.
  EXPECT_NE(nullptr, dynamic_cast<DataLayerImpl*>(layer));
  EXPECT_EQ(layer, Instance::getInstance());
  // Stays last, since both checks above use the instance.
  Instance::Destroy();
}

// Every test gets a fresh three-row table t in the private database and a connected layer_. The
// expected counts and values below are worked out from these rows, so changing them changes the
// tests.
class DataLayerSqlTest : public dbtest::PrivateDbTest {
 protected:
  void SetUp() override {
    PrivateDbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    Sql("CREATE TABLE t (id INT PRIMARY KEY, name VARCHAR(255) NOT NULL, n INT NOT NULL)"
        " CHARACTER SET utf8mb4;"
        "INSERT INTO t VALUES (1, 'a', 10), (2, 'b', 20), (3, 'c', 30)");
    InitLayer();
  }
};

// An empty result and a failed query must stay distinguishable: no matching rows gives an object
// with zero rows, while failure gives null.
TEST_F(DataLayerSqlTest, ASelectMatchingNothingGivesAnEmptyResultAndNoLogLine) {
  LogCapture log;
  auto rows = layer_.Query("SELECT id FROM t WHERE id > 100");
  ASSERT_NE(nullptr, rows);
  EXPECT_EQ(0u, rows->RowCount());
  EXPECT_TRUE(log.Reports().empty()) << log.Dump();
}

TEST_F(DataLayerSqlTest, AFailedQueryIsNullAndLoggedOnceAndTheNextQueryIsClean) {
  LogCapture log;
  const std::string bad = "SELECT nope FROM t";
  EXPECT_EQ(nullptr, layer_.Query(bad));
  // A valid query right after the failure shows that no error or unread result lingers on the
  // connection.
  auto rows = layer_.Query("SELECT name FROM t WHERE id = 2");
  ASSERT_NE(nullptr, rows);
  EXPECT_EQ("b", rows->GetItemString(0, "name"));
  ASSERT_EQ(1u, log.Reports().size()) << log.Dump();
  const std::string line = log.Reports()[0].message;
  EXPECT_EQ(0u, line.find("error:")) << line;
  EXPECT_NE(std::string::npos, line.find("nope")) << line;
  // The marker ",sql:" is 5 characters and the statement 18, so the marker must start 23
  // characters before the end. That proves the line closes with the full statement.
  EXPECT_EQ(line.size() - bad.size() - 5, line.rfind(",sql:" + bad)) << line;
}

// The count is of rows whose content changed, not of rows matched, so an update that sets a value
// already held gives 0. Callers cannot read 0 as "no such row".
TEST_F(DataLayerSqlTest, StatementsCountTheRowsTheyChanged) {
  struct Case {
    const char* sql;
    int changed;
  };
  // The cases run in order on one table. The first makes row 1's n 11, so the two-statement case
  // changes 1 + 2 = 3 rows, which also shows that Exec adds up the counts of all statements in the
  // text.
  const Case cases[] = {
      {"UPDATE t SET n = n + 1 WHERE id = 1", 1},
      {"UPDATE t SET n = 5 WHERE id = 100", 0},     // matches nothing
      {"UPDATE t SET name = 'b' WHERE id = 2", 0},  // sets what the row holds
      {"UPDATE t SET n = 0 WHERE id = 1; UPDATE t SET n = 0 WHERE id IN (2, 3)", 3},
      {"INSERT INTO t VALUES (4, 'd', 40)", 1}};
  LogCapture log;
  for (const Case& c : cases) EXPECT_EQ(c.changed, layer_.Exec(c.sql)) << c.sql;
  EXPECT_TRUE(log.Reports().empty()) << log.Dump();
}

TEST_F(DataLayerSqlTest, AFailedStatementIsMinusOneWithOneLogLine) {
  LogCapture log;
  const std::string bad = "UPDATE missing_table SET n = 1";
  EXPECT_EQ(-1, layer_.Exec(bad));
  ASSERT_EQ(1u, log.Reports().size()) << log.Dump();
  // Exec puts the statement before the error text, the reverse of Query, which ends its line with
  // the statement.
  EXPECT_EQ(0u, log.Reports()[0].message.find("(ERROR) Exec|" + bad + ",error:")) << log.Dump();
  EXPECT_EQ(1, layer_.Exec("UPDATE t SET n = 1 WHERE id = 1"));
  EXPECT_EQ(1u, log.Reports().size());
}

// A CALL answers with its result set and then a final status. Both have to be read before the
// connection accepts another command, so the query and update after it are the real check.
TEST_F(DataLayerSqlTest, AStoredProcedureCallIsReadAndTheConnectionStaysUsable) {
  Sql("CREATE PROCEDURE `AddN`(IN p_id INT, IN p_change INT) BEGIN"
      "  UPDATE t SET n = n + p_change WHERE id = p_id;"
      "  SELECT 0 AS err, n AS card_count FROM t WHERE id = p_id;"
      " END");
  auto call = layer_.Query("CALL `AddN`(2,-5);");
  ASSERT_NE(nullptr, call);
  ASSERT_EQ(1u, call->RowCount());
  EXPECT_EQ(0, call->GetItemLong(0, "err"));
  // Row 2 starts at 20 and the call adds -5, giving 15.
  EXPECT_EQ(15, call->GetItemLong(0, "card_count"));
  auto next = layer_.Query("SELECT n FROM t WHERE id = 3");
  ASSERT_NE(nullptr, next);
  EXPECT_EQ(30, next->GetItemLong(0, "n"));
  EXPECT_EQ(1, layer_.Exec("UPDATE t SET n = 0 WHERE id = 3"));
}

TEST_F(DataLayerSqlTest, EscapedOutsideTextIsStoredVerbatim) {
  // The third text needs its explicit length: 3 letters, the zero byte, 4 letters and 3 control
  // characters make 11. Built from the literal alone, it would stop at the zero byte.
  const std::string texts[] = {"x'); DROP TABLE t; -- ", "back\\slash \"quoted\" ''",
                               std::string("nul\0byte\n\r\x1a", 11), "中文 ünïcode"};
  // Ids run from 11 to 14, clear of the three rows from SetUp.
  int id = 10;
  for (const std::string& text : texts) {
    ++id;
    ASSERT_EQ(1, layer_.Exec("INSERT INTO t VALUES (" + std::to_string(id) + ", '" +
                             layer_.Escape(text) + "', 0)"));
    auto rows = layer_.Query("SELECT name FROM t WHERE id = " + std::to_string(id));
    ASSERT_NE(nullptr, rows);
    EXPECT_EQ(text, rows->GetItemString(0, "name"));
  }
  auto all = layer_.Query("SELECT COUNT(*) AS c FROM t");
  ASSERT_NE(nullptr, all);
  // 3 rows from SetUp and 4 inserted make 7, so the text containing DROP TABLE was stored as data
  // and the table still stands.
  EXPECT_EQ(7, all->GetItemLong(0, "c"));
}

// Escape also repairs the encoding. The lone bytes E9 and FF each become EF BF BD, the UTF-8 form
// of U+FFFD, while the space and the quote after them are kept.
TEST_F(DataLayerSqlTest, OutsideTextThatIsNotUtf8IsStoredWithReplacementCharacters) {
  // The utf8mb4 column refuses the statement whole when the text goes in as it stands.
  ASSERT_EQ(1,
            layer_.Exec("INSERT INTO t VALUES (20, '" + layer_.Escape("caf\xE9 \xFF'") + "', 0)"));
  auto rows = layer_.Query("SELECT name FROM t WHERE id = 20");
  ASSERT_NE(nullptr, rows);
  EXPECT_EQ("caf\xEF\xBF\xBD \xEF\xBF\xBD'", rows->GetItemString(0, "name"));
}

}  // namespace
