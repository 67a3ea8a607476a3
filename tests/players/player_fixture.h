#pragma once
// Players against the real services: the game database of the private MariaDB, the private
// Redis, the SQL records run against the application log database as the logger service
// runs them, and the messages to clients caught from the gateway connector.
//
// Every test process works on its own block of ids (players, clubs, leagues, agents), so
// tests can run in parallel on the shared databases.

#include <memory>
#include <string>
#include <vector>

#include "src/Player.h"
#include "support/service_test.h"
#include "tools/delivery.h"
#include "harness/sql_capture.h"

namespace playertest {

class PlayerTest : public testsupport::ServiceTest {
 protected:
  static constexpr int kServerId = 7;
  static constexpr int kHideCost = 30;  // cost/hide_cost of the test configuration
  static constexpr int kVipLevel = 3;   // a configured level whose remark_limit is 5

  void SetUp() override;
  void TearDown() override;

  // The first id of this process's block; ids mid_ .. mid_ + 9 are this test's to use as
  // players, clubs, leagues and agents.
  int Id(int n) const { return mid_ + n; }

  // Runs SQL (several statements allowed) on the game database; fails the test on error.
  void Sql(const std::string& sql);
  // An account row for `mid`; `assignments` are extra "`column`=value" pairs.
  void Account(int mid, const std::string& assignments = "");
  // `mid` a member of `club` with that fund; the club row is made when missing.
  void Member(int mid, int club, const std::string& fund, int league = 0);

  // A player of `mid`, loaded; fails the test when the load does not answer 0.
  std::unique_ptr<Player> Loaded(int mid);

  // The SQL records sent to the logger service since the test began, and the errors of those
  // the database refused.
  std::vector<std::string> Records() const { return logger_->Statements(); }
  std::vector<std::string> RecordErrors() const { return logger_->Errors(); }
  // The packets sent to the client `mid`.
  std::vector<standin::Delivery> Sent(int mid) const;
  // The messages of command `cmd` sent to `mid`, parsed strictly into `Message`.
  template <typename Message>
  std::vector<Message> Messages(int mid, int cmd) const {
    std::vector<Message> out;
    for (const standin::Delivery& d : Sent(mid)) {
      if (d.cmd != cmd) continue;
      out.emplace_back();
      EXPECT_TRUE(d.As(&out.back())) << "command " << cmd << " does not parse";
    }
    return out;
  }

  // Points the shared Redis client at `port` of the Redis host (0: the real server again),
  // waiting at most `reply_ms` for a reply. The fixture puts the real one back at the end.
  void ConnectRedis(int port, int reply_ms = 1000);

  // The Redis fund record of a table amount as "player,clubid,fund,gold_type"; "" when absent.
  std::string FundRecord(int club, int mid, int gold_type) const;

 private:
  static void InitProcess(const testsupport::ServiceEndpoints& endpoints);
  void CleanUp();

  int mid_ = 0;
  bool redis_moved_ = false;
  std::unique_ptr<roomtest::SqlCapture> logger_;  // the logger service, while a test runs
  std::vector<standin::Delivery> sent_;
};

}  // namespace playertest
