// Loading an account and writing its JSON text back, on the real game database.
#include <gtest/gtest.h>
#include <json/json.h>

#include "Common/game_client.pb.h"
#include "player_fixture.h"

namespace playertest {
namespace {

using Pairs = std::vector<std::vector<int>>;

// Whether the text parsed is not reported, so a caller has to look at the value itself, as the
// round-trip test does with isObject().
Json::Value ParseJson(const std::string& text) {
  Json::Value root;
  Json::Reader().parse(text, root);
  return root;
}

// `text` as the inside of a quoted SQL text.
std::string SqlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\' || c == '\'') out += '\\';
    out += c;
  }
  return out;
}

// Counts from 0, so 1 January gives 0 and 1 February gives 31. The tests store it as the
// record_day of counters that still hold.
int TodayOfYear() {
  time_t now = time(nullptr);
  struct tm local;
  localtime_r(&now, &local);
  return local.tm_yday;
}

class PlayerAccountTest : public PlayerTest {};

struct LoadCase {
  const char* name;
  std::string account;  // assignments of the account row; "none" for no row
  int result;
  int hide;             // expected get_hide()
  const char* rate;     // expected agent profit rate
};

// A load answers -6 without an account row, -8 with status 1, and 0 otherwise. The profit rate is
// "0" without an agent, the agent's own rate when agent_level has a row, and "0.5" when it has
// none. Hiding needs both hide_open and a hide_time less than 86400 seconds old.
TEST_F(PlayerAccountTest, LoadAnswersAndAccountFacts) {
  // Agent Id(8) has a rate row, agent Id(9) none.
  Sql("INSERT INTO `vantor_office`.`agent_level` SET `agent_id` = " + std::to_string(Id(8)) +
      ", `rate` = '0.35';");
  const std::string agent = "`bind_agent` = " + std::to_string(Id(8));
  const std::string rateless_agent = "`bind_agent` = " + std::to_string(Id(9));
  // The hiding cases sit on both sides of the limit. 86390 seconds leaves ten for the insert and
  // the load, while 86400 is at the limit from the start.
  const LoadCase cases[] = {
      {"no account", "none", -6, 0, "0"},
      {"banned", "`status` = 1", -8, 0, "0"},
      {"plain", "", 0, 0, "0"},
      {"hidden just under a day ago", "`hide_open` = 1, `hide_time` = NOW() - INTERVAL 86390 SECOND", 0, 1,
       "0"},
      {"hidden a day ago", "`hide_open` = 1, `hide_time` = NOW() - INTERVAL 86400 SECOND", 0, 0,
       "0"},
      {"hiding switched on, never bought", "`hide_open` = 1", 0, 0, "0"},
      {"recent time, switched off", "`hide_time` = NOW()", 0, 0, "0"},
      {"agent with a rate", agent, 0, 0, "0.35"},
      {"agent without a rate", rateless_agent, 0, 0, "0.5"},
  };
  for (const LoadCase& c : cases) {
    // The cases share one id, so the row of the case before has to go first; for "none" this is
    // also what makes the account missing.
    Sql("DELETE FROM `user` WHERE `Id` = " + std::to_string(Id(0)));
    if (c.account != "none") Account(Id(0), c.account);
    Player player(Id(0));
    EXPECT_EQ(player.Serialize(true), c.result) << c.name;
    EXPECT_EQ(player.get_hide(), c.hide) << c.name;
    EXPECT_EQ(player.get_agent_profit_rate(), c.rate) << c.name;
  }
}

TEST_F(PlayerAccountTest, LoadFillsTheLoginProfileAndCounts) {
  Account(Id(0),
          "`NumsCard2` = 12, `user_type` = 3, `free_delay` = 1, `Nike` = 'Ann', `Sex` = 2, "
          "`HeadImageUrl` = 'http://img', `platform` = 'ios', `device_id` = 'dev', "
          "`login_ip` = '10.0.0.1', `UnionId` = 'u1', `last_share` = 1700000000");
  auto player = Loaded(Id(0));
  EXPECT_EQ(player->GetUserType(), 3);
  EXPECT_EQ(player->get_delay_count(), 1);
  EXPECT_EQ(player->GetLastShareTime(), 1700000000);
  // ShortDebugString prints just the fields that are set, so this one comparison also fails when
  // the load fills a field not listed here.
  EXPECT_EQ(player->GetLoginData().ShortDebugString(),
            "platform: \"ios\" device_id: \"dev\" ip: \"10.0.0.1\" gender: 2 nickname: \"Ann\" "
            "img_url: \"http://img\" wx_unionid: \"u1\" mid: " +
                std::to_string(Id(0)));
  EXPECT_EQ(player->GetCardCount(), 12);
}

// A pair comes from a bracketed group of two single digits. "(12,3)" gives nothing, not even {2,
// 3}, and the x between two groups is passed over. The list keeps the order of the text.
TEST_F(PlayerAccountTest, PersonalSettingsTexts) {
  const std::pair<const char*, Pairs> cases[] = {
      {"(1,2)(2,3)(1,1)", {{1, 2}, {2, 3}, {1, 1}}},
      {"(12,3)", {}},
      {"(0,1)x(3,4)", {{0, 1}, {3, 4}}},
      {"(12)", {}},
      {"", {}},
  };
  for (const auto& [text, pairs] : cases) {
    Sql("DELETE FROM `user` WHERE `Id` = " + std::to_string(Id(0)));
    Account(Id(0), std::string("`personal_set` = '") + text + "'");
    EXPECT_EQ(Loaded(Id(0))->get_oper_options(), pairs) << text;
  }
}

TEST_F(PlayerAccountTest, ClubsAndLeagues) {
  Account(Id(0));
  Sql("INSERT INTO `club_league` SET `league_id` = " + std::to_string(Id(5)) +
      ", `name` = 'League', `league_room_perm` = 2, `creater_clubid` = " + std::to_string(Id(1)));
  Member(Id(0), Id(1), "10", Id(5));
  Member(Id(0), Id(2), "0");
  // Has to follow Member(), which makes the club row changed here. allow_other_create is read as
  // allow_oc; allow_os stays false, as nothing here sets it.
  Sql("UPDATE `club` SET `club_type` = 1, `creater_mid` = 77, `allow_other_create` = 1 WHERE "
      "`club_id` = " + std::to_string(Id(2)));
  auto player = Loaded(Id(0));
  const PlayerInterface::club_info_t* league_club = player->GetClubInfoByID(Id(1));
  ASSERT_NE(league_club, nullptr);
  EXPECT_EQ(league_club->league_id, Id(5));
  EXPECT_EQ(league_club->league_name, "League");
  EXPECT_EQ(league_club->league_room_perm, 2);
  EXPECT_EQ(league_club->league_creater_clubid, Id(1));
  const PlayerInterface::club_info_t* official = player->GetClubInfoByID(Id(2));
  ASSERT_NE(official, nullptr);
  EXPECT_EQ(official->club_type, 1);
  EXPECT_EQ(official->creater_mid, 77);
  EXPECT_TRUE(official->allow_oc);
  EXPECT_FALSE(official->allow_os);
  EXPECT_EQ(player->GetClubInfoByID(Id(3)), nullptr);

  // A league that is gone fails the whole load.
  Sql("DELETE FROM `club_league` WHERE `league_id` = " + std::to_string(Id(5)));
  // The club row still names the league, and the lookup that finds nothing gives the same -6 as a
  // missing account.
  EXPECT_EQ(Player(Id(0)).Serialize(true), -6);
}

TEST_F(PlayerAccountTest, AReloadStartsFromACleanListOfButtonsAndClubs) {
  Account(Id(0), "`personal_set` = '(1,2)(1,1)'");
  Member(Id(0), Id(1), "5");
  Member(Id(0), Id(2), "5");
  // One object is loaded twice. Had the second load appended to the lists, there would be four
  // buttons instead of two, and the club left in between would still be found.
  auto player = Loaded(Id(0));
  Sql("DELETE FROM `club_members` WHERE `club_id` = " + std::to_string(Id(2)));
  ASSERT_EQ(player->Serialize(true), 0);
  EXPECT_EQ(player->get_oper_options(), (Pairs{{1, 2}, {1, 1}}));
  EXPECT_NE(player->GetClubInfoByID(Id(1)), nullptr);
  EXPECT_EQ(player->GetClubInfoByID(Id(2)), nullptr) << "a club the player left is gone";

  // A banned reload leaves no buttons or clubs behind either.
  Sql("UPDATE `user` SET `status` = 1 WHERE `Id` = " + std::to_string(Id(0)));
  EXPECT_EQ(player->Serialize(true), -8);
  EXPECT_TRUE(player->get_oper_options().empty());
  EXPECT_EQ(player->GetClubInfoByID(Id(1)), nullptr);
}

TEST_F(PlayerAccountTest, JsonTextRoundTripKeepsUnknownMembers) {
  const int today = TodayOfYear();
  // Kept within 0 to 365: day 10 gives 375 % 366 = 9, and day 0 gives 365. What matters is that it
  // differs from today.
  const int yesterday = (today + 365) % 366;
  struct JsonCase {
    const char* name;
    std::string stored;
    int day, round;     // first family after the load
    bool keeps_extra;   // the member "extra" survives
  } cases[] = {
      {"today's counters", "{\"record_day\": " + std::to_string(today) +
                               ", \"dn_day\": 7, \"dn_tab\": 3, \"dn_rud\": 2, \"extra\": \"x\"}",
       7, 2, true},
      {"yesterday's counters", "{\"record_day\": " + std::to_string(yesterday) +
                                   ", \"dn_day\": 7, \"dn_tab\": 3, \"dn_rud\": 2, "
                                   "\"extra\": [1, 2]}",
       0, 2, true},
      {"quotes and backslashes", "{\"record_day\": " + std::to_string(today) +
                                     ", \"dn_rud\": 1, \"extra\": \"it's \\\\ \\\"here\\\"\"}",
       0, 1, true},
      {"empty text", "", 0, 0, false},
      {"not JSON", "{oops", 0, 0, false},
      {"JSON but not an object", "[1, 2, 3]", 0, 0, false},
  };
  for (const JsonCase& c : cases) {
    Sql("DELETE FROM `user` WHERE `Id` = " + std::to_string(Id(0)));
    Account(Id(0), "`strJson` = '" + SqlText(c.stored) + "'");
    auto player = Loaded(Id(0));
    EXPECT_EQ(player->GetDayLoseValue(), c.day) << c.name;
    EXPECT_EQ(player->GetRoundLoseValue(), c.round) << c.name;
    // Lowers the day's value by 1 and the round's by 4, both stopping at 0, so stored values of 7
    // and 2 are saved as 6 and 0.
    player->ResetLoseValue(1, 0);
    ASSERT_EQ(player->Serialize(false), 0);

    const Json::Value saved =
        ParseJson(QueryScalar("SELECT `strJson` FROM `user` WHERE `Id` = " + std::to_string(Id(0))));
    // Unusable text such as "{oops" or "[1, 2, 3]" must have been replaced by an object. The check
    // comes first because JsonCpp's lookup by name needs an object or null.
    ASSERT_TRUE(saved.isObject()) << c.name;
    EXPECT_EQ(saved["record_day"].asInt(), today) << c.name;
    EXPECT_EQ(saved["dn_day"].asInt(), std::max(0, c.day - 1)) << c.name;
    EXPECT_EQ(saved["dn_rud"].asInt(), std::max(0, c.round - 4)) << c.name;
    EXPECT_EQ(saved["zjh_tab"].asInt(), 0) << c.name;
    EXPECT_EQ(saved.isMember("extra"), c.keeps_extra) << c.name;
    if (c.keeps_extra) {
      EXPECT_EQ(saved["extra"], ParseJson(c.stored)["extra"]) << c.name;
    }
  }
}

TEST_F(PlayerAccountTest, SendingFailsOnlyForAMessageTooLargeForOnePacket) {
  Player player(Id(0));
  proto::CProtoNotifyNotice notice;
  notice.set_type(proto::CProtoNotifyNotice::emType_Tips);
  notice.set_msg("hello");
  EXPECT_TRUE(player.SendProto(proto::NotifyNotice, &notice));
  EXPECT_TRUE(player.SendProto(proto::NotifyNotice, nullptr));
  notice.set_msg(std::string(20000, 'x'));
  EXPECT_FALSE(player.SendProto(proto::NotifyNotice, &notice));
  // Two packets for three calls: the refused message of 20000 characters left nothing behind.
  const auto sent = Sent(Id(0));
  ASSERT_EQ(sent.size(), 2u);
  proto::CProtoNotifyNotice got;
  ASSERT_TRUE(sent[0].As(&got));
  EXPECT_EQ(got.msg(), "hello");
  EXPECT_EQ(sent[1].message, "") << "a null message goes out empty";
}

TEST_F(PlayerAccountTest, LossCountersAreLoweredNeverBelowZero) {
  Account(Id(0), "`strJson` = '{\"record_day\": " + std::to_string(TodayOfYear()) +
                     ", \"dn_day\": 4, \"dn_rud\": 30, \"dn_tab\": 10, \"zjh_day\": 4, "
                     "\"zjh_rud\": 30, \"zjh_tab\": 10}'");
  auto player = Loaded(Id(0));
  // The day's value drops by the first argument, the round's by four times it, and the table's by
  // twice the second: 4 - 5 stops at 0, 30 - 20 = 10, 10 - 6 = 4.
  player->ResetLoseValue(5, 3);
  EXPECT_EQ(player->GetDayLoseValue(), 0);
  EXPECT_EQ(player->GetRoundLoseValue(), 10);
  EXPECT_EQ(player->GetTableLoseValue(), 4);
  // Here the round drops by the first argument and the table by the second, without a factor, and
  // negative arguments raise the values: 4 + 2 = 6, 30 + 2 = 32, 10 + 1 = 11.
  player->ResetLoseValueZJH(-2, -1);
  EXPECT_EQ(player->GetDayLoseValueZJH(), 6);
  EXPECT_EQ(player->GetRoundLoseValueZJH(), 32);
  EXPECT_EQ(player->GetTableLoseValueZJH(), 11);
}

}  // namespace
}  // namespace playertest
