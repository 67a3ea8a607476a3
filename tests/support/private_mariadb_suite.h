#pragma once
// A test suite whose tests share one MariaDB of their own (PrivateMariaDb): started before the
// suite's first test, killed after its last. A start that failed fails every test of the suite
// with the reason.
//
//   class StallTest : public testsupport::PrivateMariaDbSuite {};
//   TEST_F(StallTest, ...) { db_->Pause(); ... db_->Resume(); }

#include <gtest/gtest.h>

#include <string>

#include "support/private_mariadb.h"

namespace testsupport {

class PrivateMariaDbSuite : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    db_ = new PrivateMariaDb;
    db_->Start(&error_);
  }
  static void TearDownTestSuite() {
    delete db_;
    db_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(error_.empty()) << error_; }

  // The suite's server; owned by the suite, valid from SetUp to the suite's end.
  inline static PrivateMariaDb* db_ = nullptr;
  inline static std::string error_;
};

}  // namespace testsupport
