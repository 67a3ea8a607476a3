// A MariaDB of the test's own behaves as the stall and crash tests need: paused, it leaves a
// statement unanswered past its client's read time-out and runs it once resumed; killed and
// started again, it keeps what it committed. And what a stalled server makes of a text whose
// client gave it up: why a money change and its id row are one call.
#include <errmsg.h>
#include <gtest/gtest.h>
#include <mysql.h>

#include <memory>
#include <string>

#include "support/eventually.h"
#include "support/private_mariadb_suite.h"

namespace testsupport {
namespace {

using Connection = std::unique_ptr<MYSQL, void (*)(MYSQL*)>;

// A client of the game database giving an answer up after `read_timeout_s`; it may send texts of
// several statements.
Connection Connect(const ServiceEndpoints& at, unsigned read_timeout_s) {
  Connection mysql(mysql_init(nullptr), mysql_close);
  mysql_options(mysql.get(), MYSQL_OPT_READ_TIMEOUT, &read_timeout_s);
  if (mysql_real_connect(mysql.get(), at.mysql_host.c_str(), at.mysql_user.c_str(),
                         at.mysql_password.c_str(), at.mysql_database.c_str(), at.mysql_port,
                         nullptr, CLIENT_MULTI_STATEMENTS) == nullptr) {
    ADD_FAILURE() << mysql_error(mysql.get());
  }
  return mysql;
}

std::string Scalar(MYSQL* mysql, const std::string& sql) {
  if (mysql_query(mysql, sql.c_str()) != 0) return "error: " + std::string(mysql_error(mysql));
  std::unique_ptr<MYSQL_RES, void (*)(MYSQL_RES*)> rows(mysql_store_result(mysql),
                                                        mysql_free_result);
  MYSQL_ROW row = rows != nullptr ? mysql_fetch_row(rows.get()) : nullptr;
  return row != nullptr && row[0] != nullptr ? row[0] : "";
}

class PrivateMariaDbTest : public PrivateMariaDbSuite {
 protected:
  // Sends `text` to the paused server on a client that gives it up after a second and goes,
  // resumes the server and waits until it has run the text to its end.
  static void RunAbandoned(const std::string& text) {
    Connection mysql = Connect(db_->endpoints(), 1);
    const std::string link = std::to_string(mysql_thread_id(mysql.get()));
    db_->Pause();
    EXPECT_NE(0, mysql_query(mysql.get(), text.c_str()));
    EXPECT_EQ(CR_SERVER_LOST, static_cast<int>(mysql_errno(mysql.get())));
    mysql.reset();
    db_->Resume();
    Connection reader = Connect(db_->endpoints(), 10);
    // Its link ends once the server has run the text and read that the client is gone.
    EXPECT_TRUE(Eventually([&] {
      return Scalar(reader.get(),
                    "SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE `ID` = " + link) ==
             "0";
    }));
  }
  // Member 1 of club 1 holds 1000 in his fund.
  static void OpenFund() {
    ASSERT_EQ("", db_->Sql("REPLACE INTO `club_members` SET `club_id` = 1, `mid` = 1, "
                           "`club_fund` = 1000;"));
  }
  static std::string Fund(MYSQL* mysql) {
    return Scalar(mysql,
                  "SELECT `club_fund` FROM `club_members` WHERE `club_id` = 1 AND `mid` = 1");
  }
};

TEST_F(PrivateMariaDbTest, HoldsTheGameSchema) {
  Connection mysql = Connect(db_->endpoints(), 10);
  EXPECT_EQ("0", Scalar(mysql.get(), "SELECT COUNT(*) FROM `money_changes`"));
  EXPECT_EQ("0", Scalar(mysql.get(), "SELECT COUNT(*) FROM `vantor_app_log`.`gold_log`"));
}

TEST_F(PrivateMariaDbTest, APausedServerRunsAStatementItsClientGaveUpOnceResumed) {
  ASSERT_EQ("", db_->Sql("CREATE TABLE IF NOT EXISTS `probe` (`id` INT PRIMARY KEY);"));
  Connection mysql = Connect(db_->endpoints(), 1);
  db_->Pause();
  EXPECT_NE(0, mysql_query(mysql.get(), "INSERT INTO `probe` VALUES (1)"));
  EXPECT_EQ(CR_SERVER_LOST, static_cast<int>(mysql_errno(mysql.get())));
  db_->Resume();
  Connection reader = Connect(db_->endpoints(), 10);
  // The server runs the abandoned statement on its own thread, in its own time.
  EXPECT_TRUE(Eventually(
      [&] { return Scalar(reader.get(), "SELECT COUNT(*) FROM `probe` WHERE `id` = 1") == "1"; }));
}

// A text of several statements whose client gave it up runs on once the server resumes: a
// statement whose result could not be sent reads as failed to the next one (ROW_COUNT() is -1
// after it), and the rest of the text, its COMMIT included, runs all the same. A later
// statement's guard on the row count is no witness of the change made before it.
TEST_F(PrivateMariaDbTest, ATextItsClientGaveUpRunsOnWithTheRowCountLost) {
  ASSERT_NO_FATAL_FAILURE(OpenFund());
  ASSERT_EQ("", db_->Sql("CREATE TABLE IF NOT EXISTS `row_counts` (`n` INT); DELETE FROM "
                         "`row_counts`;"));
  RunAbandoned(
      "START TRANSACTION; UPDATE `club_members` SET `club_fund` = `club_fund` + 100 WHERE "
      "`club_id` = 1 AND `mid` = 1; INSERT INTO `row_counts` SELECT ROW_COUNT(); COMMIT;");
  Connection reader = Connect(db_->endpoints(), 10);
  EXPECT_EQ("1100.0", Fund(reader.get())) << "the change committed";
  EXPECT_EQ("-1", Scalar(reader.get(), "SELECT GROUP_CONCAT(`n`) FROM `row_counts`"))
      << "what the statement after it read of it";
}

// The change as one call of `ChangeClubFund`: nothing is sent between its statements, so it
// commits with its id row, whatever became of its client; a change whose id a look-up voided
// first rolls back whole.
TEST_F(PrivateMariaDbTest, ACallItsClientGaveUpCommitsItsChangeWithItsIdRowOrNothing) {
  struct Case {
    const char* what;
    const char* id;
    bool voided;       // a look-up put the id in first
    const char* fund;  // afterwards
  };
  const Case cases[] = {
      {"made", "0-5a11ed-1", false, "1100.0"},
      {"voided first", "0-5a11ed-2", true, "1000.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NO_FATAL_FAILURE(OpenFund());
    const std::string id = c.id;
    ASSERT_EQ("", db_->Sql("DELETE FROM `money_changes` WHERE `id` = '" + id + "';"));
    if (c.voided) {
      ASSERT_EQ("",
                db_->Sql("INSERT INTO `money_changes`(`id`, `applied`) VALUES ('" + id + "', 0);"));
    }
    RunAbandoned("CALL `ChangeClubFund`(100.0, 1, 1, 4, 23, 'room', 0, '" + id + "');");
    Connection reader = Connect(db_->endpoints(), 10);
    EXPECT_EQ(c.fund, Fund(reader.get()));
    EXPECT_EQ(
        c.voided ? "0" : "1",
        Scalar(reader.get(), "SELECT `applied` FROM `money_changes` WHERE `id` = '" + id + "'"))
        << "the id row tells what became of the change";
  }
}

TEST_F(PrivateMariaDbTest, AKilledServerStartsAgainWithWhatItCommitted) {
  ASSERT_EQ("", db_->Sql("CREATE TABLE IF NOT EXISTS `kept` (`id` INT PRIMARY KEY);"
                         "INSERT IGNORE INTO `kept` VALUES (7);"));
  db_->Stop();
  ASSERT_TRUE(db_->Start(&error_)) << error_;
  Connection mysql = Connect(db_->endpoints(), 10);
  EXPECT_EQ("1", Scalar(mysql.get(), "SELECT COUNT(*) FROM `kept` WHERE `id` = 7"));
}

}  // namespace
}  // namespace testsupport
