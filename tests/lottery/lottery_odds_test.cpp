/*
 * Pins what CardGeneratorLottery counts and pays for a set of known cards. The first tests compare
 * the number of completions of each hand type with fixed figures. The odds tests write start rows
 * and banker ratios, load them, then ask GetOdds, which returns odds in tenths and leaves the
 * bettable types in a list kept by the fixture. Two cards are priced from the loaded start rows,
 * five or six by counting completions, and the other sizes tried are refused with a logged error.
 */
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "lottery/CardGeneratorLottery.h"
#include "lottery_tables_fixture.h"
#include "lottery_test_util.h"
#include "support/log_capture.h"

namespace {

typedef CardGeneratorLottery Lottery;

using lotterytest::Hand;
using lotterytest::LotteryTablesTest;

// The nine types with the given odds, 0 for the others.
LotteryOdds OddsOf(const std::map<int, int>& offered) {
  LotteryOdds odds;
  for (int type = 1; type <= 9; ++type) odds[type] = 0;
  for (const auto& [type, value] : offered) odds[type] = value;
  return odds;
}

// The map iterates by ascending key, so comparing this with enabled_ also demands that GetOdds
// lists the types in ascending order.
std::vector<int> TypesOf(const std::map<int, int>& offered) {
  std::vector<int> types;
  for (const auto& [type, value] : offered) types.push_back(type);
  return types;
}

// ---- Counting completions ----

struct CountCase {
  // Five known cards leave C(47,2) = 1081 completions, six leave 46, and seven are just the hand
  // itself. Types absent from by_type must count 0.
  const char* known;
  int64_t total;
  std::map<int, int64_t> by_type;
};

TEST(LotteryCompletionsTest, EveryCompletionIsCountedOnce) {
  const CountCase cases[] = {
      {"Ah Kh Qh Jh 2c", 1081, {{1, 189}, {2, 315}, {3, 78}, {4, 13}, {5, 108}, {6, 332}, {9, 46}}},
      {"Ah Kh Qh Jh 2c 7d", 46, {{1, 18}, {2, 16}, {5, 3}, {6, 8}, {9, 1}}},
      {"9s 9d 9h 4c 4d", 1081, {{7, 1034}, {8, 47}}},
      {"2c 7d 9h Js Kc", 1081, {{1, 416}, {2, 528}, {3, 90}, {4, 15}, {5, 32}}},
      {"4c Ah 2c 7s 7h 2d", 46, {{3, 42}, {7, 4}}},
      {"9s 9d 9h 9c 4d", 1081, {{8, 1081}}},
      {"9s 9d 9h 9c 4d 3c 2s", 1, {{8, 1}}},
      // A card outside the deck (a configured test card) is classified all the same.
      {"Tw Jh Qh Kh Ah 2c", 47, {{5, 38}, {6, 8}, {9, 1}}},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.known);
    const Lottery::TypeCounts counts = Lottery::CountCompletions(Hand(c.known));
    EXPECT_EQ(c.total, counts.total);
    for (int type = 0; type < Lottery::MaxValue; ++type) {
      const auto expected = c.by_type.find(type);
      EXPECT_EQ(expected == c.by_type.end() ? 0 : expected->second, counts.by_type[type]) << type;
    }
  }
}

TEST(LotteryCompletionsTest, AStartCountsEveryBoard) {
  const Lottery::TypeCounts counts = Lottery::CountCompletions(Hand("As Ah"));
  EXPECT_EQ(2118760, counts.total);
  // Both other aces with any three of the remaining 48 cards make C(48,3) = 17296 boards; four of
  // another rank with any fifth card add 12 x 46 = 552.
  EXPECT_EQ(17848, counts.by_type[Lottery::FourOfAKind]);
  // Spades and hearts give 98 each: 46 boards complete the ace-high run, 46 the ace-low one and 8
  // hold a run without the ace, less 2 counted twice. Clubs and diamonds give 10 each.
  EXPECT_EQ(216, counts.by_type[Lottery::StraightFlush]);
  EXPECT_EQ(0, counts.by_type[Lottery::HighCard]);
}

// ---- Odds ----

class LotteryOddsTest : public LotteryTablesTest {
 protected:
  static constexpr int kFair = 1;    // pays 10000 on every type
  static constexpr int kNinety = 2;  // pays 9000 on every type

  void SetUp() override {
    LotteryTablesTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    SetRatioForAllTypes(kFair, 10000);
    SetRatioForAllTypes(kNinety, 9000);
  }

  LotteryOdds Odds(const std::string& cards, int mid) {
    return Lottery::GetOdds(Hand(cards), enabled_, mid, tables_);
  }

  // Starts with a type no test expects, so a call that left the list uncleared would show in the
  // comparison.
  std::vector<int> enabled_ = {42};  // cleared by every call
};

struct OddsCase {
  const char* known;
  int mid;
  std::map<int, int> offered;  // type -> odds of every bettable type
};

TEST_F(LotteryOddsTest, FlopAndTurnOddsOverEveryCompletion) {
  AddStart("As,Kd", {{1, 1, 2}});
  Load();
  // Odds are (total - count) / count x ratio, in tenths and cut down: 189 high cards of 1081 give
  // 892 / 189 = 4.719, hence 47, and with the 0.9 ratio 4.247, hence 42.
  const OddsCase cases[] = {
      {"Ah Kh Qh Jh 2c", kFair, {{1, 47}, {2, 24}, {3, 128}, {4, 821}, {5, 90}, {6, 22}, {9, 225}}},
      {"Ah Kh Qh Jh 2c",
       kNinety,
       {{1, 42}, {2, 21}, {3, 115}, {4, 739}, {5, 81}, {6, 20}, {9, 202}}},
      {"Ah Kh Qh Jh 2c 7d", kFair, {{1, 15}, {2, 18}, {5, 143}, {6, 47}, {9, 450}}},
      // 28 / 18 x 0.9 in single precision is just below 1.4.
      {"Ah Kh Qh Jh 2c 7d", kNinety, {{1, 13}, {2, 16}, {5, 128}, {6, 42}, {9, 405}}},
      // The full house pays 0.045: not offered.
      {"9s 9d 9h 4c 4d", kFair, {{8, 220}}},
      {"2c 7d 9h Js Kc", kNinety, {{1, 14}, {2, 9}, {3, 99}, {4, 639}, {5, 295}}},
      // Two pair pays 0.095: raised to a tenth.
      {"4c Ah 2c 7s 7h 2d", kFair, {{3, 1}, {7, 105}}},
      // Certain: nothing to bet on.
      {"9s 9d 9h 9c 4d", kFair, {}},
      // A banker without ratios of his own pays banker 0's, none here.
      {"Ah Kh Qh Jh 2c", 5, {}},
  };
  for (const OddsCase& c : cases) {
    SCOPED_TRACE(std::string(c.known) + " mid " + std::to_string(c.mid));
    EXPECT_EQ(OddsOf(c.offered), Odds(c.known, c.mid));
    EXPECT_EQ(TypesOf(c.offered), enabled_);
  }
}

TEST_F(LotteryOddsTest, OddsJustUnderATenthAreRaisedAndLowerOnesDropped) {
  AddStart("As,Kd", {{1, 1, 2}});
  SetRatios(3, {{7, 19000}});  // full house 47 / 1034 x 1.9 = 0.086
  SetRatios(4, {{7, 17500}});  // 0.0795
  SetRatios(6, {{7, 17000}});  // 0.077
  Load();
  // At 0.086 the type is raised to 0.1 and stays bettable, while 0.0795 below is dropped although
  // it would also round to 0.1.
  EXPECT_EQ(1, Odds("9s 9d 9h 4c 4d", 3).at(7));
  EXPECT_EQ(std::vector<int>{7}, enabled_);
  for (int mid : {4, 6}) {
    EXPECT_EQ(0, Odds("9s 9d 9h 4c 4d", mid).at(7)) << mid;
    EXPECT_TRUE(enabled_.empty()) << mid;
  }
}

TEST_F(LotteryOddsTest, PreflopOddsFromTheStartRows) {
  // Each row is type, count and sum. Type 1 gives 19 x 0.95 = 18.05, hence 180; type 2 gives 1 x
  // 0.9, just under 0.9 in single precision, hence 8; type 4 is certain at 10 of 10 and pays
  // nothing.
  AddStart(
      "Ah,Kd",
      {{1, 100000, 2000000}, {2, 1000000, 2000000}, {3, 3, 10}, {4, 10, 10}, {10, 1, 2000000}});
  SetRatios(7, {{1, 9500}, {2, 9000}, {3, 10000}, {4, 10000}, {10, 10000}});
  Load();
  const std::map<int, int> offered = {{1, 180}, {2, 8}, {3, 23}};
  for (const char* start : {"Ah Kd", "Kd Ah"}) {
    SCOPED_TRACE(start);
    LotteryOdds expected = OddsOf(offered);
    expected[10] = 19999990;  // set by its row, never offered: no deal ends a royal flush
    EXPECT_EQ(expected, Odds(start, 7));
    EXPECT_EQ(TypesOf(offered), enabled_);
  }
}

TEST_F(LotteryOddsTest, PreflopRowsWithoutFiniteOddsGiveNone) {
  // Type 1 has a zero count to divide by, type 2 counts more than its sum, type 4 has a negative
  // count and type 5 a negative ratio. Each logs an error, while type 3 still pays 7 / 3, hence
  // 23.
  AddStart("Ah,Kd", {{1, 0, 10}, {2, 11, 10}, {3, 3, 10}, {4, -2, 10}, {5, 3, 10}});
  SetRatios(7, {{1, 10000}, {2, 10000}, {3, 10000}, {4, 10000}, {5, -10000}});
  Load();
  testsupport::LogCapture log;
  EXPECT_EQ(OddsOf({{3, 23}}), Odds("Ah Kd", 7));
  EXPECT_EQ(std::vector<int>{3}, enabled_);
  EXPECT_EQ(4, log.Count(google::GLOG_ERROR, " gives no odds")) << log.Dump();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR,
                         "(ERROR) GetOdds|key:Ah,Kd,cardtype:1,count:0,sum_count:10,ratio:10000 "
                         "gives no odds"))
      << log.Dump();
}

TEST_F(LotteryOddsTest, APocketPairNeverOffersAHighCard) {
  AddStart("Ah,Ad", {{1, 100, 1000}, {2, 100, 1000}});
  SetRatioForAllTypes(0, 10000);
  Load();
  EXPECT_EQ(OddsOf({{1, 90}, {2, 90}}), Odds("Ad Ah", 3));
  // The high card gets odds from its row, (1000 - 100) / 100 = 9.0, but a start that is already a
  // pair cannot end as one, so it stays off the list.
  EXPECT_EQ(std::vector<int>{2}, enabled_);
}

TEST_F(LotteryOddsTest, AnUnknownStartOffersNothing) {
  AddStart("Ah,Kd", {{1, 100, 1000}});
  Load();
  testsupport::LogCapture log;
  EXPECT_EQ(OddsOf({}), Odds("2c 7d", kFair));
  EXPECT_TRUE(enabled_.empty());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "lottery_card_type.key:2c,7d not exist"))
      << log.Dump();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) GetOdds|key:2c,7d cardtype error"))
      << log.Dump();
}

TEST_F(LotteryOddsTest, OtherCountsOfferNothing) {
  Load();
  const struct {
    const char* cards;
    const char* line;
  } cases[] = {
      {"Ah Kh Qh Jh 2c 7d 9s", "(ERROR) GetOdds|current_cards.size == 7 error"},
      {"Ah Kh Qh", "(ERROR) GetOdds|current_cards.size:3 error"},
      {"", "(ERROR) GetOdds|current_cards.size:0 error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    testsupport::LogCapture log;
    EXPECT_EQ(OddsOf({}), Odds(c.cards, kFair));
    // The list must be emptied on the refused path too; only the first case meets the initial 42.
    EXPECT_TRUE(enabled_.empty());
    EXPECT_EQ(1, log.Count(google::GLOG_ERROR, c.line)) << log.Dump();
  }
}

}  // namespace
