/*
 * Checks before each test that the servers it needs can be reached, and gives fixtures small SQL
 * helpers. SetUp loads the endpoints, then opens a throwaway connection per needed service; the
 * first failure goes to Unavailable, which fails or skips the test. ExecSql and QueryScalar
 * connect anew on each call with the current endpoints_, so they share no session state such as
 * temporary tables or open transactions.
 */
#include "support/service_test.h"

#include <hiredis/hiredis.h>
#include <mysql.h>

#include <cstdlib>
#include <memory>

namespace testsupport {
namespace {

struct MySqlCloser {
  void operator()(MYSQL* m) const { mysql_close(m); }
};
using MySqlHandle = std::unique_ptr<MYSQL, MySqlCloser>;

// Opens a connection to the game database; on failure returns null with the reason.
MySqlHandle Connect(const ServiceEndpoints& ep, std::string* error) {
  MySqlHandle conn(mysql_init(nullptr));
  unsigned int timeout = 3;
  mysql_options(conn.get(), MYSQL_OPT_CONNECT_TIMEOUT, &timeout);
  mysql_options(conn.get(), MYSQL_SET_CHARSET_NAME, "utf8mb4");
  if (mysql_real_connect(conn.get(), ep.mysql_host.c_str(), ep.mysql_user.c_str(),
                         ep.mysql_password.c_str(), ep.mysql_database.c_str(), ep.mysql_port,
                         nullptr, CLIENT_MULTI_STATEMENTS) == nullptr) {
    *error = mysql_error(conn.get());
    // The error text is copied first, as returning closes the handle that owns it.
    return nullptr;
  }
  return conn;
}

std::string PingRedis(const ServiceEndpoints& ep) {
  timeval tv{2, 0};
  std::unique_ptr<redisContext, void (*)(redisContext*)> ctx(
      redisConnectWithTimeout(ep.redis_host.c_str(), ep.redis_port, tv), redisFree);
  if (!ctx) return "out of memory";
  if (ctx->err) return ctx->errstr;
  auto* reply =
      static_cast<redisReply*>(redisCommand(ctx.get(), "AUTH %s", ep.redis_password.c_str()));
  if (reply == nullptr) return ctx->errstr;
  // "" means the server answered and took the password; a refused AUTH comes back as the server's
  // own text.
  std::string result = reply->type == REDIS_REPLY_ERROR ? reply->str : "";
  freeReplyObject(reply);
  return result;
}

}  // namespace

bool RunningInCi() {
  const char* ci = std::getenv("CI");
  // The comparison is exact: "false" and "0" mean no CI, while "1", "true" or "False" count as CI.
  return ci != nullptr && *ci != '\0' && std::string(ci) != "false" && std::string(ci) != "0";
}

void ServiceTest::Unavailable(const std::string& why) {
  if (RunningInCi()) {
    // GTEST_FAIL returns from this function, so the skip below is reached only outside CI. Neither
    // ends the caller, which is why SetUp returns after each call.
    GTEST_FAIL() << "required service unavailable under CI: " << why;
  }
  GTEST_SKIP() << "services not running (scripts/services start): " << why;
}

void ServiceTest::SetUp() {
  std::string error;
  if (!ServiceEndpoints::Load(&endpoints_, &error)) {
    Unavailable(error);
    return;
  }
  // The needs are bits: kBoth (3) passes this test and the Redis one, kRedis (2) only the latter.
  if (needs_ & kMySql) {
    if (!Connect(endpoints_, &error)) {
      Unavailable("MySQL at " + endpoints_.mysql_host + ":" +
                  std::to_string(endpoints_.mysql_port) + ": " + error);
      return;
    }
  }
  if (needs_ & kRedis) {
    const std::string redis_error = PingRedis(endpoints_);
    if (!redis_error.empty()) {
      Unavailable("Redis at " + endpoints_.redis_host + ":" +
                  std::to_string(endpoints_.redis_port) + ": " + redis_error);
      return;
    }
  }
}

std::string ServiceTest::ExecSql(const std::string& sql) const {
  std::string error;
  MySqlHandle conn = Connect(endpoints_, &error);
  if (!conn) return error;
  if (mysql_real_query(conn.get(), sql.data(), sql.size()) != 0) return mysql_error(conn.get());
  // Drain every result so multi-statement texts complete.
  do {
    if (MYSQL_RES* res = mysql_store_result(conn.get())) mysql_free_result(res);
  } while (mysql_next_result(conn.get()) == 0);
  // The loop ends both when no result is left and when a later statement fails; only the error
  // number tells them apart.
  if (mysql_errno(conn.get()) != 0) return mysql_error(conn.get());
  return "";
}

std::string ServiceTest::QueryScalar(const std::string& sql) const {
  std::string error;
  MySqlHandle conn = Connect(endpoints_, &error);
  if (!conn || mysql_real_query(conn.get(), sql.data(), sql.size()) != 0) return "";
  MYSQL_RES* res = mysql_store_result(conn.get());
  if (res == nullptr) return "";
  std::string value;
  if (MYSQL_ROW row = mysql_fetch_row(res)) {
    unsigned long* lengths = mysql_fetch_lengths(res);
    // The length keeps values with zero bytes whole. SQL NULL leaves "", the same answer as no row
    // or a failed query.
    if (row[0] != nullptr) value.assign(row[0], lengths[0]);
  }
  mysql_free_result(res);
  return value;
}

}  // namespace testsupport
