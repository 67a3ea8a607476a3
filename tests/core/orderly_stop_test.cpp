// An orderly stop of the event loop against a real gateway link (a stand-in gateway found
// through a Redis server of the test's own) and the record worker on the real MariaDB: what is
// on its way out at the stop reaches the gateway, the last words after the worker's records,
// and a database that keeps its records past the bound cannot hold the stop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <boost/asio/io_service.hpp>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Common/GwConnector.h"
#include "Common/Tracer.h"
#include "src/OrderlyStop.h"
#include "src/RecordWorker.h"
#include "support/db_config.h"
#include "support/log_capture.h"
#include "support/private_redis_server.h"
#include "support/service_test.h"
#include "tools/gateway_directory.h"
#include "tools/stand_in_gateway.h"
#include "vantor2/mysql_wrapper.h"

namespace {

constexpr char kPassword[] = "orderly-stop-pw";

class OrderlyStopTest : public testsupport::MySqlTest {
 protected:
  OrderlyStopTest() : redis_(kPassword) {}

  void SetUp() override {
    MySqlTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    std::string error;
    ASSERT_TRUE(redis_.Start(&error)) << error;
    ASSERT_TRUE(directory_.Connect("127.0.0.1", redis_.port(), kPassword, &error)) << error;
    ASSERT_TRUE(gateway_.Start(0, &error)) << error;
    ASSERT_TRUE(directory_.Add(gateway_.Entry(), &error)) << error;
    table_ = "orderlystop" + std::to_string(getpid());
    ASSERT_EQ("", ExecSql("DROP TABLE IF EXISTS " + table_ + "; CREATE TABLE " + table_ +
                          " (n INT NOT NULL)"));

    redis_cfg cfg;
    cfg.host_ = "127.0.0.1";
    cfg.port_ = redis_.port();
    cfg.password_ = kPassword;
    GwConnector::getInstance()->Init(
        ios_, [](vantor2::TcpHandler*, vantor2::NativeStreamPtr) {}, 7, common::emEpType_GameServer,
        cfg);
    ASSERT_TRUE(RunUntilRegistered());
    auto db = std::make_unique<Database>();
    ASSERT_TRUE(db->Connect(testsupport::GameDbConfig(endpoints()))) << db->GetLastError();
    ASSERT_TRUE(RecordWorker::Get().Start(ios_, std::move(db)));
  }

  void TearDown() override {
    RecordWorker::Get().Stop(std::chrono::milliseconds(0));
    GwConnector::Destroy();  // stops the subscription before Redis goes
    CRedisWrapper::Destroy();
    Tracer::Destroy();
    if (!table_.empty()) ExecSql("DROP TABLE IF EXISTS " + table_);
  }

  bool RunUntilRegistered() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (gateway_.Registrations().empty()) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      ios_.restart();
      ios_.run_for(std::chrono::milliseconds(10));
    }
    ios_.restart();
    return true;
  }

  // A worker job that inserts `n` into the test's table, then sends the record "job <n>".
  static RecordWorker::Job Insert(const std::string& table, int n) {
    return [table, n](Database& db) {
      RecordWorker::Result result;
      if (db.PExecute("INSERT INTO %s (n) VALUES (%d)", table.c_str(), n) != 1) {
        result.error = db.GetLastError();
      }
      result.then = [n] { Tracer::getInstance()->WriteLog("job " + std::to_string(n)); };
      return result;
    };
  }

  // The statements the stand-in logger received once `count` arrived (10 s at most).
  std::vector<std::string> Received(size_t count) {
    gateway_.WaitFor([&] { return gateway_.Statements().size() >= count; });
    return gateway_.Statements();
  }

  testsupport::PrivateRedisServer redis_;
  standin::GatewayDirectory directory_;
  standin::StandInGateway gateway_;
  boost::asio::io_service ios_;
  std::string table_;
};

// Records handed to the link in the stop's own turn and records the worker still builds behind
// a slow statement all reach the gateway; the last words come after the worker's records.
TEST_F(OrderlyStopTest, EverythingOnItsWayOutIsSentBeforeTheLoopStops) {
  RecordWorker::Get().Post("slow", [](Database& db) {
    RecordWorker::Result result;
    if (db.PExecute_("DO SLEEP(0.3)") != 0) result.error = db.GetLastError();
    return result;
  });
  for (int n = 1; n <= 5; ++n) RecordWorker::Get().Post("insert", Insert(table_, n));
  for (int n = 1; n <= 6; ++n) Tracer::getInstance()->WriteLog("now " + std::to_string(n));
  OrderlyStop stop(ios_);
  stop.Begin([] { Tracer::getInstance()->WriteLog("last words"); });
  ios_.run();  // returns once the stop stopped the loop

  const std::vector<std::string> expected = {"now 1", "now 2", "now 3", "now 4",
                                             "now 5", "now 6", "job 1", "job 2",
                                             "job 3", "job 4", "job 5", "last words"};
  EXPECT_EQ(expected, Received(expected.size()));
}

// A table the test keeps locked holds the worker's first job: the stop waits its bound, says
// what it leaves, and stops the loop; the last words still go.
TEST_F(OrderlyStopTest, ADatabaseThatDoesNotAnswerCannotHoldTheStop) {
  auto locker = std::make_unique<Database>();
  ASSERT_TRUE(locker->Connect(testsupport::GameDbConfig(endpoints())));
  ASSERT_EQ(0, locker->PExecute("LOCK TABLES %s WRITE", table_.c_str())) << locker->GetLastError();
  for (int n = 1; n <= 3; ++n) RecordWorker::Get().Post("insert", Insert(table_, n));
  Tracer::getInstance()->WriteLog("now 1");

  testsupport::LogCapture log;
  OrderlyStop stop(ios_);
  stop.Begin([] { Tracer::getInstance()->WriteLog("last words"); }, std::chrono::milliseconds(300));
  ios_.run();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR,
                         "stop: not everything was sent within 300 ms, "
                         "record jobs not done:3, records held for an unknown fund:0, "
                         "records not marked sent:0, packets not written:0"))
      << log.Dump();
  EXPECT_EQ((std::vector<std::string>{"now 1", "last words"}), Received(2));
  locker.reset();  // the job under way may end now, and the worker with it
}

}  // namespace
