#pragma once
// The fixture of the end-to-end tests: the private services, and around the server under test
// the site (the stand-in gateway and logger, the game database, Redis), opened for every test.

#include "e2esupport/server_process.h"
#include "e2esupport/server_site.h"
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

  ServerSite site_;
  standin::StandInGateway& gateway_ = site_.gateway();
};

}  // namespace e2e
