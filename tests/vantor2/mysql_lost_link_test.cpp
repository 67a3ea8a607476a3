// A lost MySQL link against the real MariaDB server: found by the statement (no ping goes
// first), mended, and the statement sent once more only when that cannot run it twice; and
// the event loop's waits counted, one per statement.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "support/db_config.h"
#include "support/service_test.h"
#include "vantor2/blocking_calls.h"
#include "vantor2/mysql_wrapper.h"

namespace {

class LostLinkTest : public testsupport::MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    table_ = "lostlink" + std::to_string(getpid()) + "_" + test.substr(0, 36);
    ASSERT_EQ("", ExecSql("DROP TABLE IF EXISTS " + table_ + "; CREATE TABLE " + table_ +
                          " (id INT PRIMARY KEY, score INT NOT NULL); INSERT INTO " + table_ +
                          " VALUES (1, 0)"));
    ASSERT_TRUE(db_.Connect(Config())) << db_.GetLastError();
  }

  void TearDown() override {
    if (!table_.empty()) ExecSql("DROP TABLE IF EXISTS " + table_);
  }

  DBConfig_type Config() const { return testsupport::GameDbConfig(endpoints()); }

  std::string ConnectionId() {
    std::unique_ptr<IQueryResult> result(db_.PQuery("SELECT CONNECTION_ID() AS id"));
    return result ? result->GetItemString(0, "id") : "";
  }

  // Kills connection `id` once the server shows it waiting for a named lock.
  void KillWhileWaiting(const std::string& id) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (QueryScalar("SELECT COUNT(*) FROM information_schema.PROCESSLIST WHERE ID = " + id +
                       " AND INFO LIKE '%GET_LOCK(%'") != "1") {
      ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the statement never ran";
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_EQ("", ExecSql("KILL " + id));
  }

  std::string Score() { return QueryScalar("SELECT score FROM " + table_ + " WHERE id = 1"); }

  Database db_;
  std::string table_;
};

TEST_F(LostLinkTest, WriteAfterTheServerClosedTheIdleLinkRunsExactlyOnce) {
  const std::string before = ConnectionId();
  ASSERT_NE("", before);
  ASSERT_EQ("", ExecSql("KILL " + before));
  EXPECT_EQ(1, db_.PExecute("UPDATE %s SET score = score + 1 WHERE id = 1", table_.c_str()))
      << db_.GetLastError();
  EXPECT_EQ("1", Score());
  EXPECT_NE(before, ConnectionId());
}

TEST_F(LostLinkTest, LinkLostDuringAStatementRetriesOnlyWhatCannotRunTwice) {
  // Each statement waits for a lock the test holds, is killed while it waits, and finds the
  // lock free if it is sent again.
  struct Case {
    const char* what;
    std::string sql;  // "LOCK" stands for the wait on the lock
    bool retried;
  };
  const Case cases[] = {
      {"a single read is read again", "SELECT LOCK AS got, score FROM " + table_, true},
      {"a write may have run: it fails and is not sent again",
       "UPDATE " + table_ + " SET score = score + 1 WHERE id = 1 AND LOCK = 1", false},
      {"a read followed by a write is a write",
       "SELECT LOCK; UPDATE " + table_ + " SET score = score + 1 WHERE id = 1", false},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string lock = "'" + table_ + "_" + std::to_string(++n) + "'";
    Database holder;
    ASSERT_TRUE(holder.Connect(Config()));
    std::unique_ptr<IQueryResult> held(
        holder.PQuery(std::string("SELECT GET_LOCK(") + lock + ", 0) AS got"));
    ASSERT_TRUE(held != nullptr && held->GetItemString(0, "got") == "1");
    std::string sql = c.sql;
    sql.replace(sql.find("LOCK"), 4, "GET_LOCK(" + lock + ", 30)");
    const std::string id = ConnectionId();
    ASSERT_NE("", id);
    auto run = std::async(std::launch::async, [&] { return db_.PExecute_(sql); });
    KillWhileWaiting(id);
    holder.Disconnect();
    const int32_t rc = run.get();
    if (c.retried) {
      EXPECT_EQ(0, rc) << db_.GetLastError();
    } else {
      EXPECT_EQ(-1, rc);
      EXPECT_NE("", db_.GetLastError());
    }
    EXPECT_EQ("0", Score());
    // Whatever happened, the link serves the next statement.
    EXPECT_NE(id, ConnectionId());
  }
}

TEST_F(LostLinkTest, AFailedTextLeavesNoTransactionOpen) {
  EXPECT_EQ(-1, db_.PExecute("START TRANSACTION; UPDATE %s SET score = 7 WHERE id = 1; "
                             "SELECT no_such_column FROM %s; COMMIT;",
                             table_.c_str(), table_.c_str()));
  EXPECT_EQ("0", Score());
  // The next text is not folded into the failed one's transaction: it commits on its own.
  EXPECT_EQ(1, db_.PExecute("UPDATE %s SET score = 3 WHERE id = 1", table_.c_str()));
  EXPECT_EQ("3", Score());
}

TEST_F(LostLinkTest, EachStatementIsOneWaitOfTheLoopAndOtherThreadsAreNotCounted) {
  vantor2::BlockingCalls::MarkLoopThread();
  const vantor2::BlockingCalls::Figures before = vantor2::BlockingCalls::Read();
  EXPECT_EQ(1, db_.PExecute("UPDATE %s SET score = 5 WHERE id = 1", table_.c_str()));
  std::unique_ptr<IQueryResult> read(db_.PQuery("SELECT score FROM %s", table_.c_str()));
  ASSERT_NE(nullptr, read);
  EXPECT_EQ(before.mysql + 2, vantor2::BlockingCalls::Read().mysql);

  std::thread([this] {
    Database other;
    ASSERT_TRUE(other.Connect(Config()));
    std::unique_ptr<IQueryResult> rows(other.PQuery("SELECT 1"));
    EXPECT_NE(nullptr, rows);
  }).join();
  EXPECT_EQ(before.mysql + 2, vantor2::BlockingCalls::Read().mysql);
  EXPECT_EQ(before.redis, vantor2::BlockingCalls::Read().redis);
}

}  // namespace
