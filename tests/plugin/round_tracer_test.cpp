// The round tracer: hands won and played per day and room kind, and the campaign notice.

#include "plugin/RoundTracer.h"

#include <gtest/gtest.h>

#include "listener_fixture.h"
#include "src/HuPaiContext.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "vantor2/configure.h"

namespace {

// The settings with a campaign on 2026-12-01 to 2026-12-31, lower limit 1 and high limit 2.
const char kSettings[] =
    "<round enable=\"1\" lower_trigger=\"1\" high_trigger=\"2\" begin_time=\"2026-12-01 00:00:00\""
    " end_time=\"2026-12-31 23:59:59\"/>"
    "<honor enable=\"0\" trigger_lower_limit=\"3\" begin_time=\"2026-12-01 00:00:00\""
    " end_time=\"2026-12-31 23:59:59\"/><url url=\"http://example.invalid/\"/>";

// Feeds a RoundTracer won hands and other room events, and reads the results back from its win and
// playing records and from the notices kept by the rooms. A test first calls Init with settings,
// then seats players and calls Hand. The campaign dates are compared with the fixture's clock, so
// the settings have to be chosen to fit its date in December 2026.
class RoundTracerTest : public plugintest::ListenerFixture {
 protected:
  // Writes the settings under a <config> root and loads them from the file. A failed load is
  // reported here, while the tracer's own result is returned so that a test can expect -1. It may
  // be called again on the same tracer.
  int Init(const std::string& settings) {
    Configure cfg;
    EXPECT_EQ(0, cfg.Load(dir_.Write("cfg.xml", "<config>" + settings + "</config>")));
    return tracer_.Init(cfg);
  }
  void Hand(RoomInterface* room, PlayerInterface* winner) {
    HuPaiContext hand(room, winner, 0, 0, 0, 0, false);
    tracer_.OnEvent(RoomListener::HU_PAI, &hand);
  }
  // The entries of every campaign notice `mid` got.
  std::vector<RoundTracer::Record> Notices(plugintest::NoticeRoom* room, uid_type mid) {
    std::vector<RoundTracer::Record> out;
    // The stream is taken by value because reading moves its position.
    for (vantor2::Stream notice : room->To(mid, RoundTracer::kCmdTrigger)) {
      RoundTracer::Record record;
      // The packet starts with the number of entries, read once here, followed by a name and a
      // count for each.
      for (int32_t n = notice.Read<int32_t>(); n > 0; --n) {
        std::string kind = notice.Read<std::string>();
        record[kind] = notice.Read<int32_t>();
      }
      out.push_back(record);
    }
    return out;
  }

  testsupport::TempDir dir_;
  RoundTracer tracer_{clock_};
};

TEST_F(RoundTracerTest, AMissingSwitchFailsInit) {
  testsupport::LogCapture log;
  EXPECT_EQ(-1, Init("<round lower_trigger=\"1\"/>"));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "RoundTracer::Init, read enable FALIED."));
  // A failed Init does not spoil the tracer: the same object accepts complete settings afterwards.
  EXPECT_EQ(0, Init(kSettings));
  EXPECT_EQ(1,
            log.Count(google::GLOG_INFO,
                      "round, lower_trigger:=1, high_trigger:=2, begin_time:=2026-12-01T00:00:00"));
}

TEST_F(RoundTracerTest, TheWinnerCountsAWinAndTheOthersAHandPlayed) {
  ASSERT_EQ(0, Init(kSettings));
  auto* room = Room("G0");
  auto* winner = Join(room, 7);
  Join(room, 8);
  Hand(room, winner);
  EXPECT_EQ((RoundTracer::Records{{7, {{"G0", 1}}}}), tracer_.win_records());
  // The winner does not appear here: his hand is a win, not a hand played.
  EXPECT_EQ((RoundTracer::Records{{8, {{"G0", 1}}}}), tracer_.playing_records());
  // G0 count 1 is within the lower limit, and the gold total 0 within the high one: two notices.
  EXPECT_EQ(2u, Notices(room, 7).size());
  EXPECT_TRUE(Notices(room, 8).empty());
}

TEST_F(RoundTracerTest, TheGoldRoomsAddUpAgainstTheHighLimit) {
  ASSERT_EQ(0, Init(kSettings));
  auto* g1 = Room("G1", 111111);
  auto* g2 = Room("G2", 222222);
  auto* e1 = Room("E1", 333333);
  auto* winner = Join(g1, 7);
  Hand(g1, winner);  // gold total 1
  // The counts belong to the player and not to the room, so the win in G1 still adds to the total
  // after the move.
  Move(winner, g2);
  Hand(g2, winner);  // gold total 2
  Hand(g2, winner);  // gold total 3: above the high limit
  EXPECT_EQ(1u, Notices(g1, 7).size());
  auto notices = Notices(g2, 7);
  // The high limit of 2 is included: the total of 2 brings a notice and the total of 3 does not,
  // so two hands in this room leave one notice.
  ASSERT_EQ(1u, notices.size());
  EXPECT_EQ((RoundTracer::Record{{"G1", 1}, {"G2", 1}}), notices[0]);
  Move(winner, e1);
  Hand(e1, winner);  // E rooms are not gold rooms
  EXPECT_TRUE(Notices(e1, 7).empty());
}

TEST_F(RoundTracerTest, CountsRestartOnAnyEventOfANewDay) {
  ASSERT_EQ(0, Init(kSettings));
  auto* room = Room("G0");
  auto* winner = Join(room, 7);
  Hand(room, winner);
  // 86400 s is one full day, which puts the clock on the next date.
  AdvanceSeconds(86400);
  RoomListener::Context other(room, nullptr, 0, 0, "");
  // A game start with no winner is enough to clear the counts, so the day is checked before the
  // kind of event matters.
  tracer_.OnEvent(RoomListener::GAME_START, &other);
  EXPECT_TRUE(tracer_.win_records().empty());
}

TEST_F(RoundTracerTest, NoNoticeOutsideTheCampaignOrForRobots) {
  // The campaign runs in January 2027 while the clock stands in December 2026, so even a count
  // within the limits brings no notice.
  ASSERT_EQ(0, Init("<round enable=\"1\" lower_trigger=\"1\" high_trigger=\"2\""
                    " begin_time=\"2027-01-01 00:00:00\" end_time=\"2027-01-31 23:59:59\"/>"
                    "<honor enable=\"0\" trigger_lower_limit=\"3\" begin_time=\"2026-12-01 00:00:00\""
                    " end_time=\"2026-12-31 23:59:59\"/><url url=\"x\"/>"));
  auto* room = Room("G0");
  Hand(room, Join(room, 7));
  Hand(room, Join(room, 8, true));
  EXPECT_EQ(0u, room->notice_count());
  EXPECT_EQ(1u, tracer_.win_records().count(7)) << "counted all the same";
}

}  // namespace
