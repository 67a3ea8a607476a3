#pragma once
// The fixture of the end-to-end tests: the private services, and around the server under test
// the site (the stand-in gateway and logger, the game database, Redis), opened for every test.
// Each test has a MariaDB and a Redis of its own: the gateway list a server connects by, the
// settings every server of a kind reads (the hundred rooms' banker, the lottery's official club)
// and every record are the test's alone, so end-to-end tests run side by side.

#include "e2esupport/server_process.h"
#include "e2esupport/server_site.h"
#include "support/private_mariadb.h"
#include "support/private_redis_server.h"
#include "support/service_test.h"

namespace e2e {

class SiteTest : public testsupport::ServiceTest {
 protected:
  // The services' set-up, then the site opened (a failure when it cannot be). A subclass's
  // SetUp calls it first and stops there when IsSkipped() or HasFailure().
  void SetUp() override;

  // Starts `server` and waits until it registers with the stand-in gateway, which a server
  // does only once its start-up is done: what a previous run left parked has been given back
  // by then. A fatal failure, with the server's log, when it has not registered within 30 s.
  void Serve(ServerProcess& server);

  // Before the site, which is closed first; endpoints() names them once SetUp started them.
  static constexpr char kOwnRedisPassword[] = "e2e-site-redis";
  testsupport::PrivateMariaDb own_mariadb_;
  testsupport::PrivateRedisServer own_redis_{kOwnRedisPassword};
  ServerSite site_;
  standin::StandInGateway& gateway_ = site_.gateway();
};

}  // namespace e2e
