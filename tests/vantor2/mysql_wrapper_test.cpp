// Database and QueryResult against the real MariaDB server.
#include "vantor2/mysql_wrapper.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "support/log_capture.h"
#include "support/db_config.h"
#include "support/service_test.h"

namespace {

using testsupport::LogCapture;

// Gives each test a fresh table and a connected db_, the object under test. Set-up, kills and
// cross-checks go through the base's ExecSql and QueryScalar, which work apart from db_, so a
// broken db_ cannot hide its own effects.
class DatabaseTest : public testsupport::MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    // Returning from the base's SetUp does not end this one. Leaving here keeps table_ empty,
    // which TearDown takes as nothing to drop.
    if (IsSkipped() || HasFailure()) return;
    // Tests run in parallel, also from other checkouts: each one gets its own table
    // (names are limited to 64 characters).
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    // With a seven-digit pid the name has at most 9 + 7 + 1 + 36 = 53 characters, so the longest
    // suffix added below, "_missing", makes 61 and still fits.
    table_ = "mysqlwrap" + std::to_string(getpid()) + "_" + test.substr(0, 36);
    ASSERT_EQ("", ExecSql("DROP TABLE IF EXISTS " + table_ + "; CREATE TABLE " + table_ +
                          " (id INT PRIMARY KEY, name VARCHAR(32) NULL, score DOUBLE NULL,"
                          " data BLOB NULL) CHARACTER SET utf8mb4"));
    ASSERT_TRUE(db_.Connect(Config())) << db_.GetLastError();
  }

  // GoogleTest calls this even when SetUp failed or skipped, hence the check for a name.
  void TearDown() override {
    if (!table_.empty()) ExecSql("DROP TABLE IF EXISTS " + table_);
  }

  DBConfig_type Config() const { return testsupport::GameDbConfig(endpoints()); }

  // Rows with ids from..to, named "n<id>", scored id / 2.
  void AddRows(int from, int to) {
    for (int id = from; id <= to; ++id) {
      // The server's / is not an integer division: id 1 is stored with score 0.5, id 3 with 1.5.
      // PExecute returns the affected rows, so 1 means inserted.
      ASSERT_EQ(1, db_.PExecute("INSERT INTO %s (id, name, score) VALUES (%d, 'n%d', %d / 2)",
                                table_.c_str(), id, id, id))
          << db_.GetLastError();
    }
  }

  // PQuery hands over a raw pointer that the caller must delete; null stands for a failed query.
  std::unique_ptr<IQueryResult> Query(const std::string& sql) {
    return std::unique_ptr<IQueryResult>(db_.PQuery(sql));
  }

  // Gives an empty string when the query fails, so a test that needs a real id checks for that
  // first.
  std::string ConnectionId() {
    auto result = Query("SELECT CONNECTION_ID() AS id");
    return result ? result->GetItemString(0, "id") : "";
  }

  Database db_;
  std::string table_;
};

// No match is not a failure: the result exists with zero rows and the error text is empty, whereas
// a failed query gives null.
TEST_F(DatabaseTest, QueryMatchingNothingGivesEmptyResult) {
  auto result = Query("SELECT id FROM " + table_);
  ASSERT_NE(nullptr, result);
  EXPECT_EQ(0u, result->RowCount());
  EXPECT_EQ("", db_.GetLastError());
}

TEST_F(DatabaseTest, ReadsByIndexAndNameWithConversions) {
  AddRows(1, 3);
  auto result = Query("SELECT id, name, score FROM " + table_ + " ORDER BY id");
  ASSERT_NE(nullptr, result);
  ASSERT_EQ(3u, result->RowCount());
  EXPECT_EQ("n2", result->GetItemString(1, 1));
  EXPECT_EQ("n3", result->GetItemString(2, "name"));
  EXPECT_EQ(3, result->GetItemLong(2, "id"));
  EXPECT_DOUBLE_EQ(1.5, result->GetItemDouble(2, "score"));
  EXPECT_DOUBLE_EQ(0.5, result->GetItemDouble(0, 2u));
  EXPECT_EQ(0, result->GetItemLong(0, "name"));  // "n1" holds no number
}

TEST_F(DatabaseTest, TwoSelectsAreMergedIntoOneResult) {
  AddRows(1, 3);
  // Rows are appended in statement order: row 0 comes from the first SELECT, rows 1 and 2 from the
  // second.
  auto result = Query("SELECT id, name FROM " + table_ + " WHERE id = 1; SELECT id, name FROM " +
                      table_ + " WHERE id >= 2 ORDER BY id");
  ASSERT_NE(nullptr, result);
  ASSERT_EQ(3u, result->RowCount());
  // A read by name finds the first column of that name, which lines up with later sets
  // of the same shape.
  EXPECT_EQ("n1", result->GetItemString(0, "name"));
  EXPECT_EQ("n3", result->GetItemString(2, "name"));
  EXPECT_EQ(2, result->GetItemLong(1, "id"));
}

TEST_F(DatabaseTest, OutOfRangeAndUnknownNamesThrowExactTexts) {
  AddRows(1, 1);
  auto result = Query("SELECT id, name FROM " + table_);
  ASSERT_NE(nullptr, result);
  // The text spells out the condition that was met, not the one required: a row or an index at or
  // past the size.
  const std::string range_text = "ASSERT(recordset_.size() <= row || fieldtype_.size() <= index) ";
  struct Case {
    unsigned long row;
    unsigned int index;
  } cases[] = {{1, 0}, {0, 2}, {7, 9}};
  // The result has one row and two columns, so the cases are one past the last row, one past the
  // last column, and both far outside.
  for (const Case& c : cases) {
    try {
      result->GetItemString(c.row, c.index);
      ADD_FAILURE() << "no exception for row " << c.row << " index " << c.index;
    } catch (const std::out_of_range& e) {
      EXPECT_EQ(range_text, e.what());
    }
  }
  EXPECT_THROW(result->GetItemLong(1, "id"), std::out_of_range);
  try {
    result->GetItemDouble(0, "Name");  // names match exactly, case included
    // std::out_of_range is itself a logic_error and would be caught below too; comparing the text
    // tells the unknown name from a bad index.
    ADD_FAILURE() << "no exception for an unknown name";
  } catch (const std::logic_error& e) {
    EXPECT_EQ(std::string("not find: Name"), e.what());
  }
}

TEST_F(DatabaseTest, NullReadsAsEmptyZeroAndZero) {
  // Naming only id leaves the three nullable columns without a value, so they hold NULL.
  ASSERT_EQ(1, db_.PExecute_("INSERT INTO " + table_ + " (id) VALUES (1)"));
  auto result = Query("SELECT name, score, data FROM " + table_);
  ASSERT_NE(nullptr, result);
  for (const char* column : {"name", "score", "data"}) {
    EXPECT_EQ("", result->GetItemString(0, column)) << column;
    EXPECT_EQ(0, result->GetItemLong(0, column)) << column;
    EXPECT_EQ(0.0, result->GetItemDouble(0, column)) << column;
  }
}

TEST_F(DatabaseTest, BinaryAndUtf8ValuesRoundTrip) {
  // The length is given because the literal holds zero bytes; without it the string would end
  // after "a". The quote and the backslash would break the statement if sent unescaped.
  const std::string blob("a\0b\xff\0\x01'\\", 8);
  // Escaping can double each byte and adds a closing zero, so 8 bytes need room for 17. The
  // returned length then cuts the buffer to what was written.
  std::string escaped(blob.size() * 2 + 1, '\0');
  escaped.resize(db_.RealEscapeString(&escaped[0], blob.data(), blob.size()));
  const std::string text =
      "\xe4\xb8\xad\xe6\x96\x87 caf\xc3\xa9 \xf0\x9f\x83\x8f";  // "中文 café 🃏"
  ASSERT_EQ(1, db_.PExecute_("INSERT INTO " + table_ + " (id, name, data) VALUES (1, '" + text +
                             "', '" + escaped + "')"))
      << db_.GetLastError();
  auto result = Query("SELECT name, data, LENGTH(data) AS n FROM " + table_);
  ASSERT_NE(nullptr, result);
  EXPECT_EQ(blob, result->GetItemString(0, "data"));
  // LENGTH counts bytes on the server, so 8 shows that the zero bytes did not cut the value on the
  // way in.
  EXPECT_EQ(8, result->GetItemLong(0, "n"));
  EXPECT_EQ(text, result->GetItemString(0, "name"));
}

TEST_F(DatabaseTest, AffectedRowsAreSummedOverStatements) {
  AddRows(1, 7);
  // The cases build on each other and must keep their order. The second changes ids 1 and 2, then
  // 3 to 7, giving 2 + 5 = 7; it also leaves id 7 at 30, which is why the third changes nothing.
  // In the last one the SELECT's rows add nothing to the one deleted.
  struct Case {
    std::string sql;
    int expected;
  } cases[] = {
      {"UPDATE " + table_ + " SET score = 10 WHERE id <= 3", 3},
      {"UPDATE " + table_ + " SET score = 20 WHERE id <= 2; UPDATE " + table_ +
           " SET score = 30 WHERE id >= 3",
       7},
      {"UPDATE " + table_ + " SET score = 30 WHERE id = 7", 0},  // unchanged rows do not count
      {"SELECT * FROM " + table_ + "; DELETE FROM " + table_ + " WHERE id = 1", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, db_.PExecute_(c.sql)) << c.sql;
    EXPECT_EQ("", db_.GetLastError()) << c.sql;
  }
}

TEST_F(DatabaseTest, PerStatementResultsCarryInsertIds) {
  ASSERT_EQ("", ExecSql("ALTER TABLE " + table_ + " MODIFY id INT NOT NULL AUTO_INCREMENT"));
  std::list<vantor2::DB::Result> results;
  // Exec returns 0 for success here, not a row count; the counts are in the list, one entry per
  // statement in the order sent.
  ASSERT_EQ(0, db_.Exec("INSERT INTO " + table_ + " (name) VALUES ('a'); INSERT INTO " + table_ +
                            " (name) VALUES ('b'), ('c')",
                        results));
  ASSERT_EQ(2u, results.size());
  EXPECT_EQ(1, results.front().insert_id_);
  EXPECT_EQ(1, results.front().affected_rows_);
  EXPECT_EQ(2, results.back().insert_id_);  // the first id of a multi-row insert
  EXPECT_EQ(2, results.back().affected_rows_);
}

TEST_F(DatabaseTest, FailuresGiveNullOrMinusOneWithTheStatement) {
  const std::string bad = "SELEC id FROM " + table_;
  EXPECT_EQ(nullptr, Query(bad));
  // rfind with position 0 can match only at the start, so this checks the prefix: the statement
  // first, then the server's message.
  EXPECT_EQ(0u, db_.GetLastError().rfind("SQL:=" + bad + ", ", 0)) << db_.GetLastError();
  EXPECT_NE(std::string::npos, db_.GetLastError().find("SQL syntax"));

  EXPECT_EQ(-1, db_.PExecute_(bad));
  EXPECT_EQ(0u, db_.GetLastError().rfind("SQL:=" + bad + ", ", 0));

  // A call that succeeds clears the error the previous one left.
  EXPECT_NE(nullptr, Query("SELECT 1"));
  EXPECT_EQ("", db_.GetLastError());
}

TEST_F(DatabaseTest, LaterFailingStatementFailsTheCallAndLeavesTheLinkUsable) {
  AddRows(1, 2);
  const std::string missing = table_ + "_missing";
  // The first SELECT succeeds, yet its rows are not handed out: one failing statement makes the
  // whole call null.
  EXPECT_EQ(nullptr, Query("SELECT id FROM " + table_ + "; SELECT id FROM " + missing));
  EXPECT_NE(std::string::npos, db_.GetLastError().find(missing)) << db_.GetLastError();
  // Replies left unread on the link would make the client library refuse this query as out of
  // sync.
  auto after = Query("SELECT COUNT(*) AS n FROM " + table_);
  ASSERT_NE(nullptr, after) << db_.GetLastError();
  EXPECT_EQ(2, after->GetItemLong(0, "n"));

  EXPECT_EQ(-1, db_.PExecute_("UPDATE " + table_ + " SET score = 1; UPDATE " + missing +
                              " SET score = 1; UPDATE " + table_ + " SET score = 2"));
  EXPECT_NE(std::string::npos, db_.GetLastError().find(missing));
  // Both rows count as changed whichever score the failed text left them, since none of those is
  // 3.
  EXPECT_EQ(2, db_.PExecute_("UPDATE " + table_ + " SET score = 3"));
}

TEST_F(DatabaseTest, StoredProcedureCallLeavesTheLinkUsable) {
  const std::string proc = table_ + "_proc";
  ASSERT_EQ("",
            ExecSql("DROP PROCEDURE IF EXISTS " + proc + "; CREATE PROCEDURE " + proc +
                    "(IN v INT) BEGIN INSERT INTO " + table_ +
                    " (id, name) VALUES (v, 'p'); SELECT 0 AS err, COUNT(*) AS card_count FROM " +
                    table_ + "; END"));
  // CALL sends a closing status after the procedure's own rows. The second round works only if the
  // first one consumed it, and card_count equals id because each call adds one row.
  for (int id = 1; id <= 2; ++id) {
    auto result = Query("CALL " + proc + "(" + std::to_string(id) + ")");
    ASSERT_NE(nullptr, result) << db_.GetLastError();
    ASSERT_EQ(1u, result->RowCount());
    EXPECT_EQ(id, result->GetItemLong(0, "card_count"));
  }
  EXPECT_EQ(1, db_.PExecute_("CALL " + proc + "(3)"));  // the insert's row
  EXPECT_EQ(1, db_.PExecute_("DELETE FROM " + table_ + " WHERE id = 3")) << db_.GetLastError();
  // TearDown drops just the table, so the procedure is removed here.
  ExecSql("DROP PROCEDURE IF EXISTS " + proc);
}

TEST_F(DatabaseTest, FormattedTextThatDoesNotFitIsRefusedNotCut) {
  // "SELECT '" + filler + "' AS v" is exactly the longest text the buffer holds.
  const size_t longest = Database::MAX_QUERY_LEN - 1;
  // The fixed text takes 14 characters, 8 before the filler and 6 after it. With the limit of
  // 12287 that leaves 12273 for the filler; one more gives the 12288 the log reports below.
  const std::string fits(longest - 14, 'x');
  auto result = std::unique_ptr<IQueryResult>(db_.PQuery("SELECT '%s' AS v", fits.c_str()));
  ASSERT_NE(nullptr, result) << db_.GetLastError();
  EXPECT_EQ(fits, result->GetItemString(0, "v"));

  LogCapture log;
  const std::string one_more(fits.size() + 1, 'y');
  EXPECT_EQ(nullptr, db_.PQuery("SELECT '%s' AS v", one_more.c_str()));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "PQuery FAILED. statement too long, length:=12288"))
      << log.Dump();

  // A statement cut short must not run: the row would be inserted without its tail.
  const std::string name(Database::MAX_QUERY_LEN, 'z');
  // LEFT keeps the stored name to three characters, so the server would have no reason to reject
  // the row. That it is absent shows the text was never sent.
  EXPECT_EQ(-1, db_.PExecute("INSERT INTO %s (id, name) VALUES (1, LEFT('%s', 3))", table_.c_str(),
                             name.c_str()));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "PExecute FAILED. statement too long"));
  EXPECT_EQ("0", QueryScalar("SELECT COUNT(*) FROM " + table_));
}

TEST_F(DatabaseTest, KilledConnectionIsReestablishedInUtf8mb4) {
  const std::string before = ConnectionId();
  ASSERT_NE("", before);
  ASSERT_EQ("", ExecSql("KILL " + before));
  // One statement asks for both values, so the id and the character set belong to the same new
  // link. The character set is a property of the session and has to be set again after a
  // reconnection.
  auto result = Query("SELECT CONNECTION_ID() AS id, @@character_set_client AS cs");
  ASSERT_NE(nullptr, result) << db_.GetLastError();
  EXPECT_NE(before, result->GetItemString(0, "id"));
  EXPECT_EQ("utf8mb4", result->GetItemString(0, "cs"));
}

TEST_F(DatabaseTest, SlowStatementsWriteTheTimeTraceLine) {
  LogCapture log;
  auto result = Query("SELECT SLEEP(1.1) AS s");
  ASSERT_NE(nullptr, result) << db_.GetLastError();
  EXPECT_EQ(
      1, log.Count(google::GLOG_WARNING, "S)[mysql_wrapper:165]Query|dml:SELECT SLEEP(1.1) AS s"))
      << log.Dump();
  // The pattern stops after "1." because the decimals vary from run to run.
  EXPECT_EQ(1, log.Count(google::GLOG_WARNING, "(TIME_TRACER_V2 cost:1.")) << log.Dump();

  // Clearing between the calls makes each count of 1 refer to the call just before it. PQuery,
  // PExecute_ and Exec are told apart by the tag in their line.
  log.Clear();
  EXPECT_EQ(0, db_.PExecute_("DO SLEEP(1.1)"));
  EXPECT_EQ(1, log.Count(google::GLOG_WARNING, "S)[mysql_wrapper:98]Exec|ddl:DO SLEEP(1.1)"))
      << log.Dump();

  log.Clear();
  std::list<vantor2::DB::Result> results;
  EXPECT_EQ(0, db_.Exec("DO SLEEP(1.1)", results));
  EXPECT_EQ(1, log.Count(google::GLOG_WARNING, "S)[mysql_wrapper:126]Exec|sql:DO SLEEP(1.1)"))
      << log.Dump();
}

TEST_F(DatabaseTest, ConnectFailureReportsTheServerMessage) {
  // A second object takes the wrong password, so the fixture's own link is not disturbed.
  Database other;
  DBConfig_type config = Config();
  config.passwd = "wrong";
  EXPECT_FALSE(other.Connect(config));
  EXPECT_NE(std::string::npos, other.GetLastError().find("Access denied")) << other.GetLastError();
  EXPECT_EQ(nullptr, other.PQuery("SELECT 1"));
  EXPECT_EQ(-1, other.PExecute_("SELECT 1"));
}

// Uses no fixture, as nothing here needs a server.
TEST(DatabaseWithoutConnection, RefusesEveryCall) {
  Database db;
  EXPECT_EQ(nullptr, db.PQuery(std::string("SELECT 1")));
  EXPECT_EQ(nullptr, db.PQuery("SELECT %d", 1));
  EXPECT_EQ(-1, db.PExecute_("SELECT 1"));
  EXPECT_EQ(-1, db.PExecute("SELECT %d", 1));
  // Refusal for want of a connection leaves no error text, so a caller has to go by the return
  // value.
  EXPECT_EQ("", db.GetLastError());
  char out[8];
  // The -1 turns into the largest unsigned long, so the result must be checked before it is used
  // as a length.
  EXPECT_EQ(static_cast<unsigned long>(-1), db.RealEscapeString(out, "a", 1));
}

}  // namespace
