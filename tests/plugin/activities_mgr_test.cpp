// The limit-free activity: the period's status by date, weekday and time of day, who plays
// free, and the answers and broadcasts that carry the status to the clients.

#include "plugin/ActivitiesMgr.h"

#include <gtest/gtest.h>

#include <boost/asio/io_service.hpp>
#include <filesystem>
#include <vector>

#include "Common/GwConnector.h"
#include "Common/game_client.pb.h"
#include "harness/manual_room_clock.h"
#include "support/local_time.h"
#include "src/ConfigMgr.h"
#include "src/ServerGlobals.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "tools/delivery.h"
#include "vantor2/configure.h"
#include "vantor2/timer_wrapper.h"

namespace {

using boost::gregorian::date;
using testsupport::LocalTime;

// A December period: every day 9:30 to 11:00, Saturdays 20:00 to 23:59.
LimitFreeCfg December() {
  LimitFreeCfg cfg;
  cfg.enable_ = true;
  cfg.type_ = LimitFreeCfg::emType_AllEnable;
  cfg.begin_date_ = date(2026, 12, 1);
  cfg.end_date_ = date(2026, 12, 31);
  // Each window is weekday, first second and last second of the day, with weekday 0 for every day.
  // 9:30 is 34200 and 11:00 is 39600.
  cfg.items_ = {{0, 9 * 3600 + 30 * 60, 11 * 3600}, {6, 20 * 3600, 23 * 3600 + 59 * 60}};
  return cfg;
}

TEST(LimitFreePeriodTest, StatusByDateWeekdayAndTimeOfDay) {
  LimitFreeCfg off = December();
  off.enable_ = false;
  LimitFreeCfg night = December();  // a window that would wrap past midnight
  // The window begins at 79200 and ends at 7200. No second of a day is both after the one and
  // before the other, so it never opens.
  night.items_ = {{0, 22 * 3600, 2 * 3600}};
  LimitFreeCfg sunday = December();
  // Saturday is open all day here, so a Sunday taken for a 6 would wrongly be on at 11:00, outside
  // the Sunday window of 12:00 to 13:00.
  sunday.items_ = {{6, 0, 86399}, {7, 12 * 3600, 13 * 3600}};
  LimitFreeCfg empty = December();
  empty.items_.clear();
  // Both ends count, for the days as for the seconds: 9:30:00 and 11:00:00 are on, 9:29:59 and
  // 11:00:01 are off. 14 December 2026 is a Monday, so only the daily window applies to it.
  const struct {
    const char* name;
    LimitFreeCfg cfg;
    time_t now;
    bool on;
  } cases[] = {
      {"switched off", off, LocalTime(2026, 12, 14, 10, 0, 0), false},
      {"in a daily window", December(), LocalTime(2026, 12, 14, 10, 0, 0), true},
      {"at the window's first second", December(), LocalTime(2026, 12, 14, 9, 30, 0), true},
      {"a second before it", December(), LocalTime(2026, 12, 14, 9, 29, 59), false},
      {"at the window's last second", December(), LocalTime(2026, 12, 14, 11, 0, 0), true},
      {"a second after it", December(), LocalTime(2026, 12, 14, 11, 0, 1), false},
      {"on the first day", December(), LocalTime(2026, 12, 1, 10, 0, 0), true},
      {"the day before the period", December(), LocalTime(2026, 11, 30, 10, 0, 0), false},
      {"on the last day at the window's end", December(), LocalTime(2026, 12, 31, 11, 0, 0), true},
      {"the day after the period", December(), LocalTime(2027, 1, 1, 10, 0, 0), false},
      {"a Saturday window on Saturday", December(), LocalTime(2026, 12, 19, 21, 0, 0), true},
      {"a Saturday window on Friday", December(), LocalTime(2026, 12, 18, 21, 0, 0), false},
      {"Sunday is 7", sunday, LocalTime(2026, 12, 20, 12, 30, 0), true},
      {"Sunday is not 0 or 6", sunday, LocalTime(2026, 12, 20, 11, 0, 0), false},
      {"no wrap before midnight", night, LocalTime(2026, 12, 14, 23, 0, 0), false},
      {"no wrap after midnight", night, LocalTime(2026, 12, 15, 1, 0, 0), false},
      {"no window", empty, LocalTime(2026, 12, 14, 10, 0, 0), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.on, ActivitiesMgr::IsInPeriod(c.cfg, c.now)) << c.name;
  }
}

// Drives a manager by hand. The clock starts on a Monday at 9:00 and moves only when a test moves
// it, and due timers run only in FireDue. What the manager sends goes through GwConnector to the
// sink, which decodes it into sent_, and Sent picks the replies out of that. The configuration
// readers, the connector and g_game_id are shared by the whole process, so the constructor sets
// them up and the destructor puts them back, or one test would leak into the next.
class ActivitiesMgrTest : public ::testing::Test {
 protected:
  ActivitiesMgrTest()
      : clock_(LocalTime(2026, 12, 14, 9, 0, 0)),
        timers_(new vantor2::timer_wapper::TimerQueue(io_, [this] { return clock_.SteadyNow(); })) {
    // Drops what an earlier test loaded, so a test that loads nothing really starts without a
    // configuration.
    LimitFreeCfgReader::Destroy();
    ConfigMgr::Destroy();
    g_game_id = 23;
    GwConnector::getInstance()->SetSink([this](const vantor2::Stream& packet) {
      const vantor2::NativeStream& native = packet.GetNativeStream();
      standin::Delivery got;
      EXPECT_TRUE(standin::ReadDelivery(std::string(native.buffer_, native.GetSize()), &got));
      sent_.push_back(got);
      return true;
    });
  }
  ~ActivitiesMgrTest() override {
    // The sink captures this fixture, so it has to go before the fixture does. The poll below then
    // runs what is already queued on io_ while io_ still exists.
    GwConnector::getInstance()->SetSink(nullptr);
    timers_->Destroy();
    io_.poll();
    LimitFreeCfgReader::Destroy();
    ConfigMgr::Destroy();
    g_game_id = 0;
  }

  // Loads the limit-free section `xml` into the process-wide reader.
  void LoadLimit(const std::string& xml) {
    Configure cfg;
    // A failed ASSERT leaves only this helper, and the calling test goes on with whatever
    // configuration was there before.
    ASSERT_EQ(0, cfg.Load(dir_.Write("limit.xml", "<config>" + xml + "</config>")));
    LimitFreeCfgReader::getInstance()->LoadCfg(&cfg);
  }
  // A December period of type `type`, every day 9:30 to 11:00.
  void LoadDecember(int type) {
    LoadLimit("<limit enable=\"1\" type=\"" + std::to_string(type) +
              "\" begin_date=\"2026-12-01\" end_date=\"2026-12-31\" desc=\"free tables\">"
              "<window weekday=\"0\" begin_time=\"9:30\" end_time=\"11:00\"/></limit>");
  }
  // Moves the clock on to `when`.
  void At(time_t when) {
    // The clock can only move forward, so a test has to visit its times in order. Unlike After,
    // this runs no timers.
    ASSERT_GE(when, clock_.WallNow());
    clock_.AdvanceSeconds(when - clock_.WallNow());
  }
  // Moves the clock on and runs the checks that fell due.
  void After(long seconds) {
    // The clock moves first, so that FireDue finds the timers due and the checks see the new time.
    clock_.AdvanceSeconds(seconds);
    timers_->FireDue();
  }
  // The replies (94) sent so far: to one player, or (mid 0) broadcast to every player.
  std::vector<proto::CProtoRspLimitFree> Sent(int mid) const {
    std::vector<proto::CProtoRspLimitFree> out;
    for (const standin::Delivery& d : sent_) {
      if (d.cmd != proto::RspLimitFree) continue;
      const bool broadcast = d.head.dst().is_broad();
      // With mid 0 everything but broadcasts is skipped. With a player's id, broadcasts are
      // skipped too, along with messages to other players, so an answer and a broadcast are not
      // mistaken for each other.
      if (mid == 0 ? !broadcast : (broadcast || !d.IsForPlayer(mid))) continue;
      proto::CProtoRspLimitFree rsp;
      EXPECT_TRUE(d.As(&rsp));
      out.push_back(rsp);
    }
    return out;
  }

  boost::asio::io_service io_;
  roomtest::ManualRoomClock clock_;
  // Its time source reads clock_, which is declared above it and therefore constructed first.
  vantor2::timer_wapper::TimerQueue* timers_;
  testsupport::TempDir dir_;
  std::vector<standin::Delivery> sent_;
};

TEST_F(ActivitiesMgrTest, WhoPlaysFreeDependsOnTheTypeOnlyDuringThePeriod) {
  const struct {
    int type;
    int user_type;
    bool free;
  } cases[] = {
      {1, 0, true}, {1, -1, true}, {2, 0, false}, {2, -1, false}, {2, 1, true}, {2, 5, true},
  };
  for (const auto& c : cases) {
    LoadDecember(c.type);
    // A clock of its own for each case, because it is moved on below and could not be set back to
    // 10:00 for the next one.
    roomtest::ManualRoomClock clock(LocalTime(2026, 12, 14, 10, 0, 0));
    ActivitiesMgr mgr(*timers_, clock);
    EXPECT_EQ(c.free, mgr.IsPlayerLimitFree(c.user_type)) << c.type << "/" << c.user_type;
    // Two hours on it is 12:00, past the window's end at 11:00.
    clock.AdvanceSeconds(7200);
    EXPECT_FALSE(mgr.IsPlayerLimitFree(c.user_type)) << "outside the period";
  }
}

TEST_F(ActivitiesMgrTest, TheReplyStatesThePeriodWhateverTheType) {
  LoadDecember(LimitFreeCfg::emType_AgencyEnable);
  At(LocalTime(2026, 12, 14, 10, 0, 0));
  ActivitiesMgr mgr(*timers_, clock_);
  mgr.OnReqLimitFree(1001);
  auto replies = Sent(1001);
  ASSERT_EQ(1u, replies.size());
  // On, although this type would not free every player: the reply tells of the period and not of
  // the asker's own right.
  EXPECT_TRUE(replies[0].enable());
  EXPECT_EQ(23, replies[0].game_id());
  EXPECT_EQ("free tables", replies[0].desc());
  // The status was worked out for the reply only. If a query stored it, the next check would see
  // no change and the broadcast would be lost.
  EXPECT_FALSE(mgr.limited_free()) << "a query stores nothing";
}

TEST_F(ActivitiesMgrTest, WithoutConfigurationThePeriodIsOffAndTheReplyEmpty) {
  ActivitiesMgr mgr(*timers_, clock_);
  ASSERT_EQ(0, mgr.Init());
  mgr.OnReqLimitFree(7);
  auto replies = Sent(7);
  ASSERT_EQ(1u, replies.size());
  EXPECT_FALSE(replies[0].enable());
  EXPECT_EQ("", replies[0].desc());
  EXPECT_FALSE(mgr.IsPlayerLimitFree(1));
}

TEST_F(ActivitiesMgrTest, TheCheckRunsEveryMinuteAndBroadcastsEachChangeOnce) {
  LoadDecember(LimitFreeCfg::emType_AllEnable);
  At(LocalTime(2026, 12, 14, 9, 28, 0));
  ActivitiesMgr mgr(*timers_, clock_);
  ASSERT_EQ(0, mgr.Init());
  testsupport::LogCapture log;
  After(59);
  // The timer is still waiting, since the manager has been running for 59 seconds only.
  EXPECT_EQ(1u, timers_->size()) << "the first check is not due before 60 s";
  After(1);  // 9:29:00, still off
  EXPECT_TRUE(Sent(0).empty());
  After(60);  // 9:30:00, on
  auto broadcasts = Sent(0);
  ASSERT_EQ(1u, broadcasts.size());
  EXPECT_TRUE(broadcasts[0].enable());
  EXPECT_EQ(23, broadcasts[0].game_id());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) CheckLimitFreeStatus|status changed:0->1"))
      << log.Dump();
  After(60);
  EXPECT_EQ(1u, Sent(0).size()) << "no change, no broadcast";
  // The clock stands at 9:31:00, so this is one jump of 5370 seconds. It lands at 11:00:30 because
  // 11:00:00 itself still counts as on.
  After(LocalTime(2026, 12, 14, 11, 0, 30) - clock_.WallNow());
  broadcasts = Sent(0);
  ASSERT_EQ(2u, broadcasts.size());
  EXPECT_FALSE(broadcasts[1].enable());
  EXPECT_EQ(1u, timers_->size()) << "the check is armed again";
}

TEST_F(ActivitiesMgrTest, AChangeSeenFirstByAPlayerCheckIsStillBroadcast) {
  LoadDecember(LimitFreeCfg::emType_AllEnable);
  At(LocalTime(2026, 12, 14, 9, 29, 30));
  ActivitiesMgr mgr(*timers_, clock_);
  ASSERT_EQ(0, mgr.Init());
  // Moves the clock without firing timers, so the player check sees the change before the periodic
  // check does.
  clock_.AdvanceSeconds(30);  // 9:30:00
  EXPECT_TRUE(mgr.IsPlayerLimitFree(0));
  mgr.OnReqLimitFree(1001);
  // This completes the 60 seconds since Init. The check still finds the stored status off, so it
  // broadcasts once and only then stores the new one.
  After(30);
  auto broadcasts = Sent(0);
  ASSERT_EQ(1u, broadcasts.size());
  EXPECT_TRUE(broadcasts[0].enable());
  EXPECT_TRUE(mgr.limited_free());
}

TEST_F(ActivitiesMgrTest, AReloadBroadcastsEvenWithoutAChange) {
  // The server's configuration files, loaded from a working directory of their own.
  const std::filesystem::path fixtures = std::filesystem::absolute("../core/cfgmgr");
  for (const char* name : {"cfg.xml", "global.xml"}) {
    std::filesystem::copy_file(fixtures / name, dir_.File(name));
  }
  testsupport::ScopedWorkingDir cwd(dir_.path());
  ASSERT_EQ(0, ConfigMgr::getInstance()->Load(false));
  ActivitiesMgr mgr(*timers_, clock_);
  ASSERT_EQ(0, mgr.Init());

  testsupport::LogCapture log;
  // The clock is not moved and no timer is fired, so the broadcast can only come from the reload
  // itself. The logged 0->0 confirms that it was sent without a change.
  ASSERT_EQ(0, ConfigMgr::getInstance()->Load(true));
  auto broadcasts = Sent(0);
  ASSERT_EQ(1u, broadcasts.size());
  EXPECT_FALSE(broadcasts[0].enable());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) CheckLimitFreeStatus|status changed:0->0"));
}

TEST_F(ActivitiesMgrTest, NothingRunsForAManagerThatIsGone) {
  LoadDecember(LimitFreeCfg::emType_AllEnable);
  At(LocalTime(2026, 12, 14, 9, 29, 30));
  {
    // The manager ends with this block while its check is still in the queue, due 60 seconds after
    // Init.
    ActivitiesMgr mgr(*timers_, clock_);
    ASSERT_EQ(0, mgr.Init());
  }
  // It is now 9:30:30, inside the window, so a living manager would have broadcast the change.
  // That is what gives the silence below its meaning.
  After(60);
  EXPECT_TRUE(Sent(0).empty());
  EXPECT_EQ(0u, timers_->size()) << "the orphaned check is not armed again";
}

}  // namespace
