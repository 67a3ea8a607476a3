/*
 * Checks how VersionCompare judges a client's platform, app version and update version against
 * configured minimums: 0 admits the client, and two error codes demand a forced or an automatic
 * update. The minimums live in the process-wide ClientVerCfgReader, so each test installs its own
 * before it runs and destroys the reader afterwards.
 */
#include <gtest/gtest.h>

#include "Common/CfgReader/ClientVerCfgReader.h"
#include "Common/game_client.pb.h"
#include "Common/helper.h"

namespace {

class VersionCompareTest : public ::testing::Test {
 protected:
  // Minimums: update version 2018-05-01, ios 1.2.3, android 2.0.0.
  void SetUp() override {
    ClientMinVersion min;
    // Each piece after the first takes four decimal digits, so 1.2.3 becomes 100020003. That makes
    // 1.10.0 (100100000) larger than the minimum and 1.2 (10002) smaller, because a missing piece
    // also shortens the number.
    min.update_ver_ = ClientMinVersion::VersionToInt64("2018-05-01", "-");
    min.app_version_["ios"] = ClientMinVersion::VersionToInt64("1.2.3", ".");
    min.app_version_["android"] = ClientMinVersion::VersionToInt64("2.0.0", ".");
    ClientVerCfgReader::getInstance()->Install(min);
  }
  void TearDown() override { ClientVerCfgReader::Destroy(); }

  static int Compare(const char* platform, const char* app_ver, const char* update_ver) {
    proto::CProtoClientVersion ver;
    ver.set_platform(platform);
    ver.set_app_ver(app_ver);
    ver.set_update_ver(update_ver);
    return VersionCompare(ver);
  }
};

// The app version is judged first and the update version second. A platform without a minimum
// skips only the first step, so an old update version still asks for an automatic update.
TEST_F(VersionCompareTest, ComparesAgainstTheConfiguredMinimums) {
  const struct {
    const char* platform;
    const char* app_ver;
    const char* update_ver;
    int expected;
  } cases[] = {
      {"", "", "", 0},  // a client that sends no version is not checked
      {"ios", "1.2.3", "2018-05-01", 0},
      {"ios", "1.10.0", "2019-01-01", 0},  // pieces compare as numbers, not text
      {"ios", "1.2.2", "2018-05-01", proto::ERROR_NEED_FORCE_UPDATE},
      {"ios", "1.2", "2018-05-01", proto::ERROR_NEED_FORCE_UPDATE},
      {"ios", "1.2.2", "2010-01-01", proto::ERROR_NEED_FORCE_UPDATE},  // forced update first
      {"ios", "1.2.3", "2018-04-30", proto::ERROR_NEED_AUTO_UPDATE},
      {"ios", "1.2.3", "", proto::ERROR_NEED_AUTO_UPDATE},
      {"android", "1.9.9", "2018-05-01", proto::ERROR_NEED_FORCE_UPDATE},
      {"android", "2.0.0", "2018-05-01", 0},
      {"web", "0.0.1", "2018-05-01", 0},  // a platform without a minimum
      {"web", "", "2018-05-01", 0},
      {"ios", "garbage", "2018-05-01", proto::ERROR_NEED_FORCE_UPDATE},
      {"ios", "9.9.9.9.9.9.9.9", "9999-99-99-99-99-99", 0},  // saturates, never wraps
      {"", "", "2018-05-01", 0},
      {"", "", "2018-04-01", proto::ERROR_NEED_AUTO_UPDATE},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, Compare(c.platform, c.app_ver, c.update_ver))
        << c.platform << " " << c.app_ver << " " << c.update_ver;
  }
}

TEST_F(VersionCompareTest, UnconfiguredMinimumsAdmitEveryClient) {
  // SetUp has already installed minimums; dropping the reader leaves none, so even version 0
  // passes.
  ClientVerCfgReader::Destroy();
  EXPECT_EQ(0, Compare("ios", "0", "0"));
  EXPECT_EQ(0, Compare("ios", "", ""));
}

}  // namespace
