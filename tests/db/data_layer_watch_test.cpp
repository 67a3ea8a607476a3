// The data layer's watch of a stalled database, through a relay in front of the real MariaDB: the
// loop waits on one statement of a stall, then the database is away and its statements fail at
// once, sending nothing, until the watch's own connection sees it answer; then the loop is told.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "db_fixture.h"
#include "support/eventually.h"
#include "support/posted_tasks.h"
#include "support/mysql_relay.h"
#include "vantor2/blocking_calls.h"
#include "vantor2/mysql_wrapper.h"

namespace {

using std::chrono::milliseconds;
using testsupport::Eventually;
using testsupport::MySqlRelay;

class DataLayerWatchTest : public dbtest::PrivateDbTest {
 protected:
  void SetUp() override {
    PrivateDbTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    vantor2::BlockingCalls::MarkLoopThread();
    Sql("CREATE TABLE scores (id INT PRIMARY KEY, score INT NOT NULL); "
        "INSERT INTO scores VALUES (1, 0)");
    // The watch's check writes to the money tables.
    CloneTables(db_, endpoints().mysql_database,
                {"money_changes", "club_members", "user", "owed_credits", "texas_100_game_config"});
    relay_ = std::make_unique<MySqlRelay>(endpoints().mysql_host, endpoints().mysql_port);
    std::string error;
    ASSERT_TRUE(relay_->Start(&error)) << error;
  }

  // A layer through the relay, giving an answer up after `read_timeout` seconds, watched: what
  // the watch hands the loop is kept in posted_.
  std::unique_ptr<DataLayerImpl> WatchedLayer(int read_timeout) {
    dbtest::Settings settings = DbSettings();
    settings["port"] = std::to_string(relay_->port());
    settings["read_timeout"] = std::to_string(read_timeout);
    auto layer = std::make_unique<DataLayerImpl>();
    EXPECT_EQ(0, layer->Init(nullptr, *dbtest::AppCfg(dir_, settings)));
    layer->WatchAvailability(
        posted_.Poster(),
        [this] { ++backs_; });
    return layer;
  }

  // Runs on "the loop" what was handed it; false when nothing came within seconds.
  bool RunPosted() { return posted_.RunPosted(); }

  std::string Score() { return QueryScalar("SELECT score FROM " + db_ + ".scores WHERE id = 1"); }

  std::unique_ptr<MySqlRelay> relay_;
  testsupport::PostedTasks posted_;
  int backs_ = 0;
};

TEST_F(DataLayerWatchTest, AStallHoldsTheLoopForOneStatementAndTheLoopIsToldOfTheWayBack) {
  struct Case {
    const char* name;
    int read_timeout;  // seconds the loop's connection waits for an answer
    bool relay_gives_up;
    uint64_t timeouts;  // the loop's waits that ran out their time-out
  };
  // The stalled statement runs out the connection's own read time-out; or the link is cut while
  // it waits (as a stalled server's link may be), and the look-up after it cannot make one.
  const Case cases[] = {{"the read time-out runs out", 1, false, 1},
                        {"the link is cut and cannot be made again", 30, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Sql("UPDATE scores SET score = 0");
    relay_->GiveUpStalledAfter(c.relay_gives_up ? milliseconds(300) : milliseconds(0));
    std::unique_ptr<DataLayerImpl> layer = WatchedLayer(c.read_timeout);
    ASSERT_NE(nullptr, layer->Query("SELECT 1"));
    // The database answers the stalled statement but nobody can reach it afterwards.
    relay_->Arm(MySqlRelay::Fault::kStallAnswer, "score + 1", 1, true);
    const vantor2::BlockingCalls::Figures before = vantor2::BlockingCalls::Read();

    EXPECT_EQ(-1, layer->Exec("UPDATE scores SET score = score + 1 WHERE id = 1"));
    EXPECT_TRUE(layer->GetDataBase()->Unanswered());
    // Its look-up finds the database away, at once or by the link it cannot make.
    EXPECT_EQ(nullptr, layer->Query("SELECT score FROM scores /* look-up */"));
    EXPECT_FALSE(layer->Answering());
    const vantor2::BlockingCalls::Figures away = vantor2::BlockingCalls::Read();
    EXPECT_EQ(c.timeouts, away.mysql_timeouts - before.mysql_timeouts);

    // From now on nothing is sent and the loop waits for nothing.
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(nullptr, layer->Query("SELECT score FROM scores /* while away */"));
      EXPECT_EQ(-1, layer->Exec("UPDATE scores SET score = score + 10 /* while away */"));
    }
    EXPECT_EQ(0, relay_->QueriesSeen("while away"));
    EXPECT_EQ(away.mysql, vantor2::BlockingCalls::Read().mysql);
    EXPECT_EQ(0, backs_);

    // The watch's own connection sees the database answer: the loop is told, and its statements
    // go again; the stalled one ran once.
    relay_->SetReachable(true);
    ASSERT_TRUE(RunPosted());
    EXPECT_EQ(1, backs_);
    EXPECT_TRUE(layer->Answering());
    auto rows = layer->Query("SELECT score FROM scores WHERE id = 1");
    ASSERT_NE(nullptr, rows);
    EXPECT_EQ("1", rows->GetItemString(0, "score"));
    EXPECT_EQ("1", Score());
    backs_ = 0;
  }
}

TEST_F(DataLayerWatchTest, TheLayersEndStopsACheckUnderWay) {
  {
    std::unique_ptr<DataLayerImpl> layer = WatchedLayer(1);
    relay_->Arm(MySqlRelay::Fault::kStallAnswer, "score + 1", 1, true);
    EXPECT_EQ(-1, layer->Exec("UPDATE scores SET score = score + 1 WHERE id = 1"));
    EXPECT_FALSE(layer->Answering());
  }
  relay_->SetReachable(true);
  EXPECT_TRUE(relay_->AwaitAnswered());
  EXPECT_TRUE(posted_.Empty());
  EXPECT_EQ(0, backs_);
}

TEST_F(DataLayerWatchTest, AnUnwatchedLayerAndOneWhoseWatchEndedWaitAsBefore) {
  std::unique_ptr<DataLayerImpl> layer = WatchedLayer(1);
  layer->WatchAvailability(nullptr, nullptr);
  relay_->Arm(MySqlRelay::Fault::kStallAnswer, "score + 1");
  EXPECT_EQ(-1, layer->Exec("UPDATE scores SET score = score + 1 WHERE id = 1"));
  EXPECT_TRUE(layer->Answering());
  // The next statement is sent: it reconnects and is answered.
  ASSERT_NE(nullptr, layer->Query("SELECT score FROM scores WHERE id = 1 /* after */"));
  EXPECT_EQ(1, relay_->QueriesSeen("after"));
}

}  // namespace
