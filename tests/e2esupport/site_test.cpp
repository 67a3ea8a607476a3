/*
 * Gives a test its own MariaDB and Redis and opens the site on them, then starts servers on
 * request.
 */
#include "e2esupport/site_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace e2e {

void SiteTest::SetUp() {
  ServiceTest::SetUp();
  if (IsSkipped() || HasFailure()) return;
  std::string error;
  ASSERT_TRUE(own_mariadb_.Start(&error)) << error;
  ASSERT_TRUE(own_redis_.Start(&error)) << error;
  testsupport::ServiceEndpoints own = own_mariadb_.endpoints();
  own.redis_host = "127.0.0.1";
  own.redis_port = own_redis_.port();
  own.redis_password = kOwnRedisPassword;
  // Must precede Open, which takes its addresses from endpoints().
  UseEndpoints(own);
  ASSERT_TRUE(site_.Open(endpoints(), &error)) << error;
}

void SiteTest::Serve(ServerProcess& server) {
  // Counted before the start, so that a restart is not satisfied by the earlier server's
  // registration: with one present, it waits for a second.
  const size_t before = gateway_.Registrations().size();
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(gateway_.WaitFor([&] { return gateway_.Registrations().size() > before; },
                               std::chrono::seconds(30)))
      << server.Log();
}

}  // namespace e2e
