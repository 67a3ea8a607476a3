#include "e2esupport/site_test.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

namespace e2e {

void SiteTest::SetUp() {
  ServiceTest::SetUp();
  if (IsSkipped() || HasFailure()) return;
  std::string error;
  ASSERT_TRUE(site_.Open(endpoints(), &error)) << error;
}

void SiteTest::Serve(ServerProcess& server) {
  const size_t before = gateway_.Registrations().size();
  ASSERT_TRUE(server.Start());
  ASSERT_TRUE(gateway_.WaitFor([&] { return gateway_.Registrations().size() > before; },
                               std::chrono::seconds(30)))
      << server.Log();
}

}  // namespace e2e
