// Gold and ingot movements as logger-session records.

#include "plugin/EventLogger.h"

#include <gtest/gtest.h>

#include "harness/manual_room_clock.h"
#include "support/local_time.h"
#include "plugin_fakes.h"
#include "support/log_capture.h"

namespace {

// Checks the records that gold and ingot movements send over a recording link. Init gives the
// logger singleton its link and clock; each write then sends one packet, whose fields are read
// back in wire order. The destructor drops the singleton before the link and clock go, which also
// leaves the next test a logger without a link.
class EventLoggerTest : public ::testing::Test {
 protected:
  EventLoggerTest() : clock_(testsupport::LocalTime(2026, 12, 14, 10, 0, 0)), link_(io_) {}
  ~EventLoggerTest() override { EventLogger::Destroy(); }

  boost::asio::io_service io_;
  roomtest::ManualRoomClock clock_;
  plugintest::RecordingLink link_;
};

TEST_F(EventLoggerTest, AGoldMovementIsOneRecordStampedWithTheClock) {
  ASSERT_EQ(0, EventLogger::getInstance()->Init(&link_, clock_));
  EventLogger::getInstance()->WriteGoldLog(1001, -250, 750, 51);
  ASSERT_EQ(1u, link_.size());
  vantor2::Stream record = link_.Packet(0);
  EXPECT_EQ(EventLogger::kCmdLoggerSession, record.GetCmd());
  // Each read moves on by the width of its type, so a wrong type or order here would spoil every
  // later field too.
  EXPECT_EQ(4, record.Read<int32_t>());
  EXPECT_EQ(0, record.Read<int32_t>());
  EXPECT_EQ(9011, record.Read<int16_t>());
  EXPECT_EQ(1001u, record.Read<uint32_t>());
  EXPECT_EQ(-250, record.Read<int64_t>());
  EXPECT_EQ(750, record.Read<int64_t>());
  EXPECT_EQ(51, record.Read<int32_t>());
  EXPECT_EQ(static_cast<int32_t>(clock_.WallNow()), record.Read<int32_t>());
}

TEST_F(EventLoggerTest, AnIngotMovementNamesBothPlayersAndTheGoldThatWentWithIt) {
  ASSERT_EQ(0, EventLogger::getInstance()->Init(&link_, clock_));
  EventLogger::getInstance()->WriteIngotLog(1001, 3, 13, -300, 700, 8, 2002);
  ASSERT_EQ(1u, link_.size());
  vantor2::Stream record = link_.Packet(0);
  EXPECT_EQ(4, record.Read<int32_t>());
  EXPECT_EQ(0, record.Read<int32_t>());
  EXPECT_EQ(9014, record.Read<int16_t>());
  EXPECT_EQ(1001u, record.Read<uint32_t>());
  // The other player is the last argument of the call but comes second among the players' fields,
  // straight after the first player's number.
  EXPECT_EQ(2002u, record.Read<uint32_t>());
  EXPECT_EQ(3, record.Read<int64_t>());
  EXPECT_EQ(13, record.Read<int64_t>());
  EXPECT_EQ(-300, record.Read<int64_t>());
  EXPECT_EQ(700, record.Read<int64_t>());
  EXPECT_EQ(8, record.Read<int32_t>());
  EXPECT_EQ(static_cast<int32_t>(clock_.WallNow()), record.Read<int32_t>());
}

TEST_F(EventLoggerTest, WithoutALinkTheRecordIsLoggedAndDropped) {
  testsupport::LogCapture log;
  // Init is left out on purpose: the logger has no link yet, and both calls must return normally.
  // The two messages are the same because each names only the first player.
  EventLogger::getInstance()->WriteGoldLog(1001, -250, 750, 51);
  EventLogger::getInstance()->WriteIngotLog(1001, 3, 13, -300, 700, 8, 2002);
  EXPECT_EQ(2, log.Count(google::GLOG_ERROR, "(ERROR) Send|no link, dropped record of mid:=1001"));
  EXPECT_EQ(0u, link_.size());
}

}  // namespace
