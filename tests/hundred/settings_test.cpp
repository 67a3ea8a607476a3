// The room's settings row, its checks and defaults, the personas and the chip values.

#include <algorithm>
#include <string>
#include <vector>

#include "hundred_fixture.h"
#include "support/log_capture.h"

namespace hundredtest {
namespace {

// Writes settings rows, personas and chip settings to the database, opens a room and compares what
// the room took from them. The order matters: a room reads its row and personas on opening, and a
// later change reaches it only at a round start after SetChangeConfig. A missing row or one that
// breaks a rule leaves the room on its built-in defaults, which ExpectDefaults spells out for both
// cases. Log captures are set up before the room opens, since the errors are written during
// opening.
class SettingsTest : public HundredTest {};

// Uses EXPECT throughout, so one run reports every field that differs. The values are those a room
// has when no row was accepted.
void ExpectDefaults(const GameConfig& cfg) {
  EXPECT_EQ(3000, cfg.banUp);
  EXPECT_EQ(1000, cfg.banDown);
  EXPECT_EQ(8, cfg.banMaxCount);
  EXPECT_EQ(4, cfg.banMinCount);
  EXPECT_EQ(10000, cfg.sysDealCarry);
  EXPECT_EQ(decimal_double(0), cfg.priPool);
  EXPECT_EQ(decimal_double(0), cfg.stoPool);
  EXPECT_DOUBLE_EQ(5.0, cfg.priPro);
  EXPECT_DOUBLE_EQ(90.0, cfg.stoPro);
  EXPECT_DOUBLE_EQ(2.5, cfg.agentPro);
  EXPECT_EQ(5, cfg.fkPro);
  EXPECT_EQ(7, cfg.sfPro);
  EXPECT_EQ(10, cfg.rfPro);
  EXPECT_EQ(decimal_double(100), cfg.bet_max_);
}

TEST_F(SettingsTest, TheRowOfTheRoomsMoneyTypeIsRead) {
  SetConfigRow(kFund, {{"banker_up_min", "5000"}, {"bet_max", "250.5"}, {"jackpot", "1234.5"}});
  SetConfigRow(kGold, {{"banker_up_min", "7000"}, {"banker_num", "3"}, {"ths", "0"}});
  RoomUnderTest* fund = OpenRoom(kFund);
  EXPECT_EQ(5000, fund->settings().banUp);
  EXPECT_EQ(decimal_double(250.5), fund->settings().bet_max_);
  EXPECT_EQ(decimal_double(1234.5), fund->settings().priPool);
  // The fund row names no banker_num, so the 3 of the gold row must not show up here.
  EXPECT_EQ(8, fund->settings().banMaxCount);
  RoomUnderTest* gold = OpenRoom(kGold);
  EXPECT_EQ(7000, gold->settings().banUp);
  EXPECT_EQ(3, gold->settings().banMaxCount);
  EXPECT_EQ(0, gold->settings().sfPro);
}

TEST_F(SettingsTest, WithoutARowTheDefaultsApply) {
  // The row of the other money type is there to be ignored: a lookup without the type would find
  // it and yield 7000.
  SetConfigRow(kGold, {{"banker_up_min", "7000"}});
  testsupport::LogCapture log;
  RoomUnderTest* room = OpenRoom(kFund);
  ExpectDefaults(room->settings());
  // Counted before the direct InitGameConfig call below, so the figure covers the opening alone.
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "texas_100_game_config"));
  EXPECT_EQ(-1, room->InitGameConfig());
}

TEST_F(SettingsTest, ARowBreakingARuleIsRefusedWholeNamingTheColumn) {
  struct Case {
    std::map<std::string, std::string> row;
    const char* column;
  };
  // Each row breaks one rule. The three shares are each within 0 to 100 but add up to 10 + 90 +
  // 0.5 = 100.5, so the error names all three columns. A banker_up_min of 1000 is refused because
  // it has to lie above banker_down_max, not equal it.
  const Case cases[] = {
      {{{"into_jackpot", "-1"}}, "into_jackpot"},
      {{{"into_reservoir", "100.5"}}, "into_reservoir"},
      {{{"into_return_agent", "101"}}, "into_return_agent"},
      {{{"into_jackpot", "10"}, {"into_reservoir", "90"}, {"into_return_agent", "0.5"}},
       "into_jackpot+into_reservoir+into_return_agent"},
      {{{"st", "101"}}, "st"},
      {{{"ths", "-101"}}, "ths"},
      {{{"hjths", "200"}}, "hjths"},
      {{{"banker_down_max", "-1"}}, "banker_down_max"},
      {{{"banker_up_min", "1000"}}, "banker_up_min"},
      {{{"banker_num", "0"}}, "banker_num"},
      {{{"bet_max", "0"}}, "bet_max"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.column);
    std::map<std::string, std::string> row = c.row;
    // If only the offending column fell back to its default, this 9 would be kept and
    // ExpectDefaults would fail.
    row["banker_active_min_num"] = "9";  // a value the defaults do not have
    SetConfigRow(kFund, row);
    testsupport::LogCapture log;
    RoomUnderTest* room = OpenRoom(kFund);
    ExpectDefaults(room->settings());
    // The comma ends the column name, so into_jackpot does not also match the message that names
    // the three shares joined together.
    EXPECT_EQ(1, log.Count(google::GLOG_ERROR, std::string("refused column:") + c.column + ","));
  }
}

TEST_F(SettingsTest, TheSharesMayAddUpToAHundredExactly) {
  // 7.5 + 90 + 2.5 is exactly 100, the highest sum accepted. The banker limits of 0 and 1 and the
  // single round also sit on the edge of what is allowed.
  SetConfigRow(kFund, {{"into_jackpot", "7.5"}, {"into_reservoir", "90"},
                       {"into_return_agent", "2.5"}, {"banker_down_max", "0"},
                       {"banker_up_min", "1"}, {"banker_num", "1"}});
  RoomUnderTest* room = OpenRoom(kFund);
  EXPECT_EQ(0, room->InitGameConfig());
  EXPECT_DOUBLE_EQ(7.5, room->settings().priPro);
  EXPECT_EQ(1, room->settings().banUp);
}

TEST_F(SettingsTest, AConfigurationNoticeIsReadAtTheNextRoundStart) {
  SetConfigRow(kFund, {{"banker_num", "5"}});
  RoomUnderTest* room = OpenRoom(kFund);
  SetConfigRow(kFund, {{"banker_num", "6"}});
  // The call only marks the settings as changed: the room still plays with 5 at second 4.9 and
  // takes the 6 at the start at second 5.
  room->SetChangeConfig();
  AdvanceTo(4.9);
  EXPECT_EQ(5, room->settings().banMaxCount);
  AdvanceTo(5);
  EXPECT_EQ(6, room->settings().banMaxCount);
}

TEST_F(SettingsTest, PoolsKeptAsBinaryNumbersAreConvertedToTenthsInPlace) {
  // A settings table of the time the pools were DOUBLE, its jackpot built up as 0.7 and 0.1.
  Sql("ALTER TABLE texas_100_game_config MODIFY `jackpot` DOUBLE NOT NULL DEFAULT 0, "
      "MODIFY `reservoir` DOUBLE NOT NULL DEFAULT 0");
  SetConfigRow(kFund, {{"jackpot", "0.7"}, {"reservoir", "2000"}, {"banker_num", "3"}});
  // The sums are made by the database in DOUBLE, which has no exact 0.7 or 0.1, so the result
  // falls a little short of 0.8.
  Sql("UPDATE texas_100_game_config SET `jackpot` = `jackpot` + 0.1, "
      "`reservoir` = `reservoir` - 0.3 WHERE `type` = 0");
  const auto column = [&](const std::string& name) {
    return SqlValue("SELECT `" + name + "` FROM texas_100_game_config WHERE `type` = 0");
  };
  // Asserted because a column that already read 0.8 would let the conversion checks pass without
  // any conversion.
  ASSERT_NE("0.8", column("jackpot")) << "a binary sum only near 0.8";

  const std::string schema = HundredSchema();
  // The first pass converts the columns from DOUBLE; the second finds them as DECIMAL and must
  // change neither values nor rows.
  for (int run = 1; run <= 2; ++run) {  // and once more: the file may be loaded again
    SCOPED_TRACE(run);
    Sql(schema);
    EXPECT_EQ("0.8", column("jackpot"));
    EXPECT_EQ("1999.7", column("reservoir"));
    EXPECT_EQ("3", column("banker_num")) << "the row is kept";
    EXPECT_EQ("decimal(16,1)|decimal(16,1)",
              SqlValue("SELECT GROUP_CONCAT(`COLUMN_TYPE` ORDER BY `COLUMN_NAME` SEPARATOR '|') "
                       "FROM information_schema.COLUMNS WHERE `TABLE_SCHEMA` = DATABASE() AND "
                       "`TABLE_NAME` = 'texas_100_game_config' AND "
                       "`COLUMN_NAME` IN ('jackpot', 'reservoir')"));
    EXPECT_EQ("2", SqlValue("SELECT COUNT(*) FROM texas_100_game_config"));
  }
  RoomUnderTest* room = OpenRoom(kFund);
  EXPECT_EQ(decimal_double(0.8), room->settings().priPool);
}

TEST_F(SettingsTest, PersonasOfTheRoomsMoneyTypeAreRead) {
  // The ids are added out of order and one belongs to the gold type, so the test finds persona 3
  // by its id and not by its place.
  AddPersona(7, kFund, 4000);
  AddPersona(3, kFund, 5000, "Three");
  AddPersona(9, kFund, 6000);
  AddPersona(11, kGold, 6000);
  RoomUnderTest* room = OpenRoom(kFund);
  ASSERT_EQ(3u, room->personas().size());
  const SysDealerInfo& three = room->personas().at(3);
  EXPECT_EQ("Three", three.name);
  EXPECT_EQ("icon3", three.icon);
  EXPECT_EQ(1, three.sex);
  EXPECT_EQ(decimal_double(5000), three.score);
  EXPECT_EQ(0u, room->personas().count(11));
}

TEST_F(SettingsTest, ChipValuesFollowTheSettingAndTheMoneyType) {
  struct Case {
    const char* setting;
    int gold_type;
    std::vector<int32_t> chips;
  };
  // In gold each chip is worth ten times the setting, so 1,5,10,50 becomes 10,50,100,500. A
  // trailing comma adds no chip of 0, and an empty setting gives no chips.
  const Case cases[] = {
      {"1,5,10,50", kFund, {1, 5, 10, 50}},
      {"1,5,10,50", kGold, {10, 50, 100, 500}},
      {"1,5,", kFund, {1, 5}},
      {"", kFund, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " in money type " + std::to_string(c.gold_type));
    SetChipSetting(c.setting);
    RoomUnderTest* room = OpenRoom(c.gold_type);
    AdvanceTo(5);  // rebuilt at the round start for the room's money type
    EXPECT_EQ(c.chips, room->chip_values());
    // With no chips both limits are 0; the check for empty also keeps front and back from being
    // called on an empty vector.
    EXPECT_EQ(c.chips.empty() ? 0 : c.chips.front(), room->GetMinBaseScore());
    EXPECT_EQ(c.chips.empty() ? 0 : c.chips.back(), room->GetMaxBaseSore());
  }
}

}  // namespace
}  // namespace hundredtest
