// A MariaDB of the test's own behaves as the stall and crash tests need: paused, it leaves a
// statement unanswered past its client's read time-out and runs it once resumed; killed and
// started again, it keeps what it committed.
#include <errmsg.h>
#include <gtest/gtest.h>
#include <mysql.h>

#include <memory>
#include <string>

#include "support/eventually.h"
#include "support/private_mariadb.h"

namespace testsupport {
namespace {

using Connection = std::unique_ptr<MYSQL, void (*)(MYSQL*)>;

// A client of the game database giving an answer up after `read_timeout_s`.
Connection Connect(const ServiceEndpoints& at, unsigned read_timeout_s) {
  Connection mysql(mysql_init(nullptr), mysql_close);
  mysql_options(mysql.get(), MYSQL_OPT_READ_TIMEOUT, &read_timeout_s);
  if (mysql_real_connect(mysql.get(), at.mysql_host.c_str(), at.mysql_user.c_str(),
                         at.mysql_password.c_str(), at.mysql_database.c_str(), at.mysql_port,
                         nullptr, 0) == nullptr) {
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

class PrivateMariaDbTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new PrivateMariaDb;
    ASSERT_TRUE(db_->Start(&error_)) << error_;
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(error_.empty()) << error_; }

  static PrivateMariaDb* db_;
  static std::string error_;
};

PrivateMariaDb* PrivateMariaDbTest::db_ = nullptr;
std::string PrivateMariaDbTest::error_;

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
