// The private services answer: a row written to MariaDB reads back, a key set in Redis reads back.
#include <hiredis/hiredis.h>

#include <memory>

#include "support/log_capture.h"
#include "support/manual_clock.h"
#include "support/service_test.h"

namespace testsupport {
namespace {

class ServicesTest : public ServiceTest {};

TEST_F(ServicesTest, MySqlRowRoundTrips) {
  // Dropping the table first lets the test run again after one that stopped before its own DROP.
  // ExecSql gives the error text, empty on success.
  ASSERT_EQ("", ExecSql("DROP TABLE IF EXISTS support_probe;"
                        "CREATE TABLE support_probe (id INT PRIMARY KEY, name VARCHAR(32));"
                        "INSERT INTO support_probe VALUES (7, 'seven')"));
  EXPECT_EQ("seven", QueryScalar("SELECT name FROM support_probe WHERE id = 7"));
  EXPECT_EQ("", ExecSql("DROP TABLE support_probe"));
}

TEST_F(ServicesTest, MySqlErrorIsReported) { EXPECT_NE("", ExecSql("SELEC nonsense")); }

TEST_F(ServicesTest, RedisSetThenGet) {
  timeval tv{2, 0};
  std::unique_ptr<redisContext, void (*)(redisContext*)> ctx(
      redisConnectWithTimeout(endpoints().redis_host.c_str(), endpoints().redis_port, tv),
      redisFree);
  ASSERT_TRUE(ctx && ctx->err == 0);
  // Status, string and error replies carry their text in `str`, so an error shows up in the
  // comparison; a reply without text, such as the integer DEL returns, becomes an empty string.
  auto command = [&](const char* fmt, auto... args) {
    auto* r = static_cast<redisReply*>(redisCommand(ctx.get(), fmt, args...));
    std::string s = (r != nullptr && r->str != nullptr) ? std::string(r->str, r->len) : "";
    freeReplyObject(r);
    return s;
  };
  // AUTH has to come first, as a server with a password refuses the commands below until then.
  EXPECT_EQ("OK", command("AUTH %s", endpoints().redis_password.c_str()));
  EXPECT_EQ("OK", command("SET %s %s", "support_probe", "value"));
  EXPECT_EQ("value", command("GET %s", "support_probe"));
  command("DEL %s", "support_probe");
}

TEST(LogCaptureTest, CapturesExactText) {
  LogCapture capture;
  LOG(ERROR) << "probe line " << 42;
  LOG(INFO) << "other";
  EXPECT_EQ(1, capture.Count(google::GLOG_ERROR, "probe line 42"));
  // Severity and text must both match: the needle was logged as an error, so it does not count as
  // info.
  EXPECT_EQ(0, capture.Count(google::GLOG_INFO, "probe line 42"));
  ASSERT_EQ(2u, capture.Entries().size());
  EXPECT_EQ("probe line 42", capture.Entries()[0].message);
}

TEST(ManualClockTest, MovesOnlyWhenAdvanced) {
  ManualClock clock;
  const auto start = clock.Now();
  clock.AdvanceMs(1500);
  // An exact difference holds because real time does not move this clock.
  EXPECT_EQ(std::chrono::milliseconds(1500), clock.Now() - start);
}

}  // namespace
}  // namespace testsupport
