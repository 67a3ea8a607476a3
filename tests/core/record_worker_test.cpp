// The record worker against the real MariaDB: jobs run in posting order on a connection of
// their own, what they hand back runs on the loop in the same order, failures come back to
// the loop, and a stop drains everything posted, even when the loop never ran again, unless
// the database keeps it waiting past its bound.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_service.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/RecordWorker.h"
#include "support/db_config.h"
#include "support/log_capture.h"
#include "support/service_test.h"
#include "vantor2/mysql_wrapper.h"

namespace {

class RecordWorkerTest : public testsupport::MySqlTest {
 protected:
  void SetUp() override {
    MySqlTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    table_ = "recworker" + std::to_string(getpid()) + "_" + test.substr(0, 36);
    ASSERT_EQ("", ExecSql("DROP TABLE IF EXISTS " + table_ + "; CREATE TABLE " + table_ +
                          " (seq INT AUTO_INCREMENT PRIMARY KEY, n INT NOT NULL)"));
  }

  void TearDown() override {
    worker_.Stop();
    if (!table_.empty()) ExecSql("DROP TABLE IF EXISTS " + table_);
  }

  std::unique_ptr<Database> Connection() const {
    const DBConfig_type config = testsupport::GameDbConfig(endpoints());
    auto db = std::make_unique<Database>();
    EXPECT_TRUE(db->Connect(config)) << db->GetLastError();
    return db;
  }

  // A job that inserts `n`, then hands back noting `n` as run on the loop.
  RecordWorker::Job Insert(int n) {
    return [this, n](Database& db) {
      RecordWorker::Result result;
      if (db.PExecute("INSERT INTO %s (n) VALUES (%d)", table_.c_str(), n) != 1) {
        result.error = db.GetLastError();
      }
      result.then = [this, n] {
        handed_back_.push_back(n);
        on_loop_thread_ = on_loop_thread_ && std::this_thread::get_id() == loop_thread_;
      };
      return result;
    };
  }

  // The inserted numbers in the order the database took them.
  std::string Inserted() {
    return QueryScalar("SELECT GROUP_CONCAT(n ORDER BY seq) FROM " + table_);
  }

  boost::asio::io_service loop_;
  std::thread::id loop_thread_ = std::this_thread::get_id();
  RecordWorker worker_;
  std::string table_;
  std::vector<int> handed_back_;
  bool on_loop_thread_ = true;
};

TEST_F(RecordWorkerTest, JobsRunInOrderAndTheirResultsComeBackOnTheLoopInOrder) {
  ASSERT_TRUE(worker_.Start(loop_, Connection()));
  for (int n = 1; n <= 50; ++n) worker_.Post("insert", Insert(n));
  // The loop runs while the worker works: results arrive as hand-offs, not only at a drain.
  auto keep_waiting = boost::asio::make_work_guard(loop_);
  while (handed_back_.size() < 50) loop_.run_one();
  std::string expected;
  std::vector<int> order;
  for (int n = 1; n <= 50; ++n) {
    expected += (n == 1 ? "" : ",") + std::to_string(n);
    order.push_back(n);
  }
  EXPECT_EQ(expected, Inserted());
  EXPECT_EQ(order, handed_back_);
  EXPECT_TRUE(on_loop_thread_);
  EXPECT_EQ(0, worker_.Failures());
}

TEST_F(RecordWorkerTest, AStopDrainsEveryPostedJobEvenWithoutTheLoopRunning) {
  ASSERT_TRUE(worker_.Start(loop_, Connection()));
  // The first job holds the worker up, so that the others are still queued at the stop.
  worker_.Post("slow", [](Database& db) {
    RecordWorker::Result result;
    if (db.PExecute_("DO SLEEP(0.3)") != 0) result.error = db.GetLastError();
    return result;
  });
  for (int n = 1; n <= 5; ++n) worker_.Post("insert", Insert(n));
  worker_.Stop();
  EXPECT_EQ("1,2,3,4,5", Inserted());
  EXPECT_EQ((std::vector<int>{1, 2, 3, 4, 5}), handed_back_);
  // Once stopped, the worker runs jobs at once: nothing posted later is left behind either.
  loop_.poll();
  EXPECT_EQ(5u, handed_back_.size());
}

// A record built in two steps (a reading, then the record it lets out): the drain waits for
// the second step even when the worker has taken it up before the drain looks again.
TEST_F(RecordWorkerTest, ADrainWaitsForTheStepAHandedBackResultPosted) {
  ASSERT_TRUE(worker_.Start(loop_, Connection()));
  bool second_step_done = false;
  worker_.Post("first", [this, &second_step_done](Database&) {
    RecordWorker::Result result;
    result.then = [this, &second_step_done] {
      worker_.Post("second", [&second_step_done](Database& db) {
        RecordWorker::Result second;
        if (db.PExecute_("DO SLEEP(0.2)") != 0) second.error = db.GetLastError();
        second.then = [&second_step_done] { second_step_done = true; };
        return second;
      });
      // The worker has surely begun the second step when the drain looks again.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    };
    return result;
  });
  EXPECT_TRUE(worker_.Drain());
  EXPECT_TRUE(second_step_done);
}

// A database that does not answer (a table the test keeps locked) cannot hold a stop: the
// drain gives up at its bound, and the stop drops the jobs that had not begun, counting them.
TEST_F(RecordWorkerTest, ADrainGivesUpAtItsBoundAndAStopCountsTheJobsItDrops) {
  std::unique_ptr<Database> locker = Connection();
  ASSERT_EQ(0, locker->PExecute("LOCK TABLES %s WRITE", table_.c_str())) << locker->GetLastError();
  ASSERT_TRUE(worker_.Start(loop_, Connection()));
  for (int n = 1; n <= 5; ++n) worker_.Post("insert", Insert(n));
  EXPECT_FALSE(worker_.Drain(std::chrono::milliseconds(300)));
  EXPECT_EQ(5u, worker_.Pending()) << "the first job waits for the lock, the rest behind it";
  EXPECT_TRUE(handed_back_.empty());

  testsupport::LogCapture log;
  // The job under way ends once the lock goes; the stop waits for that one only.
  std::thread unlock([&locker] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    locker.reset();
  });
  worker_.Stop(std::chrono::milliseconds(0));
  unlock.join();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR,
                         "record worker stopped with jobs not run, their records are not sent:4"))
      << log.Dump();
  EXPECT_EQ("1", Inserted());
  EXPECT_EQ((std::vector<int>{1}), handed_back_);
  EXPECT_EQ(4, worker_.Failures());
  EXPECT_EQ(0u, worker_.Pending());
}

TEST_F(RecordWorkerTest, AFailedJobIsReportedOnTheLoopAndTheNextOnesStillRun) {
  testsupport::LogCapture log;
  ASSERT_TRUE(worker_.Start(loop_, Connection()));
  worker_.Post("insert", Insert(1));
  worker_.Post("broken_row", [this](Database& db) {
    RecordWorker::Result result;
    if (db.PExecute("INSERT INTO %s (n) VALUES (NULL)", table_.c_str()) != 1) {
      result.error = db.GetLastError();
    }
    result.then = [this] { handed_back_.push_back(-1); };
    return result;
  });
  worker_.Post("insert", Insert(2));
  worker_.Drain();
  EXPECT_EQ(1, worker_.Failures());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "record job broken_row failed: SQL:=INSERT INTO"))
      << log.Dump();
  EXPECT_EQ("1,2", Inserted());
  // What a failed job hands back still runs, in its place.
  EXPECT_EQ((std::vector<int>{1, -1, 2}), handed_back_);
}

TEST_F(RecordWorkerTest, WithoutAConnectionTheWorkerStaysSynchronous) {
  EXPECT_FALSE(worker_.Start(loop_, nullptr));
  bool ran = false;
  worker_.Post("check", [&ran](Database&) {
    ran = true;
    return RecordWorker::Result{};
  });
  // Run at once with the data layer's connection, which this process never opened: the job
  // cannot run, and says so at once.
  EXPECT_FALSE(ran);
  EXPECT_EQ(1, worker_.Failures());
}

}  // namespace
