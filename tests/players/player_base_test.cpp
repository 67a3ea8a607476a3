// The player records, a fresh player's state and the day's counters, without services.
#include <gtest/gtest.h>

#include <ctime>

#include "src/Player.h"

namespace {

// Local noon of a calendar day.
time_t LocalNoon(int year, int month, int day) {
  struct tm t = {};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = 12;
  // -1 lets mktime find out whether daylight saving applies on that day; 0 would move the hour in
  // summer where clocks change.
  t.tm_isdst = -1;
  return mktime(&t);
}

TEST(PlayerRecords, ClearZeroesEveryAmount) {
  PlayerInterface::PlayerCarryInfo carry;
  EXPECT_EQ(carry.carry_bet, 0);
  EXPECT_EQ(carry.replenishment, 0);
  carry = {12, 30.5, 4};
  carry.clear();
  EXPECT_EQ(carry.roomid, 0);
  EXPECT_EQ(carry.carry_bet, 0);
  EXPECT_EQ(carry.replenishment, 0);

  PlayerInterface::player_record_one record;
  // The amounts compared below all get a value other than 0 first, so one that clear() forgets
  // shows in the loop.
  record.fuwu_cost = 1;
  record.buy_insure[0] = 2;
  record.buy_insure[1] = 3;
  record.inusre[0] = 4;
  record.inusre[1] = 5;
  record.start_score = record.base_score = record.bubi = 6;
  record.small_blind = record.big_blind = 7;
  record.clear();
  for (decimal_double v : {record.fuwu_cost, record.buy_insure[0], record.buy_insure[1],
                           record.inusre[0], record.inusre[1], record.start_score,
                           record.base_score, record.bubi, record.small_blind,
                           record.big_blind}) {
    EXPECT_EQ(v, 0);
  }
}

TEST(PlayerBase, AFreshRealPlayerSitsNowhere) {
  // Held through the interface and given back with Destroy() at the end, not with delete.
  PlayerInterface* player = PlayerFactory::CreateRealPlayer(42);
  EXPECT_FALSE(IsRobot(player));
  EXPECT_EQ(player->GetType(), PlayerInterface::REAL_PLAYER_TYPE);
  EXPECT_EQ(player->GetUID(), 42u);
  EXPECT_EQ(player->GetSeat(), 0);
  EXPECT_EQ(player->GetSitDown(), PlayerInterface::Invalid);
  EXPECT_EQ(player->GetRoomObject(), nullptr);
  EXPECT_FALSE(player->GetConnectStatus());
  EXPECT_EQ(player->GetLoginAddr(), "");
  EXPECT_TRUE(player->get_is_insure());
  EXPECT_EQ(player->get_agent_profit_rate(), "0");
  // Seat 0 stands for no seat: SitUp() returns the player to the value it started with.
  player->SitDown(3);
  EXPECT_EQ(player->GetSeat(), 3);
  player->SitUp();
  EXPECT_EQ(player->GetSeat(), 0);
  player->Destroy();
}

TEST(PlayerBase, RobotTypeIsARobot) {
  Player robot(7, PlayerInterface::ROBOT_TYPE);
  EXPECT_TRUE(IsRobot(&robot));
}

TEST(PlayerBase, MapsAndListsKeepOneEntryPerKey) {
  Player player(42);
  PlayerInterface::PlayerStatInfo apply{PlayerInterface::Player_Apply, 100, 1000};
  player.addStatInfo(apply);
  // Added again under the same key 1000, so the new gold of 150 replaces the 100 and the size
  // stays 1.
  apply.gold = 150;
  player.addStatInfo(apply);
  ASSERT_NE(player.getStatInfo(1000), nullptr);
  EXPECT_EQ(player.getStatInfo(1000)->gold, 150);
  EXPECT_EQ(player.getAllStatInfo().size(), 1u);
  EXPECT_EQ(player.getStatInfo(1001), nullptr);

  PlayerInterface::PlayerCarryInfo carry{9, 20, 0};
  player.addCarryInfo(carry);
  EXPECT_EQ(player.getCarrInfo(9)->carry_bet, 20);
  EXPECT_EQ(player.getCarrInfo(8), nullptr);

  // True means the room is not listed yet; adding it twice is allowed and turns the answer to
  // false.
  EXPECT_TRUE(player.checkWinTopRoom(5));
  player.addWinTopRoom(5);
  player.addWinTopRoom(5);
  EXPECT_FALSE(player.checkWinTopRoom(5));

  player.InitOperOptions();
  // The second call must start the list over; appending would give twelve options instead of six.
  player.InitOperOptions();
  EXPECT_EQ(player.get_oper_options().size(), 6u);
  EXPECT_EQ(player.get_oper_options()[1], (std::vector<int>{2, 3}));
}

TEST(PlayerBase, SumsKeepOneDecimal) {
  Player player(42);
  for (int i = 0; i < 3; ++i) player.add_fuwu_cost(0.1);
  // 2.96 reads as 2.9, not 3.0: digits after the first decimal are cut off, not rounded.
  player.add_win_score(2.96);
  EXPECT_EQ(player.get_fuwu_cost().str(1), "0.3");
  EXPECT_EQ(player.get_win_score().str(1), "2.9");
}

struct DayCase {
  const char* name;
  time_t first;
  time_t then;
  bool cleared;
};

// The last two cases rule out narrower checks: 1 January and 1 February share the day of the
// month, and 5 March 2026 and 2027 share the day of the year, yet both must clear the counters.
TEST(PlayerBase, DayCountersStartAgainOnEveryNewLocalDate) {
  const DayCase cases[] = {
      {"same day", LocalNoon(2027, 1, 31), LocalNoon(2027, 1, 31) + 3600, false},
      {"next day", LocalNoon(2027, 1, 14), LocalNoon(2027, 1, 15), true},
      {"31 Jan to 1 Feb", LocalNoon(2027, 1, 31), LocalNoon(2027, 2, 1), true},
      {"1 Jan to 1 Feb: same day of the month", LocalNoon(2027, 1, 1), LocalNoon(2027, 2, 1),
       true},
      {"a year later", LocalNoon(2026, 3, 5), LocalNoon(2027, 3, 5), true},
  };
  for (const DayCase& c : cases) {
    Player player(42);
    time_t now = c.first;
    // The clock reads `now` by reference, so setting it below moves the player's time on.
    player.SetWallClock([&now] { return now; });
    player.GetPlayerData().set_round_count(5);
    player.GetPlayerData().set_play_time(60);
    now = c.then;
    // Nothing else runs after the clock moves, so this call itself has to notice the new date and
    // clear the counters before returning them.
    const PlayerData& data = player.GetPlayerData();
    EXPECT_EQ(data.round_count(), c.cleared ? 0u : 5u) << c.name;
    EXPECT_EQ(data.play_time(), c.cleared ? 0u : 60u) << c.name;
    EXPECT_EQ(data.yday(), PlayerBase::LocalDate(c.then)) << c.name;
  }
}

}  // namespace
