// Statements whose answer never comes, through a relay in front of the real MariaDB: a commit
// whose answer is lost, an answer stalled past the read time-out, a link that cannot be made.
// The wrapper returns in every case, never sends a write twice, and tells a failure the server
// answered from one whose outcome is unknown.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "support/db_config.h"
#include "support/mysql_relay.h"
#include "support/service_test.h"
#include "vantor2/mysql_wrapper.h"

namespace {

using testsupport::MySqlRelay;

class UnansweredTest : public testsupport::MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    table_ = "unheard" + std::to_string(getpid()) + "_" + test.substr(0, 36);
    ASSERT_EQ("", ExecSql("DROP TABLE IF EXISTS " + table_ + "; CREATE TABLE " + table_ +
                          " (id INT PRIMARY KEY, score INT NOT NULL); INSERT INTO " + table_ +
                          " VALUES (1, 0)"));
    relay_ = std::make_unique<MySqlRelay>(endpoints().mysql_host, endpoints().mysql_port);
    std::string error;
    ASSERT_TRUE(relay_->Start(&error)) << error;
    ConnectThroughRelay(1);
  }

  // Connects the wrapper through the relay, giving an answer up after `read_timeout` seconds.
  void ConnectThroughRelay(unsigned read_timeout) {
    DBConfig_type config = testsupport::GameDbConfig(endpoints());
    config.port = std::to_string(relay_->port());
    config.timeouts = DBTimeouts{2, read_timeout, 1};
    ASSERT_TRUE(db_.Connect(config)) << db_.GetLastError();
  }

  void TearDown() override {
    if (!table_.empty()) ExecSql("DROP TABLE IF EXISTS " + table_);
  }

  // Runs `sql` on the wrapper; a call that has not come back after 30 s (a wait without a
  // limit) fails the test, and the relay then cuts the link to end it.
  int32_t Run(const std::string& sql) {
    auto call = std::async(std::launch::async, [&] { return db_.PExecute_(sql); });
    if (call.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
      ADD_FAILURE() << "the statement waits without a limit";
      relay_->SetReachable(false);
    }
    return call.get();
  }

  std::string Score() { return QueryScalar("SELECT score FROM " + table_ + " WHERE id = 1"); }
  std::string Add() { return "UPDATE " + table_ + " SET score = score + 1 WHERE id = 1"; }

  std::unique_ptr<MySqlRelay> relay_;
  Database db_;
  std::string table_;
};

TEST_F(UnansweredTest, AWriteWithoutAnAnswerRunsOnceAndIsToldUnanswered) {
  struct Case {
    const char* what;
    MySqlRelay::Fault fault;
  };
  const Case cases[] = {
      {"the commit is answered, the answer lost with the link", MySqlRelay::Fault::kLoseAnswer},
      {"the answer stalls past the read time-out", MySqlRelay::Fault::kStallAnswer},
  };
  int runs = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    relay_->Arm(c.fault, "SET score = score + 1");
    EXPECT_EQ(-1, Run(Add()));
    EXPECT_TRUE(relay_->Hit());
    EXPECT_TRUE(db_.Unanswered()) << db_.GetLastError();
    ASSERT_TRUE(relay_->AwaitAnswered());
    EXPECT_EQ(std::to_string(++runs), Score()) << "it ran, and only once";
    // The link is mended for the next text.
    EXPECT_EQ(1, Run(Add())) << db_.GetLastError();
    EXPECT_FALSE(db_.Unanswered());
    EXPECT_EQ(std::to_string(++runs), Score());
  }
}

TEST_F(UnansweredTest, FailuresTheServerAnsweredOrThatSentNothingAreNotUnanswered) {
  // A statement the server refuses: the error is its answer.
  EXPECT_EQ(-1, Run("INSERT INTO " + table_ + " VALUES (1, 5)"));
  EXPECT_FALSE(db_.Unanswered());
  // A text whose second statement fails: the first ran, the server said so.
  EXPECT_EQ(-1, Run(Add() + "; SELECT no_such_column FROM " + table_));
  EXPECT_FALSE(db_.Unanswered());
  EXPECT_EQ("1", Score());

  // The database cannot be reached: nothing leaves, and the failure is known.
  relay_->SetReachable(false);
  EXPECT_EQ(-1, Run(Add()));
  EXPECT_FALSE(db_.Unanswered()) << db_.GetLastError();
  relay_->SetReachable(true);
  EXPECT_EQ(1, Run(Add())) << db_.GetLastError();
  EXPECT_EQ("2", Score());
}

// A statement held back on its way reaches the server after its client gave up: it runs then,
// whatever the client concluded. This is the late statement the money fence stops.
TEST_F(UnansweredTest, AStatementHeldOnItsWayRunsAfterItsClientGaveUp) {
  relay_->Arm(MySqlRelay::Fault::kHoldQuery, "SET score = score + 1");
  EXPECT_EQ(-1, Run(Add()));
  EXPECT_TRUE(db_.Unanswered());
  EXPECT_EQ("0", Score()) << "not there yet";
  relay_->ReleaseHeld();
  ASSERT_TRUE(relay_->AwaitAnswered());
  EXPECT_EQ("1", Score());
}

// The fault's clock can be the relay's: a client far more patient than any test (an hour's read
// time-out) gives a stalled or held statement up when the relay says, while it still waits for
// an answer that comes later than that clock but comes.
TEST_F(UnansweredTest, TheRelayGivesAStalledStatementUpForAPatientClient) {
  ASSERT_NO_FATAL_FAILURE(ConnectThroughRelay(3600));
  relay_->GiveUpStalledAfter(std::chrono::milliseconds(200));
  int runs = 0;
  for (MySqlRelay::Fault fault : {MySqlRelay::Fault::kStallAnswer, MySqlRelay::Fault::kHoldQuery}) {
    SCOPED_TRACE(fault == MySqlRelay::Fault::kHoldQuery ? "held on its way" : "answer stalled");
    relay_->Arm(fault, "SET score = score + 1");
    EXPECT_EQ(-1, Run(Add())) << "given up, not waited for an hour";
    EXPECT_TRUE(db_.Unanswered()) << db_.GetLastError();
    if (fault == MySqlRelay::Fault::kHoldQuery) relay_->ReleaseHeld();
    ASSERT_TRUE(relay_->AwaitAnswered());
    EXPECT_EQ(std::to_string(++runs), Score()) << "it ran on the server all the same";
  }
  EXPECT_EQ(0, Run("DO SLEEP(0.5)")) << "a slow answer is no fault: " << db_.GetLastError();
  EXPECT_FALSE(db_.Unanswered());
}

}  // namespace
