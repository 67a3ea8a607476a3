/*
 * Checks how version texts become comparable numbers and how ClientVerCfgReader keeps the minimum
 * versions read from XML. VersionToInt64 folds the pieces of a text into one int64, and the reader
 * stores the results in a ClientMinVersion: one update version, written as a date, and one app
 * version for each platform. Repeated loads merge into that same object, and a load that throws
 * must leave it as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <stdexcept>

#include "Common/CfgReader/ClientVerCfgReader.h"
#include "cfg_fixture.h"
#include "support/log_capture.h"

namespace {

constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

TEST(VersionToInt64, FoldsPiecesAsTenThousands) {
  const struct {
    const char* ver;
    const char* sp;
    int64_t expected;
  } cases[] = {
      {"1.2.3", ".", 100020003},
      {"2.10.0", ".", 200100000},
      {"", ".", 0},
      {"1.10000", ".", 20000},  // a piece of 10000 is not carried: the same as 2.0
      {"2.0", ".", 20000},
      {"1..2", ".", 10002},  // empty pieces are dropped
      {".1.", ".", 1},
      {"a.b", ".", 0},
      {"1.2beta", ".", 10002},
      {"2018-05-01", "-", 201800050001},
      {"1.2-3", ".-", 100020003},  // every character of the separator text splits
      {"1.2.3", "-", 1},           // "1.2.3" is one piece whose leading number is 1
      {"-5", ".", -5},
      {"99999999999", ".", 2147483647},  // a piece is bounded to 32 bits
      {"1.1.1.1.1", ".", 10001000100010001},
      {"1.1.1.1.1.1", ".", kMax},  // beyond int64: saturated
      {"99999999999.99999999999.99999999999.99999999999", ".", kMax},
      {"-99999999999.1.1.1.1.1", ".", kMin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.expected, ClientMinVersion::VersionToInt64(c.ver, c.sp))
        << "\"" << c.ver << "\" split at \"" << c.sp << "\"";
  }
}

// Five pieces of 9 come to about 9 * 10^16 and still fit, while a sixth would pass the int64
// maximum of about 9.2 * 10^18. Clamping makes all longer versions equal, where wrapping around
// could rank them below shorter ones.
TEST(VersionToInt64, MoreDigitsNeverRankLower) {
  // Saturation keeps the order of versions that do not fit.
  EXPECT_LT(ClientMinVersion::VersionToInt64("9.9.9.9.9", "."),
            ClientMinVersion::VersionToInt64("9.9.9.9.9.9", "."));
  EXPECT_EQ(ClientMinVersion::VersionToInt64("9.9.9.9.9.9", "."),
            ClientMinVersion::VersionToInt64("9.9.9.9.9.9.9.9.9.9", "."));
}

class ClientVerCfgReaderTest : public ::testing::Test {
 protected:
  testsupport::TempDir dir_;
  ClientVerCfgReader reader_;
};

TEST_F(ClientVerCfgReaderTest, ReadsUpdateVersionAndPlatforms) {
  testsupport::LogCapture log;
  reader_.LoadCfg(cfgtest::Fixture("client_versions.xml").get());
  const ClientMinVersion& v = reader_.GetMinVersion();
  // The date is split at dashes: 2018 * 10^8 + 5 * 10^4 + 1.
  EXPECT_EQ(201800050001, v.update_ver_);
  EXPECT_EQ((std::map<std::string, int64_t>{{"android", 200100000}, {"ios", 100020003}}),
            v.app_version_);
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "(INFO) LoadCfg|update_ver_str:2018-05-01"));
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "(INFO) LoadCfg|platform:ios,app_ver_str:1.2.3"));
}

// The attribute is optional, and its default of 0 is a minimum that no version without a minus
// sign falls below.
TEST_F(ClientVerCfgReaderTest, MissingUpdateVersionAdmitsEveryClient) {
  reader_.LoadCfg(cfgtest::Inline(dir_, R"(<client_min_version/>)").get());
  EXPECT_EQ(0, reader_.GetMinVersion().update_ver_);
  EXPECT_TRUE(reader_.GetMinVersion().app_version_.empty());
}

// Platforms are merged into the map: ios is overwritten with 3.0, which is 30000, while android,
// absent from the second file, keeps its entry.
TEST_F(ClientVerCfgReaderTest, PlatformDroppedFromTheFileKeepsItsMinimum) {
  reader_.LoadCfg(cfgtest::Fixture("client_versions.xml").get());
  reader_.LoadCfg(cfgtest::Inline(dir_, R"(<client_min_version update_ver="1">
      <p platform="ios" app_ver="3.0"/></client_min_version>)")
                      .get());
  EXPECT_EQ(1, reader_.GetMinVersion().update_ver_);
  EXPECT_EQ(30000, reader_.GetMinVersion().app_version_.at("ios"));
  EXPECT_EQ(200100000, reader_.GetMinVersion().app_version_.at("android"));
}

// The bad rows come with a valid update_ver of 9. The old value must survive, so nothing may be
// stored before all rows have been read.
TEST_F(ClientVerCfgReaderTest, InvalidSectionThrowsAndChangesNothing) {
  const struct {
    const char* name;
    const char* body;
    const char* error;
  } cases[] = {
      {"no section", R"(<other update_ver="9"/>)", "ASSERT(node == nullptr)"},
      {"row without app_ver",
       R"(<client_min_version update_ver="9"><p platform="ios"/></client_min_version>)", "app_ver"},
      {"row without platform",
       R"(<client_min_version update_ver="9"><p app_ver="9"/></client_min_version>)", "platform"},
  };
  reader_.LoadCfg(cfgtest::Fixture("client_versions.xml").get());
  for (const auto& c : cases) {
    try {
      reader_.LoadCfg(cfgtest::Inline(dir_, c.body).get());
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.error))
          << c.name << ": " << e.what();
    }
    EXPECT_EQ(201800050001, reader_.GetMinVersion().update_ver_) << c.name;
    EXPECT_EQ(2u, reader_.GetMinVersion().app_version_.size()) << c.name;
  }
}

}  // namespace
