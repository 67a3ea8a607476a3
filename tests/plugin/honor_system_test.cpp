// The honor system and the award pool on a winning hand: which categories each player of the
// room advances, what is stored and told, and the award's fan bands.

#include <gtest/gtest.h>
#include <json/value.h>

#include <algorithm>
#include <memory>

#include "db/DataLayerImpl.h"
#include "db/fakes.h"
#include "listener_fixture.h"
#include "src/AwardPoolMgr.h"
#include "src/HonorSystem.h"
#include "src/HuPaiContext.h"
#include "support/log_capture.h"

namespace {

// Plays winning hands through the honor system and the award pool as listeners of the same room
// event. The fixture loads one set of honors and puts a fake store behind the data layer. A
// HuPaiContext carries the fan, the chips won and the other facts of the hand; the honor system
// turns them into stored counts and completion notices. The award pool uses the fan to choose a
// factor and logs what it asks for. Both need the event and its matching context together.
Honor_type Definition(int pcate, const Json::Value& param, int target) {
  Honor_type honor;
  honor.pcate = pcate;
  honor.pframe = 1;
  honor.data.append(param);
  honor.data.append(target);
  return honor;
}

class WinningHandTest : public plugintest::ListenerFixture {
 protected:
  WinningHandTest() : honors_(clock_) {
    static_cast<DataLayerImpl*>(DataLayer::getInstance())
        ->SetRedis(std::make_unique<dbtest::FakeRedis>());
    honors_.SetHonorCfg({
        Definition(HonorSystem::kRound, "G1", 3),
        Definition(HonorSystem::kAllRound, 0, 2),
        Definition(HonorSystem::kWinRound, "G1", 1),
        Definition(HonorSystem::kKO, "G1", 1),
        Definition(HonorSystem::kDouble, "G1", 4),
        Definition(HonorSystem::kRiches, 1000, 1),
        Definition(HonorSystem::kAllKO, 0, 1),
        Definition(HonorSystem::kWinFan, 300, 1),
        Definition(HonorSystem::kAllWinRound, 0, 1),
        Definition(HonorSystem::kWonChips, 500, 1),
        Definition(HonorSystem::kWinRound, "E1", 1),  // another room kind
    });
  }
  // Drops the data layer with its fake store, so that every test starts from empty counts.
  ~WinningHandTest() override { DataLayer::Destroy(); }

  // The player's stored count per category.
  std::map<int, int> Counts(uid_type mid) {
    HonorRecords_type records;
    EXPECT_EQ(0, DataLayer::getInstance()->GetHonorRecords(mid, records));
    std::map<int, int> counts;
    // Adds up all records of a category. Progress on the E1 honor in a G1 room would therefore
    // show as a count that is too high.
    for (const HonorRecord_type& r : records) counts[r.pcate] += r.data[1].asInt();
    return counts;
  }
  // The categories of the completion notices `mid` got.
  std::vector<int> Completed(plugintest::NoticeRoom* room, uid_type mid) {
    std::vector<int> out;
    for (vantor2::Stream notice : room->To(mid, HonorSystem::kCmdHonorComplete)) {
      out.push_back(notice.Read<int32_t>());
      EXPECT_EQ(1, notice.Read<int32_t>());
    }
    // Sorted so that the order of sending doesn't matter. The list covers every notice since the
    // test began, not just those of the last hand.
    std::sort(out.begin(), out.end());
    return out;
  }

  HonorSystem honors_;
};

TEST_F(WinningHandTest, TheWinnerAdvancesHisCategoriesAndEveryoneTheRounds) {
  auto* room = Room("G1");
  plugintest::TablePlayer* winner = Join(room, 7);
  winner->set_gold(2000);
  Join(room, 8);
  // Fan 300 and 500 chips meet their limits exactly, and the gold of 2000 is above the 1000 asked
  // for. The 2 advances the doubles to 2 of 4, which is why category 7 has a count but no notice.
  HuPaiContext hand(room, winner, 300, 500, 2, 0, true);
  honors_.OnEvent(RoomListener::HU_PAI, &hand);

  EXPECT_EQ((std::map<int, int>{{1, 1}, {2, 1}, {5, 1}, {6, 1}, {7, 2}, {8, 1}, {10, 1},
                                {11, 1}, {12, 1}, {13, 1}}),
            Counts(7))
      << "a knock-out has its own category, apart from won rounds";
  EXPECT_EQ((std::map<int, int>{{1, 1}, {2, 1}}), Counts(8));
  EXPECT_EQ((std::vector<int>{5, 6, 8, 10, 11, 12, 13}), Completed(room, 7));
  EXPECT_TRUE(Completed(room, 8).empty());

  // The second hand brings category 2 to its target of 2 for both players, while category 1 stands
  // at 2 of 3 and stays silent.
  HuPaiContext next(room, winner, 10, 10, 0, 0, false);
  honors_.OnEvent(RoomListener::HU_PAI, &next);
  EXPECT_EQ((std::vector<int>{2, 5, 6, 8, 10, 11, 12, 13}), Completed(room, 7))
      << "only the rounds honor completes now; the others were told once";
  EXPECT_EQ((std::vector<int>{2}), Completed(room, 8));
}

TEST_F(WinningHandTest, ThresholdsAreInclusiveAndOtherEventsIgnored) {
  auto* room = Room("G1");
  plugintest::TablePlayer* winner = Join(room, 7);
  winner->set_gold(999);
  RoomListener::Context plain(room, winner, 0, 0, "");
  testsupport::LogCapture log;
  // The right event with a plain context is logged and changes nothing; the right context with
  // another event is ignored below.
  honors_.OnEvent(RoomListener::HU_PAI, &plain);
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "HU_PAI without its context"));
  // Gold, fan and chips are each one below their limits (999, 299, 499), so no record of these
  // categories may appear.
  HuPaiContext hand(room, winner, 299, 499, 0, 0, false);
  honors_.OnEvent(RoomListener::GAME_OVER, &hand);
  EXPECT_TRUE(Counts(7).empty());
  honors_.OnEvent(RoomListener::HU_PAI, &hand);
  auto counts = Counts(7);
  EXPECT_EQ(0u, counts.count(HonorSystem::kRiches));
  EXPECT_EQ(0u, counts.count(HonorSystem::kWinFan));
  EXPECT_EQ(0u, counts.count(HonorSystem::kWonChips));
  EXPECT_EQ(0u, counts.count(HonorSystem::kDouble));
}

TEST_F(WinningHandTest, TheAwardPoolAsksOnlyAboveTheFirstBand) {
  AwardPoolMgr pool;
  auto* room = Room("G1");
  plugintest::TablePlayer* winner = Join(room, 7);
  testsupport::LogCapture log;
  // 200 is the top of the band that pays nothing, so the pool stops before asking.
  HuPaiContext low(room, winner, 200, 0, 0, 0, false);
  pool.OnEvent(RoomListener::HU_PAI, &low);
  EXPECT_FALSE(log.Contains("AWARD")) << "a factor of 0 asks nothing";
  HuPaiContext high(room, winner, 801, 0, 0, 0, false);
  pool.OnEvent(RoomListener::GAME_OVER, &high);
  EXPECT_FALSE(log.Contains("AWARD"));
  pool.OnEvent(RoomListener::HU_PAI, &high);
  // The factor for 801 fan is 8, but the award granted is 0, so the winner's paid list stays
  // empty.
  EXPECT_EQ(1, log.Count(google::GLOG_INFO, "AWARD, award_factor:=8, award:=0, fan:=801, room:=123456"));
  EXPECT_TRUE(winner->paid.empty()) << "this server's shared pool pays nothing";
  // Without a winner there is nobody to pay: the hand is logged as an error although its fan is in
  // the highest band.
  HuPaiContext nobody(room, nullptr, 900, 0, 0, 0, false);
  pool.OnEvent(RoomListener::HU_PAI, &nobody);
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "HU_PAI without its room or winner"));
}

}  // namespace
