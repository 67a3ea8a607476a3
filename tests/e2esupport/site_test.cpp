#include "e2esupport/site_test.h"

#include <gtest/gtest.h>

#include <string>

namespace e2e {

void SiteTest::SetUp() {
  ServiceTest::SetUp();
  if (IsSkipped() || HasFailure()) return;
  std::string error;
  ASSERT_TRUE(site_.Open(endpoints(), &error)) << error;
}

}  // namespace e2e
