// Playing-time awards: the day's playing time, every threshold a game crosses, the statistics
// record of each, and the notice to the player.

#include "plugin/OnPlayingTimeTracer.h"

#include <gtest/gtest.h>

#include <memory>

#include "db/DataLayerImpl.h"
#include "db/fakes.h"
#include "listener_fixture.h"
#include "plugin_fakes.h"
#include "protocol/PlayerData.pb.h"
#include "support/local_time.h"
#include "support/log_capture.h"

namespace {

using plugintest::TablePlayer;

// Drives an OnPlayingTimeTracer with hand-built GAME_OVER and ENTER_ROOM contexts and checks the
// outcome from three sides: the statistics packets caught by link_, the notices kept by the room,
// and the play time in the player's data. The DataLayer singleton gets a FakeRedis in the
// constructor and is destroyed in the destructor, so stored counts do not carry over to the next
// test. Time comes from the fixture's clock, which the tests move by hand before they send an
// event.
class PlayingTimeTest : public plugintest::ListenerFixture {
 protected:
  // The tracer keeps using link_ and clock_, so link_ has to stay declared above tracer_: members
  // are built in declaration order.
  PlayingTimeTest() : link_(io_), tracer_(&link_, clock_) {
    auto redis = std::make_unique<dbtest::FakeRedis>();
    // The raw pointer must be taken before the move below, which leaves `redis` empty. The data
    // layer then owns the object, so redis_ must not be deleted here.
    redis_ = redis.get();
    static_cast<DataLayerImpl*>(DataLayer::getInstance())->SetRedis(std::move(redis));
  }
  ~PlayingTimeTest() override { DataLayer::Destroy(); }

  // A game of `seconds` in `room` ends now.
  void GameOf(plugintest::NoticeRoom* room, long seconds) {
    // The start is stamped before the clock moves, so the game lasts exactly `seconds` when
    // GAME_OVER arrives.
    room->set_game_start_time(clock_.WallNow());
    AdvanceSeconds(seconds);
    RoomListener::Context ctx(room, nullptr, 0, 0, "");
    tracer_.OnEvent(RoomListener::GAME_OVER, &ctx);
  }
  // The last notice 1036 of `mid`: the day's time and the award count.
  std::pair<int32_t, int32_t> LastNotice(plugintest::NoticeRoom* room, uid_type mid) {
    auto notices = room->To(mid, OnPlayingTimeTracer::kCmdAwardInfo);
    // {-1, -1} tells "no notice at all" apart from a real notice of {0, 0}.
    if (notices.empty()) return {-1, -1};
    vantor2::Stream& last = notices.back();
    // Reads advance through the packet, so the time has to be read before the count.
    const int32_t play_time = last.Read<int32_t>();
    return {play_time, last.Read<int32_t>()};
  }
  // The statistics types of the records sent so far.
  std::vector<int32_t> LogTypes() {
    std::vector<int32_t> types;
    // Starts at packet 0 on each call, so the result covers the whole test and not just the last
    // game. The reads must follow the record's field order.
    for (size_t i = 0; i < link_.size(); ++i) {
      vantor2::Stream record = link_.Packet(i);
      EXPECT_EQ(4, record.Read<int32_t>());
      EXPECT_EQ(0, record.Read<int32_t>());
      EXPECT_EQ(OnPlayingTimeTracer::kUpdateStatistics, record.Read<int16_t>());
      EXPECT_EQ("day202612", record.Read<std::string>());
      EXPECT_EQ(20261213, record.Read<int32_t>());
      EXPECT_EQ(2, record.Read<int16_t>());
      // A test that expects records has to set the player's platform_id to 3 before the game ends,
      // or this check fails.
      EXPECT_EQ(3, record.Read<int16_t>()) << "the player's site";
      types.push_back(record.Read<int32_t>());
      EXPECT_EQ(1, record.Read<int32_t>());
      EXPECT_EQ(0, record.Read<int8_t>());
    }
    return types;
  }

  plugintest::RecordingLink link_;
  OnPlayingTimeTracer tracer_;
  dbtest::FakeRedis* redis_;
};

TEST_F(PlayingTimeTest, AGameGrantsEveryThresholdItCrosses) {
  auto* room = Room("G1");
  TablePlayer* player = Join(room, 7);
  player->getRoleInfo().platform_id = 3;
  player->GetPlayerData().set_play_time(200);
  // Going from 200 s to 4000 s passes four thresholds in one event, so four records go out but
  // just one running count: 1 + 1 + 2 + 2 = 6.
  GameOf(room, 3800);  // 200 s -> 4000 s
  EXPECT_EQ((std::vector<int32_t>{9, 10, 11, 12}), LogTypes());
  EXPECT_EQ(std::make_pair(4000, 1 + 1 + 2 + 2), LastNotice(room, 7));
  EXPECT_EQ(4000u, player->GetPlayerData().play_time());
}

TEST_F(PlayingTimeTest, AThresholdIsGrantedWhenReachedAndNeverTwice) {
  auto* room = Room("G1");
  TablePlayer* player = Join(room, 7);
  player->getRoleInfo().platform_id = 3;
  // Exactly 300 s already grants the first award, so the threshold itself is included.
  GameOf(room, 300);
  EXPECT_EQ((std::vector<int32_t>{9}), LogTypes());
  EXPECT_EQ(std::make_pair(300, 1), LastNotice(room, 7));
  GameOf(room, 100);  // 300 s -> 400 s: nothing crossed, the count is shown again
  EXPECT_EQ(1u, link_.size());
  EXPECT_EQ(std::make_pair(400, 1), LastNotice(room, 7));
}

TEST_F(PlayingTimeTest, OnlyTheGamesTimeSinceMidnightCountsAndAnUnknownStartNothing) {
  auto* room = Room("G1");
  TablePlayer* player = Join(room, 7);
  RoomListener::Context ctx(room, nullptr, 0, 0, "");
  room->set_game_start_time(0);
  // The notice still goes out, with zeros, although nothing was counted.
  tracer_.OnEvent(RoomListener::GAME_OVER, &ctx);
  EXPECT_EQ(0u, player->GetPlayerData().play_time()) << "a start time of 0 counts nothing";
  EXPECT_EQ(std::make_pair(0, 0), LastNotice(room, 7));

  // The clock starts at 10:00; a game from 23:50 to 00:10 counts its ten minutes after midnight.
  AdvanceSeconds(testsupport::LocalTime(2026, 12, 13, 23, 50, 0) - clock_.WallNow());
  // 1200 s from 23:50 end at 00:10, and the 600 s before midnight are dropped.
  GameOf(room, 1200);
  EXPECT_EQ(600u, player->GetPlayerData().play_time());
}

TEST_F(PlayingTimeTest, RobotsGetNothingAndEnteringShowsTheCount) {
  auto* room = Room("G1");
  TablePlayer* robot = Join(room, 8, true);
  Join(room, 7);
  int32_t count = 0;
  // Seeds the stored count with 5 for player 7, so the notice on entering must show a count that
  // no game of this test produced.
  ASSERT_TRUE(DataLayer::getInstance()->IncrAwardCount(7, 5, count));
  // players_[1] is player 7, who joined second; index 0 is the robot.
  RoomListener::Context enter(room, players_[1].get(), 0, 0, "");
  tracer_.OnEvent(RoomListener::ENTER_ROOM, &enter);
  EXPECT_EQ(std::make_pair(0, 5), LastNotice(room, 7));
  RoomListener::Context robot_enters(room, robot, 0, 0, "");
  tracer_.OnEvent(RoomListener::ENTER_ROOM, &robot_enters);
  GameOf(room, 1000);
  EXPECT_EQ(0u, robot->GetPlayerData().play_time());
  EXPECT_TRUE(room->To(8, OnPlayingTimeTracer::kCmdAwardInfo).empty());
}

TEST_F(PlayingTimeTest, WithoutALinkTheAwardStillCounts) {
  OnPlayingTimeTracer unlinked(nullptr, clock_);
  auto* room = Room("G1");
  Join(room, 7);
  room->set_game_start_time(clock_.WallNow());
  AdvanceSeconds(300);
  testsupport::LogCapture log;
  RoomListener::Context ctx(room, nullptr, 0, 0, "");
  // The missing link costs the statistics record and logs an error. The notice travels through the
  // room, so it still shows 300 s and one award.
  unlinked.OnEvent(RoomListener::GAME_OVER, &ctx);
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) WriteOnLineLog|no link, mid:=7"));
  EXPECT_EQ(std::make_pair(300, 1), LastNotice(room, 7));
}

}  // namespace
