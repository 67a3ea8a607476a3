// The bankruptcy subsidy: who is bankrupt, how many subsidies a day, and what a refused payment
// leaves behind.

#include "plugin/BankruptcyMonitor.h"

#include <gtest/gtest.h>

#include "listener_fixture.h"
#include "protocol/PlayerData.pb.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "vantor2/configure.h"

namespace {

using plugintest::TablePlayer;

// Raises room events through the listener adapter and checks which players the bankruptcy monitor
// pays. InitMonitor writes a small configuration file and loads it into the monitor singleton,
// GameOver sends the event that starts a scan, and Notices reads back what the room sent to a
// player. A test that expects payment must initialise the monitor first. The destructor drops the
// singleton, so each test starts with an uninitialised one.
class BankruptcyTest : public plugintest::ListenerFixture {
 protected:
  ~BankruptcyTest() override { BankruptcyMonitor::Destroy(); }

  // Loads a "learner" element with `attributes`; the monitor's Init result.
  int InitMonitor(const std::string& attributes) {
    Configure cfg;
    // EXPECT and not ASSERT, since a failed ASSERT returns without a value and can't be used in a
    // function that returns int.
    EXPECT_EQ(0, cfg.Load(dir_.Write("cfg.xml", "<config><learner " + attributes + "/></config>")));
    return BankruptcyMonitor::getInstance()->Init(cfg);
  }
  // A game over in `room`, as the room raises it.
  void GameOver(RoomInterface* room) {
    RoomListener::Context ctx(room, nullptr, 0, 0, "");
    adapter_.OnEvent(RoomListener::GAME_OVER, &ctx);
  }
  // The subsidies left and the gold after, of every subsidy notice `mid` got.
  std::vector<std::pair<int32_t, int64_t>> Notices(plugintest::NoticeRoom* room, uid_type mid) {
    std::vector<std::pair<int32_t, int64_t>> out;
    // Every read moves the stream on, so the order is fixed: subsidies left, the subsidy, then the
    // gold after. The check of 300 also steps over the middle field and ties this helper to
    // gift_gold="300".
    for (vantor2::Stream notice : room->To(mid, BankruptcyHandler::kCmdSubsidy)) {
      const int32_t left = notice.Read<int32_t>();
      EXPECT_EQ(300, notice.Read<int64_t>()) << "the subsidy";
      out.emplace_back(left, notice.Read<int64_t>());
    }
    return out;
  }

  testsupport::TempDir dir_;
  BankruptcyMonitorAdapation adapter_;
};

TEST_F(BankruptcyTest, EverySettingIsRequired) {
  testsupport::LogCapture log;
  EXPECT_EQ(-1, InitMonitor("gift_gold=\"300\" gift_gold_count=\"2\""));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "NOT FIND gold_lower_limit"));
  EXPECT_EQ(-1, InitMonitor("gold_lower_limit=\"100\" gift_gold_count=\"2\""));
  // The full stop ends the setting's name, which keeps this text apart from a message about
  // gift_gold_count.
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "NOT FIND gift_gold."));
  EXPECT_EQ(-1, InitMonitor("gold_lower_limit=\"100\" gift_gold=\"300\""));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "NOT FIND gift_gold_count."));
  EXPECT_EQ(0, InitMonitor("gold_lower_limit=\"100\" gift_gold=\"300\" gift_gold_count=\"2\""));
}

TEST_F(BankruptcyTest, APlayerAtOrBelowTheLimitByHisOwnGoldIsSubsidised) {
  ASSERT_EQ(0, InitMonitor("gold_lower_limit=\"100\" gift_gold=\"300\" gift_gold_count=\"2\""));
  auto* room = Room("G1");
  // The limit of 100 is inclusive: 100 is paid and becomes 400, 101 is not. The robot has no gold
  // at all and still gets nothing.
  const struct {
    uid_type mid;
    int64_t gold;
    bool robot;
    bool subsidised;
  } cases[] = {
      {1, 0, false, true},    {2, 100, false, true},  {3, 101, false, false},
      {4, 5000, false, false}, {5, 0, true, false},
  };
  for (const auto& c : cases) Join(room, c.mid, c.robot)->set_gold(c.gold);
  GameOver(room);  // the room answers 0 for everybody's gold at the table
  for (const auto& c : cases) {
    auto notices = Notices(room, c.mid);
    EXPECT_EQ(c.subsidised ? 1u : 0u, notices.size()) << c.mid;
    if (c.subsidised && !notices.empty()) {
      // One of the two daily subsidies is left after the first.
      EXPECT_EQ(std::make_pair(1, c.gold + 300), notices[0]);
    }
  }
}

TEST_F(BankruptcyTest, OnlyPaidSubsidiesCountTowardTheDailyNumber) {
  ASSERT_EQ(0, InitMonitor("gold_lower_limit=\"100\" gift_gold=\"300\" gift_gold_count=\"2\""));
  auto* room = Room("G1");
  TablePlayer* poor = Join(room, 7);
  poor->refuse_pay = true;
  GameOver(room);
  EXPECT_TRUE(Notices(room, 7).empty());
  // A refused payment uses up none of the daily number, so both subsidies are still open to the
  // games below.
  EXPECT_EQ(0u, poor->GetPlayerData().gold_gift_count());

  poor->refuse_pay = false;
  for (int game = 0; game < 3; ++game) {
    // A subsidy lifts him to 300, above the limit, so his gold is reset to keep him bankrupt. Only
    // the daily number can then stop the third game's payment.
    poor->set_gold(0);
    GameOver(room);
  }
  auto notices = Notices(room, 7);
  ASSERT_EQ(2u, notices.size()) << "two subsidies a day";
  EXPECT_EQ(1, notices[0].first);
  EXPECT_EQ(0, notices[1].first) << "the last of the day leaves none";
  EXPECT_EQ((std::vector<chips_type>{300, 300}), poor->paid);

  // The unpaid third game left him at 0, so he qualifies again as soon as the day's count
  // restarts.
  AdvanceSeconds(86400);  // a new day
  GameOver(room);
  EXPECT_EQ(3u, Notices(room, 7).size());
}

TEST_F(BankruptcyTest, NoSubsidyWithoutADailyNumberOrBeforeInitOrOnOtherEvents) {
  auto* room = Room("G1");
  TablePlayer* poor = Join(room, 7);
  testsupport::LogCapture log;
  GameOver(room);
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) Scan|not initialised, mid:=7"));

  ASSERT_EQ(0, InitMonitor("gold_lower_limit=\"100\" gift_gold=\"300\" gift_gold_count=\"0\""));
  GameOver(room);
  // Settings that would pay are loaded again, so that the kind of event is the only reason left
  // for paying nothing.
  ASSERT_EQ(0, InitMonitor("gold_lower_limit=\"100\" gift_gold=\"300\" gift_gold_count=\"2\""));
  RoomListener::Context ctx(room, nullptr, 0, 0, "");
  for (int event : {RoomListener::CREATE_ROOM, RoomListener::GAME_START, RoomListener::HU_PAI}) {
    adapter_.OnEvent(event, &ctx);
  }
  EXPECT_EQ(0u, room->notice_count());
  EXPECT_TRUE(poor->paid.empty());
}

}  // namespace
