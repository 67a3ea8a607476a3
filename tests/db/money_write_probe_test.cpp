// The database watch's check against a MariaDB of the test's own: it passes only while the event
// loop's money writes would go through, whatever holds them (another session's read lock on the
// server or on one money table, a frozen server), and it leaves no row either way.
#include "db/MoneyWriteProbe.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "support/db_config.h"
#include "support/private_mariadb_suite.h"

namespace {

class MoneyWriteProbeTest : public testsupport::PrivateMariaDbSuite {
 protected:
  // The game database of the test's server, as the data layer reaches it.
  static DBConfig_type Config() { return testsupport::GameDbConfig(db_->endpoints()); }
};

TEST_F(MoneyWriteProbeTest, PassesOnlyWhileTheLoopsMoneyWritesGoThroughAndLeavesNoRow) {
  struct Case {
    const char* lock;  // what another session holds while the probe runs; "" nothing
    bool frozen;       // the server is paused meanwhile
    bool passes;
  };
  const Case cases[] = {
      {"", false, true},
      {"FLUSH TABLES WITH READ LOCK", false, false},
      {"LOCK TABLES `money_changes` READ", false, false},
      {"LOCK TABLES `club_members` READ", false, false},
      {"LOCK TABLES `user` READ", false, false},
      {"LOCK TABLES `owed_credits` READ", false, false},
      {"LOCK TABLES `texas_100_game_config` READ", false, false},
      // A table no money statement writes: the loop's money goes through.
      {"LOCK TABLES `club` READ", false, true},
      {"", true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.lock) + (c.frozen ? "(frozen)" : ""));
    Database other;
    ASSERT_TRUE(other.Connect(Config())) << other.GetLastError();
    if (*c.lock != '\0') {
      ASSERT_LE(0, other.PExecute_(c.lock)) << other.GetLastError();
    }
    if (c.frozen) db_->Pause();
    std::string why;
    EXPECT_EQ(c.passes, ProbeMoneyWrite(Config(), &why)) << why;
    EXPECT_EQ(c.passes, why.empty()) << "a failure says why";
    if (c.frozen) db_->Resume();
    if (*c.lock != '\0') {
      ASSERT_LE(0, other.PExecute_("UNLOCK TABLES")) << other.GetLastError();
    }
    std::unique_ptr<IQueryResult> rows(other.PQuery("SELECT COUNT(*) AS n FROM `money_changes`"));
    ASSERT_NE(nullptr, rows) << other.GetLastError();
    EXPECT_EQ("0", rows->GetItemString(0, "n"));
  }
}

}  // namespace
