#pragma once
// Robot tests on the real MariaDB: the process-wide data layer on the game database, and
// robot accounts, a game_servers row and a play type of numbers that no other test process
// uses, all removed again after the test.

#include <unistd.h>

#include <string>

#include "db/DataLayer.h"
#include "db/db_fixture.h"
#include "support/service_test.h"
#include "support/temp_dir.h"

namespace robots_test {

class RobotAccountsTest : public testsupport::MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    const int slot = static_cast<int>(getpid() % 100000);
    first_mid_ = 20000000u + static_cast<uid_type>(slot) * 100u;
    server_id_ = 900000 + slot;
    game_id_ = 900000 + slot;
    Cleanup();
    const dbtest::Settings settings = {
        {"host", endpoints().mysql_host},        {"port", std::to_string(endpoints().mysql_port)},
        {"user", endpoints().mysql_user},        {"passwd", endpoints().mysql_password},
        {"game_db", endpoints().mysql_database}, {"play_log_db", "vantor_play_log"},
        {"office_db", "vantor_office"}};
    ASSERT_EQ(0, DataLayer::getInstance()->Init(nullptr, *dbtest::AppCfg(dir_, settings)));
  }

  void TearDown() override {
    if (first_mid_ == 0) return;
    Cleanup();
    DataLayer::Destroy();
  }

  // The id of this test's robot number `n` (0 to 99).
  uid_type Mid(int n) const { return first_mid_ + static_cast<uid_type>(n); }

  // Adds robot `n` of this test's play type with that money.
  void AddRobot(int n, double score, const std::string& name = "bot") {
    ASSERT_EQ("", ExecSql("INSERT INTO `bramel_pk`.`robot` (`mid`, `name`, `sex`, `icon`, "
                          "`score`, `game_id`) VALUES (" +
                          std::to_string(Mid(n)) + ", '" + name + "', 2, 'http://img/" +
                          std::to_string(n) + "', " + std::to_string(score) + ", " +
                          std::to_string(game_id_) + ")"));
  }

  // This server's game_servers row, naming this test's play type.
  void AddServerRow() {
    ASSERT_EQ("", ExecSql("INSERT INTO `game_servers` (`server_id`, `play_type`) VALUES (" +
                          std::to_string(server_id_) + ", " + std::to_string(game_id_) + ")"));
  }

  std::string Score(int n) const {
    return QueryScalar("SELECT `score` FROM `bramel_pk`.`robot` WHERE `mid` = " +
                       std::to_string(Mid(n)));
  }

  uid_type first_mid_ = 0;
  int server_id_ = 0;
  int game_id_ = 0;

 private:
  void Cleanup() {
    ExecSql("DELETE FROM `bramel_pk`.`robot` WHERE `mid` BETWEEN " + std::to_string(Mid(0)) +
            " AND " + std::to_string(Mid(99)));
    ExecSql("DELETE FROM `game_servers` WHERE `server_id` = " + std::to_string(server_id_));
  }

  testsupport::TempDir dir_;
};

}  // namespace robots_test
