/*
 * Checks how the limit section of an XML configuration becomes a LimitFreeCfg: a switch, a type, a
 * period of dates and windows within weekdays, held as seconds of the day. Load writes a section
 * from its arguments, hands it to the fixture's reader and turns an invalid_argument into its
 * text. The same reader serves all loads of one test, so a second load shows which values are kept
 * and which are replaced.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Common/CfgReader/LimitFreeCfgReader.h"
#include "cfg_fixture.h"
#include "support/log_capture.h"

namespace {

using boost::gregorian::date;

class LimitFreeCfgReaderTest : public ::testing::Test {
 protected:
  // Loads a limit section with `attributes` and `windows`; returns the exception text,
  // or "" on success.
  std::string Load(const std::string& attributes, const std::string& windows = "") {
    // Only invalid_argument becomes a text. An exception of another type leaves Load and fails the
    // test.
    try {
      reader_.LoadCfg(
          cfgtest::Inline(dir_, "<limit " + attributes + ">" + windows + "</limit>").get());
      return "";
    } catch (const std::invalid_argument& e) {
      return e.what();
    }
  }
  const LimitFreeCfg& cfg() const { return reader_.GetLimitCfg(); }

  testsupport::TempDir dir_;
  LimitFreeCfgReader reader_;
};

TEST_F(LimitFreeCfgReaderTest, StartsSwitchedOff) {
  EXPECT_FALSE(cfg().enable_);
  EXPECT_EQ(0, cfg().type_);
  // A period that was never loaded is marked by Boost's not-a-date value, so it cannot be confused
  // with a real day.
  EXPECT_TRUE(cfg().begin_date_.is_not_a_date());
  EXPECT_TRUE(cfg().items_.empty());
}

TEST_F(LimitFreeCfgReaderTest, ReadsPeriodAndWindows) {
  testsupport::LogCapture log;
  reader_.LoadCfg(cfgtest::Fixture("limit_free.xml").get());
  EXPECT_TRUE(cfg().enable_);
  EXPECT_EQ(LimitFreeCfg::emType_AgencyEnable, cfg().type_);
  EXPECT_TRUE(cfg().forbid_player_cfo_);
  EXPECT_EQ(date(2026, 12, 1), cfg().begin_date_);
  EXPECT_EQ(date(2026, 12, 31), cfg().end_date_);
  EXPECT_EQ("free tables in December", cfg().desc_);
  ASSERT_EQ(2u, cfg().items_.size());
  EXPECT_EQ(0, cfg().items_[0].week_day_);
  // 9:30 is 9 * 3600 + 30 * 60 = 34200, and the window's end at 11:00 is 39600.
  EXPECT_EQ(34200, cfg().items_[0].begin_daysec_);
  EXPECT_EQ(39600, cfg().items_[0].end_daysec_);
  EXPECT_EQ(6, cfg().items_[1].week_day_);
  EXPECT_EQ(72000, cfg().items_[1].begin_daysec_);
  EXPECT_EQ(86340, cfg().items_[1].end_daysec_);
  EXPECT_EQ(1, log.Count(google::GLOG_INFO,
                         "(INFO) LoadCfg|enable:1,type:2,forbid_player_cfo:1,begin:2026-Dec-01,"
                         "end:2026-Dec-31"))
      << log.Dump();
  EXPECT_EQ(
      1, log.Count(google::GLOG_INFO, "(INFO) LoadCfg|week_day:0,begin_time:9:30,end_time:11:00"));
}

TEST_F(LimitFreeCfgReaderTest, ClockTimesAsHoursAndMinutes) {
  // A part that is no number counts as 0, so "12:x" is 12 * 3600 = 43200, and missing minutes
  // count as 0 too. Seconds are dropped: "7:15:40" is 25200 + 900 = 26100. The range is not
  // checked, so "24:00" gives 86400, one past the last second of a day.
  const struct {
    const char* clock;
    int seconds;
  } cases[] = {{"9:30", 34200},
               {"9", 32400},
               {"0:05", 300},
               {"23:59", 86340},
               {"", 0},
               {"x:30", 0},
               {"12:x", 43200},
               {"24:00", 86400},
               {"7:15:40", 26100},
               {"99999:99999", 99999 * 3600 + 99999 * 60}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.seconds, LimitFreeCfgReader::DaySeconds(c.clock)) << c.clock;
  }
}

TEST_F(LimitFreeCfgReaderTest, PeriodWithoutEndDateEndsOnItsFirstDay) {
  ASSERT_EQ("", Load(R"(type="1" begin_date="2026-03-05")"));
  EXPECT_EQ(date(2026, 3, 5), cfg().end_date_);
  // With no enable attribute the switch keeps the value it had, here the false it starts with.
  EXPECT_FALSE(cfg().enable_);
}

TEST_F(LimitFreeCfgReaderTest, AbsentAttributesKeepTheirValues) {
  ASSERT_EQ("", Load(R"(enable="1" type="1" begin_date="2026-03-05" desc="a")"));
  // Loads over the first section without clearing it: enable and desc are absent here and keep
  // their values, while type goes from 1 to 2.
  ASSERT_EQ("", Load(R"(type="2" begin_date="2026-04-01")"));
  EXPECT_TRUE(cfg().enable_);
  EXPECT_EQ("a", cfg().desc_);
  EXPECT_EQ(2, cfg().type_);
}

TEST_F(LimitFreeCfgReaderTest, InvalidSectionThrowsAndChangesNothing) {
  // Gives the reader a known state of type 2 and two windows. The bad sections below all say type
  // 1, so a load that stored its attributes before failing on a later one, or on a window, would
  // be noticed.
  reader_.LoadCfg(cfgtest::Fixture("limit_free.xml").get());
  const struct {
    const char* name;
    const char* attributes;
    const char* windows;
    const char* error;
  } cases[] = {
      {"no begin date", R"(type="1")", "", "begin_date"},
      {"bad begin date", R"(type="1" begin_date="2026-13-01")", "", "begin_date"},
      {"bad end date", R"(type="1" begin_date="2026-01-01" end_date="soon")", "", "end_date"},
      {"window without end", R"(type="1" begin_date="2026-01-01")",
       R"(<w weekday="1" begin_time="1:00"/>)", "end_time"},
      {"window without weekday", R"(type="1" begin_date="2026-01-01")",
       R"(<w begin_time="1:00" end_time="2:00"/>)", "weekday"},
  };
  for (const auto& c : cases) {
    // If a bad section were accepted, Load would return "", in which no error name can be found,
    // so that fails the check as well.
    std::string error = Load(c.attributes, c.windows);
    EXPECT_NE(std::string::npos, error.find(c.error)) << c.name << ": " << error;
    EXPECT_EQ(date(2026, 12, 1), cfg().begin_date_) << c.name;
    EXPECT_EQ(2u, cfg().items_.size()) << c.name;
    EXPECT_EQ(2, cfg().type_) << c.name;
  }
  try {
    reader_.LoadCfg(cfgtest::Inline(dir_, "<other/>").get());
    // Reached only when LoadCfg returns normally. Without it the test would pass although nothing
    // was thrown.
    ADD_FAILURE() << "no exception without a limit section";
  } catch (const std::invalid_argument& e) {
    EXPECT_STREQ("ASSERT(node == nullptr)", e.what());
  }
}

TEST_F(LimitFreeCfgReaderTest, UnknownTypeStopsTheProcess) {
  auto cfg = cfgtest::Inline(dir_, R"(<limit type="3" begin_date="2026-01-01"/>)");
  // A type other than the two known ones ends the process instead of throwing, so Load could not
  // report it. The death test runs the call in a child process, and the bars are escaped because
  // the message is matched as a regular expression.
  EXPECT_DEATH(reader_.LoadCfg(cfg.get()),
               "Check failed: limit_free_cfg_.type_ == LimitFreeCfg::emType_AllEnable \\|\\| "
               "limit_free_cfg_.type_ == LimitFreeCfg::emType_AgencyEnable ");
}

}  // namespace
