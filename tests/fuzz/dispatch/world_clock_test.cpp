// The fuzzed server keeps one clock: a player's day (the counters of today) turns with the
// rooms' clock, not with the machine's, so that a kept input replays the same run whatever the
// time of day it is replayed at.

#include <gtest/gtest.h>

#include "fuzz_openings.h"
#include "fuzz_site.h"
#include "fuzz_world.h"
#include "protocol/PlayerData.pb.h"
#include "src/PlayerInterface.h"
#include "support/service_test.h"
#include "support/local_time.h"

namespace dispatchfuzz {
namespace {

TEST(FuzzWorldClock, APlayersDayTurnsAtTheServersMidnight) {
  if (!FuzzSite::Ready()) {
    if (testsupport::RunningInCi()) GTEST_FAIL() << "the services are not running";
    GTEST_SKIP() << "the services are not running";
  }
  // Two starts, one of which crosses midnight within the run: the day a player counts is the
  // server's in both, whatever the machine's date is.
  struct Case {
    time_t start;
    uint32_t day_before, day_after;
  };
  const Case cases[] = {
      {testsupport::LocalTime(2026, 12, 13, 23, 59, 0), 20261213u, 20261214u},
      {testsupport::LocalTime(2031, 6, 30, 12, 0, 0), 20310630u, 20310630u},
  };
  for (const Case& c : cases) {
    World world(kHoldem, 1, std::string(), c.start);
    OpenTables(world, TableChoice());
    PlayerInterface* player = world.PlayerOf(1);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->GetPlayerData().yday(), c.day_before);
    player->GetPlayerData().set_play_time(30);
    world.Advance(2 * 60 * 1000);
    EXPECT_EQ(player->GetPlayerData().yday(), c.day_after);
    EXPECT_EQ(player->GetPlayerData().play_time(), c.day_after == c.day_before ? 30 : 0);
  }
}

}  // namespace
}  // namespace dispatchfuzz
