// The profile cards: hiding as others and oneself see it, the seven-day statistics of each
// game, and the robots' short card.
#include <gtest/gtest.h>

#include "Common/dezhou.pb.h"
#include "player_fixture.h"

namespace playertest {
namespace {

using Card = proto_dezhou::CProtoRspPlayerInfo;

// Fills the profile card that one player sees of another and compares it with rows inserted just
// before. The asker is a loaded player and the target only an id. The target's account and hide
// state decide the head of the card and whether statistics may be shown, and the asker's own marks
// supply the remarks. The last argument of the loaders picks the rooms that are counted, 0 for
// club fund and 1 for gold, and the statistics block stays unset when there is nothing to show for
// them.
class PlayerViewsTest : public PlayerTest {
 protected:
  // A day of hold'em statistics of `mid` in `table` (record_log or record_gold_log).
  void HoldemDay(const std::string& table, int mid, int club, const std::string& counts) {
    // The day is today, so it falls inside the seven days. The text in counts is pasted in as
    // further column assignments, and the columns it leaves out keep their defaults.
    Sql("INSERT INTO `vantor_app_log`.`" + table + "` SET `mid` = " + std::to_string(mid) +
        ", `club_id` = " + std::to_string(club) + ", `date` = CURDATE(), " + counts);
  }
};

TEST_F(PlayerViewsTest, HiddenRecordsAsOthersAndOneselfSeeThem) {
  // Hiding lasts 86400 seconds. Ann's began 100 seconds ago and still holds, while the next
  // account's began two days ago and has run out although its hide_open is still 1.
  Account(Id(0), "`Nike` = 'Ann', `Sex` = 2, `HeadImageUrl` = 'a.png', `NumsCard2` = 17, "
                 "`hide_open` = 1, `hide_time` = NOW() - INTERVAL 100 SECOND");
  Account(Id(1), "`hide_open` = 1, `hide_time` = NOW() - INTERVAL 2 DAY");
  Account(Id(2));
  HoldemDay("record_log", Id(0), Id(5), "`game_count` = 4");
  HoldemDay("record_log", Id(1), Id(5), "`game_count` = 4");
  auto asker = Loaded(Id(2));
  auto ann = Loaded(Id(0));
  // The mark belongs to the asker, so it appears on the card the asker gets and not on the one Ann
  // gets of herself.
  ASSERT_EQ(asker->set_mark(Id(0), "nit", "tight"), 0);

  Card seen;
  asker->LoadPlayerInfo(Id(0), &seen, Id(5), false, 0);
  EXPECT_EQ(seen.nickname(), "Ann");
  EXPECT_EQ(seen.gender(), 2);
  EXPECT_EQ(seen.img_url(), "a.png");
  EXPECT_EQ(seen.gold(), "17");
  EXPECT_EQ(seen.remarks(), "nit");
  EXPECT_EQ(seen.playmark(), "tight");
  EXPECT_TRUE(seen.hide());
  // Others learn that the player hides but not for how much longer. Only the owner's card below
  // carries the remaining time.
  EXPECT_FALSE(seen.has_hide_time());
  EXPECT_EQ(seen.hide_cost(), 0);
  EXPECT_FALSE(seen.has_stat()) << "hidden from others";

  Card own;
  ann->LoadPlayerInfo(Id(0), &own, Id(5), false, 0);
  EXPECT_TRUE(own.hide());
  // 86400 - 100 leaves 86300 seconds at most, and the further 5 allow for the time the test itself
  // takes.
  EXPECT_GE(own.hide_time(), 86400 - 100 - 5);
  EXPECT_LE(own.hide_time(), 86400 - 100);
  EXPECT_EQ(own.remarks(), "");
  ASSERT_TRUE(own.has_stat()) << "never hidden from oneself";
  EXPECT_EQ(own.stat().game_count(), 4);

  Card expired;
  asker->LoadPlayerInfo(Id(1), &expired, Id(5), false, 0);
  EXPECT_FALSE(expired.hide());
  EXPECT_EQ(expired.hide_cost(), kHideCost);
  EXPECT_TRUE(expired.has_stat());

  Card missing;
  // Filled in beforehand, so that a loader that cleared the card or wrote an empty name would be
  // noticed.
  missing.set_nickname("as built");
  asker->LoadPlayerInfo(Id(6), &missing, Id(5), false, 0);
  EXPECT_EQ(missing.nickname(), "as built") << "no profile: the card stays as the caller built it";
}

// One day of counts, given as SQL assignments, and the statistics block it must produce as
// protobuf debug text.
struct RateCase {
  const char* name;
  std::string counts;
  std::string expected;  // the statistics block
};

TEST_F(PlayerViewsTest, HoldemRates) {
  Account(Id(0));
  auto asker = Loaded(Id(0));
  // Rates are whole percentages with halves rounded up. In the full day, 3 bets in 8 hands are
  // 37.5 and give 38, 5 of 8 give 63, 1 of 8 gives 13, and 2 wins in 3 all-ins give 67. The
  // extreme rate divides raises by calls, 1 by 4 giving 25. Without calls it is 100 if there were
  // raises and 0 if not, and the other rates are 0 when their divisor is 0.
  const RateCase cases[] = {
      {"no hands", "`room_count` = 1",
       "room_count: 1 total_score: \"0.0\" game_count: 0 bet_rate: 0 preflop_rate: 0 all_rate: 0 "
       "allin_count: 0 bet_win_rate: 0 three_bet_rate: 0 extreme_rate: 0 showcard_rate: 0 "
       "showcard_win_rate: 0"},
      {"raises without calls", "`game_count` = 8, `raise_count` = 3",
       "room_count: 0 total_score: \"0.0\" game_count: 8 bet_rate: 0 preflop_rate: 0 all_rate: 0 "
       "allin_count: 0 bet_win_rate: 0 three_bet_rate: 0 extreme_rate: 100 showcard_rate: 0 "
       "showcard_win_rate: 0"},
      {"a full day",
       "`room_count` = 2, `score` = -12.5, `game_count` = 8, `bet_count` = 3, `preflop_count` = 5, "
       "`allin_count` = 3, `allin_win_count` = 2, `three_bet_count` = 1, `call_count` = 4, "
       "`raise_count` = 1, `show_card_count` = 2, `show_win_count` = 1, `bet_win_count` = 2",
       "room_count: 2 total_score: \"-12.5\" game_count: 8 bet_rate: 38 preflop_rate: 63 "
       "all_rate: 67 allin_count: 3 bet_win_rate: 67 three_bet_rate: 13 extreme_rate: 25 "
       "showcard_rate: 25 showcard_win_rate: 50"},
  };
  for (const RateCase& c : cases) {
    // Rows left by the case before would be added to this one's counts.
    Sql("DELETE FROM `vantor_app_log`.`record_log` WHERE `mid` = " + std::to_string(Id(1)));
    HoldemDay("record_log", Id(1), Id(5), c.counts);
    HoldemDay("record_log", Id(1), Id(6), "`game_count` = 50") ;  // another club
    // The account is needed for a card at all. IGNORE lets the second and third round pass over
    // the row that the first one made.
    Sql("INSERT IGNORE INTO `user` SET `Id` = " + std::to_string(Id(1)));
    Card card;
    asker->LoadPlayerInfo(Id(1), &card, Id(5), false, 0);
    // The debug text prints a field only when it is set, so the zeros expected above also show
    // that the loader sets them explicitly.
    EXPECT_EQ(card.stat().ShortDebugString(), c.expected) << c.name;
  }

  // Gold rooms count every club; an older day counts in neither.
  Sql("INSERT INTO `vantor_app_log`.`record_gold_log` SET `mid` = " + std::to_string(Id(1)) +
      ", `date` = CURDATE(), `game_count` = 2; INSERT INTO `vantor_app_log`.`record_gold_log` SET "
      "`mid` = " + std::to_string(Id(1)) + ", `club_id` = 3, `date` = CURDATE(), `game_count` = 3;"
      "INSERT INTO `vantor_app_log`.`record_gold_log` SET `mid` = " + std::to_string(Id(1)) +
      ", `date` = CURDATE() - INTERVAL 8 DAY, `game_count` = 40;");
  Card gold;
  asker->LoadPlayerInfo(Id(1), &gold, Id(5), false, 1);
  // 2 without a club plus 3 in club 3 make 5, although the card was asked for club Id(5). The 40
  // hands of eight days ago stay out.
  EXPECT_EQ(gold.stat().game_count(), 5);
  Card other_kind;
  asker->LoadPlayerInfo(Id(1), &other_kind, Id(5), false, 2);
  EXPECT_FALSE(other_kind.has_stat());
}

TEST_F(PlayerViewsTest, BigPineappleCountsRoomsOfItsResultRecords) {
  Account(Id(0));
  Account(Id(1));
  std::string rows;
  // Three rooms with 5 + 7 + 2 = 14 rows, whose results add up to 10 - 4 + 1 = 7.
  const std::pair<int, int> rooms[] = {{5, 10}, {7, -4}, {2, 1}};  // hands, result
  int room = 0;
  for (const auto& [hands, result] : rooms) {
    ++room;
    for (int h = 0; h < hands; ++h) {
      // Only a room's first row carries its result and the others hold 0, so the sum does not
      // depend on the number of hands.
      rows += "(" + std::to_string(Id(5)) + ", " + std::to_string(Id(1)) + ", " +
              std::to_string(h == 0 ? result : 0) + ", 25, 15, 'room" + std::to_string(room) +
              "'),";
    }
  }
  // This row has type 3 and not 15, so it is no result. If it were counted, there would be 4
  // rooms, 15 hands and a score of 106. It also ends the list, which is why it has no comma.
  rows += "(" + std::to_string(Id(5)) + ", " + std::to_string(Id(1)) + ", 99, 25, 3, 'other')";
  Sql("INSERT INTO `vantor_app_log`.`gold_log` (`club_id`, `mid`, `change`, `game_id`, `type`, "
      "`param`) VALUES " + rows);
  auto asker = Loaded(Id(0));
  Card card;
  asker->LoadPlayerInfoBigpinea(Id(1), &card, Id(5), 0);
  EXPECT_EQ(card.stat().room_count(), 3);
  EXPECT_EQ(card.stat().game_count(), 14);
  EXPECT_EQ(card.stat().total_score(), "7");
  EXPECT_EQ(card.stat().extreme_rate(), 0);

  Card gold;
  asker->LoadPlayerInfoBigpinea(Id(1), &gold, Id(5), 1);
  EXPECT_FALSE(gold.has_stat()) << "no gold room results";
}

TEST_F(PlayerViewsTest, HundredPlayerResultsByRoomAndRoomType) {
  Account(Id(0));
  Account(Id(1));
  // Room 1 has two hands, 2.5 and 1.0, and room 2 one of -0.5. That makes 2 rooms, 3 hands and a
  // score of 3.0. Room 3 has room type 1 and belongs to the gold card only.
  Sql("INSERT INTO `vantor_play_log`.`player_texas_hundred_log` (`club_id`, `gameid`, `mid`, "
      "`roomid`, `room_type`, `score`) VALUES (" + std::to_string(Id(5)) + ", 26, " +
      std::to_string(Id(1)) + ", 1, 0, 2.5), (" + std::to_string(Id(5)) + ", 26, " +
      std::to_string(Id(1)) + ", 1, 0, 1.0), (" + std::to_string(Id(5)) + ", 26, " +
      std::to_string(Id(1)) + ", 2, 0, -0.5), (" + std::to_string(Id(5)) + ", 26, " +
      std::to_string(Id(1)) + ", 3, 1, 40)");
  auto asker = Loaded(Id(0));
  Card fund;
  asker->LoadPlayerInfoHundred(Id(1), &fund, Id(5), 0);
  EXPECT_EQ(fund.stat().room_count(), 2);
  EXPECT_EQ(fund.stat().game_count(), 3);
  EXPECT_EQ(fund.stat().total_score(), "3.0");
  Card gold;
  asker->LoadPlayerInfoHundred(Id(1), &gold, Id(5), 1);
  EXPECT_EQ(gold.stat().room_count(), 1);
  // Gold is written as a whole number, where the fund score above keeps one decimal.
  EXPECT_EQ(gold.stat().total_score(), "40");
}

TEST_F(PlayerViewsTest, ARobotGetsItsShortCard) {
  Account(Id(0));
  // The id has no account, only a robot row, so the profile has to come from there.
  Sql("INSERT INTO `bramel_pk`.`robot` SET `mid` = " + std::to_string(Id(3)) +
      ", `name` = 'Bot', `sex` = 1, `icon` = 'bot.png', `score` = 12.5");
  auto asker = Loaded(Id(0));
  ASSERT_EQ(asker->set_mark(Id(3), "bluffs", "loose"), 0);
  Card card;
  asker->LoadPlayerInfo(Id(3), &card, Id(5), false, 0);
  // Comparing the whole text also shows what is missing: no statistics block and no remaining hide
  // time, although the robot counts as hidden.
  EXPECT_EQ(card.ShortDebugString(),
            "gender: 1 nickname: \"Bot\" img_url: \"bot.png\" mid: " + std::to_string(Id(3)) +
                " gold: \"12.5\" remarks: \"bluffs\" playmark: \"loose\" hide: true hide_cost: 30");
}

}  // namespace
}  // namespace playertest
