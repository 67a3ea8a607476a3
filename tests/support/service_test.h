#pragma once
// Fixture base for tests that need the real MariaDB and/or Redis servers.
//
// When a service is not reachable the test is skipped with a clear message on a
// developer's machine, but FAILS when the CI environment variable is set, so a CI
// run can never pass by silently skipping them.

#include <gtest/gtest.h>

#include <string>

#include "support/service_endpoints.h"

struct st_mysql;

namespace testsupport {

class ServiceTest : public ::testing::Test {
 protected:
  enum Needs { kMySql = 1, kRedis = 2, kBoth = 3 };
  explicit ServiceTest(Needs needs = kBoth) : needs_(needs) {}

  void SetUp() override;

  const ServiceEndpoints& endpoints() const { return endpoints_; }
  // From here on endpoints(), ExecSql and QueryScalar name `own` (services of the test's own)
  // instead of the shared ones.
  void UseEndpoints(const ServiceEndpoints& own) { endpoints_ = own; }

  // Runs one statement on a fresh connection to the game database (fixture set-up and
  // checks, independent of the code under test). Returns the server's error text, or ""
  // on success.
  std::string ExecSql(const std::string& sql) const;

  // The first column of the first row of a query, or "" when there is none.
  std::string QueryScalar(const std::string& sql) const;

 private:
  // Marks the test skipped or failed (in CI) with `why`.
  void Unavailable(const std::string& why);

  Needs needs_;
  ServiceEndpoints endpoints_;
};

class MySqlTest : public ServiceTest {
 protected:
  MySqlTest() : ServiceTest(kMySql) {}
};

class RedisTest : public ServiceTest {
 protected:
  RedisTest() : ServiceTest(kRedis) {}
};

// True when running under CI (the CI environment variable is set and not "false").
bool RunningInCi();

}  // namespace testsupport

// Ends the running test for want of a service named by `why`: skipped on a developer's
// machine, failed under CI. Returns from the calling function (a test body or SetUp).
#define VANTOR_SERVICE_UNAVAILABLE(why)                \
  do {                                                 \
    if (::testsupport::RunningInCi()) FAIL() << (why); \
    GTEST_SKIP() << (why);                             \
  } while (0)
