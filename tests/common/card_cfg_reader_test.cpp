/*
 * Checks how CardCfgReader loads two price tables from XML and prices a room from them.
 * GetCardCost picks the table by game id, then the row by game_max, and the two tables are built
 * the opposite way round. In the first, the aa price is flat and the creator's price depends on
 * the player count; in the second, the creator's price is flat and the aa price depends on the
 * count. Whatever finds no price costs 0.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Common/CfgReader/CardCfgReader.h"
#include "cfg_fixture.h"
#include "support/log_capture.h"

namespace {

constexpr int kHoldem = 23;
constexpr int kOmaha = 24;
constexpr int kShiSanShui = 8;

struct PriceCase {
  int game_max;
  bool cost_aa;
  int players;
  int game_id;
  int price;
};

// A reader that has loaded nothing must answer 0 instead of failing on the missing row.
TEST(CardCfgReader, UnloadedTablesPriceEveryRoomAtZero) {
  CardCfgReader reader;
  EXPECT_TRUE(reader.GetCardCfg().empty());
  EXPECT_TRUE(reader.GetCardCfgDN().empty());
  for (int game_id : {kHoldem, kOmaha, 25, 26}) {
    for (bool aa : {false, true}) {
      EXPECT_EQ(0, reader.GetCardCost(10, aa, 4, game_id));
    }
  }
}

TEST(CardCfgReader, PricesRoomsFromTheTableOfTheirGame) {
  CardCfgReader reader;
  reader.LoadCfg(cfgtest::Fixture("card_cost.xml").get());
  // Game 23 with aa and no players costs 0, while game 8 from the same table counts one player and
  // costs 11, so the lift from zero to one depends on the game and not on the table.
  const PriceCase cases[] = {
      // hold'em and the games sharing its table: second table
      {10, false, 4, kHoldem, 30},
      {10, true, 1, kHoldem, 11},
      {10, true, 7, kHoldem, 17},
      {10, true, 0, kHoldem, 0},
      {10, true, 8, kHoldem, 0},
      {4, false, 4, kHoldem, 0},       // no such row in the second table
      {10, true, 0, kShiSanShui, 11},  // no player count counts one player
      {10, true, 3, 21, 13},
      {10, false, 2, 9, 30},
      // every other game: first table
      {4, true, 3, kOmaha, 1},
      {4, false, 2, kOmaha, 2},
      {4, false, 6, kOmaha, 6},
      {4, false, 1, kOmaha, 0},
      {4, false, 7, kOmaha, 0},
      {8, false, 4, 25, 8},
      {8, false, 5, 25, 0},  // the row lists no price for five players
      {8, true, 9, 26, 2},
      {10, false, 4, kOmaha, 0},  // no such row in the first table
  };
  for (const PriceCase& c : cases) {
    EXPECT_EQ(c.price, reader.GetCardCost(c.game_max, c.cost_aa, c.players, c.game_id))
        << "games " << c.game_max << " aa " << c.cost_aa << " players " << c.players << " game "
        << c.game_id;
  }
}

TEST(CardCfgReader, LogsEveryRow) {
  testsupport::LogCapture log;
  CardCfgReader reader;
  reader.LoadCfg(cfgtest::Fixture("card_cost.xml").get());
  // The list is indexed by player count, starting at 0: position 4 holds 8, the price of an
  // eight-game room for four players, and positions without a price hold 0. The text is matched
  // exactly, down to the trailing comma.
  EXPECT_EQ(1, log.Count(google::GLOG_INFO,
                         "(INFO) LoadCfg|game_max:8,aa_pay_:2data.creater_pays_: [ 0, 0, 4, 6, "
                         "8, 0, 0,  ]"))
      << log.Dump();
  EXPECT_EQ(1, log.Count(google::GLOG_INFO,
                         "(INFO) LoadCfgDN|game_max_dn:10,creat_pay_dn:30data.aa_pays_dn: [ 0, "
                         "11, 12, 13, 14, 15, 16, 17,  ]"))
      << log.Dump();
}

// A load replaces the first table as a whole, so its two rows become one. A file without the
// second section leaves the second table from the earlier load in force.
TEST(CardCfgReader, SecondTableIsOptional) {
  testsupport::TempDir dir;
  CardCfgReader reader;
  reader.LoadCfg(cfgtest::Fixture("card_cost.xml").get());
  reader.LoadCfg(cfgtest::Inline(dir, R"(<card_cost><r game_max="2" aa_pay="9" creater_pay_2="1"
      creater_pay_3="1" creater_pay_4="1"/></card_cost>)")
                     .get());
  EXPECT_EQ(1u, reader.GetCardCfg().size());
  EXPECT_EQ(9, reader.GetCardCost(2, true, 2, kOmaha));
  EXPECT_EQ(30, reader.GetCardCost(10, false, 2, kHoldem));  // kept
}

// The last case has a valid first table and a broken second one. The first must stay unchanged
// too, so a load may store nothing until both sections have been read.
TEST(CardCfgReader, InvalidTablesThrowAndChangeNothing) {
  const struct {
    const char* name;
    const char* body;
    const char* error;
  } cases[] = {
      {"no section", R"(<card_cost_dn/>)", "ASSERT(card_cost == nullptr)"},
      {"row without creater_pay_4",
       R"(<card_cost><r game_max="2" aa_pay="1" creater_pay_2="1" creater_pay_3="1"/></card_cost>)",
       "creater_pay_4"},
      {"second-table row without aa_pay_7",
       R"(<card_cost><r game_max="2" aa_pay="1" creater_pay_2="1" creater_pay_3="1"
          creater_pay_4="1"/></card_cost><card_cost_dn><r game_max="1" creat_pay="1" aa_pay_1="1"
          aa_pay_2="1" aa_pay_3="1" aa_pay_4="1" aa_pay_5="1" aa_pay_6="1"/></card_cost_dn>)",
       "aa_pay_7"},
  };
  testsupport::TempDir dir;
  CardCfgReader reader;
  reader.LoadCfg(cfgtest::Fixture("card_cost.xml").get());
  for (const auto& c : cases) {
    try {
      reader.LoadCfg(cfgtest::Inline(dir, c.body).get());
      ADD_FAILURE() << c.name << ": no exception";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string::npos, std::string(e.what()).find(c.error))
          << c.name << ": " << e.what();
    }
    EXPECT_EQ(2u, reader.GetCardCfg().size()) << c.name;
    EXPECT_EQ(1u, reader.GetCardCfgDN().size()) << c.name;
  }
}

// A section that is present but has no rows fails a CHECK, which ends the process, instead of
// throwing as a malformed one does. EXPECT_DEATH runs the call in a child process, so the test
// itself goes on.
TEST(CardCfgReader, EmptyTablesStopTheProcess) {
  testsupport::TempDir dir;
  CardCfgReader reader;
  auto empty_first = cfgtest::Inline(dir, "<card_cost/>");
  EXPECT_DEATH(reader.LoadCfg(empty_first.get()), "Check failed: card_cost_.empty\\(\\) == false ");
  auto empty_second = cfgtest::Inline(dir, "<card_cost_dn/>");
  // Called directly because LoadCfg would throw first over the absent card_cost section.
  EXPECT_DEATH(reader.LoadCfgDN(empty_second.get()),
               "Check failed: card_cost_dn_.empty\\(\\) == false ");
}

}  // namespace
