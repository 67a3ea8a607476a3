// The start table shipped in sql/ (made by vantor-lottery-card-types) against the counts
// the odds engine makes itself.

#include <gtest/gtest.h>

#include "db/db_fixture.h"
#include "lottery/CardGeneratorLottery.h"
#include "lottery/LotteryCard.h"
#include "lottery/LotteryCardTypeDB.h"
#include "lottery_test_util.h"

namespace {

typedef CardGeneratorLottery Lottery;

// The rows are read through the data layer and LotteryCardTypeDB, so the tests check what the
// server would load.
class LotteryExampleDataTest : public dbtest::PrivateDbTest {
 protected:
  void SetUp() override {
    PrivateDbTest::SetUp();
    // A return inside the base SetUp does not leave this one, so a skip or failure there has to be
    // checked before the tables are loaded.
    if (IsSkipped() || HasFailure()) return;
    InitLayer({{"game_db", endpoints().mysql_database}});
    tables_.Load(layer_);
  }

  LotteryCardTypeDB tables_;
};

TEST_F(LotteryExampleDataTest, EveryStartInEitherOrderCountsEveryBoard) {
  Cards deck;
  Lottery::ResetMaskCards(deck, Cards());
  for (const CardPtr& first : deck) {
    for (const CardPtr& second : deck) {
      if (first->getName() == second->getName()) continue;
      const std::string key = PrintCards({first, second});
      const LotteryCardTypeDB::TypeRows& rows = tables_.FindCardType(key);
      int64_t boards = 0;
      for (const auto& [type, row] : rows) {
        ASSERT_EQ(2118760, row.sumcount) << key;
        ASSERT_TRUE(type >= Lottery::HighCard && type <= Lottery::StraightFlush)
            << key << " " << type;
        boards += row.count;
      }
      // Each of the C(50,5) = 2118760 boards falls in one type, so the counts must add up to the
      // whole; a start without rows leaves boards at 0 and fails here.
      ASSERT_EQ(2118760, boards) << key;
      // A pocket pair already beats a high card, so its rows must leave that type out, while an
      // unpaired start must have it.
      ASSERT_EQ(first->getFace() == second->getFace(), rows.count(Lottery::HighCard) == 0) << key;
    }
  }
}

TEST_F(LotteryExampleDataTest, StartsMatchTheirExactCounts) {
  for (const char* start : {"As Ah", "7c 2d", "Ts 9s", "5h Kd"}) {
    SCOPED_TRACE(start);
    const Cards cards = lotterytest::Hand(start);
    const Lottery::TypeCounts counts = Lottery::CountCompletions(cards);
    const LotteryCardTypeDB::TypeRows& rows = tables_.FindCardType(PrintCards(cards));
    for (int type = Lottery::HighCard; type <= Lottery::StraightFlush; ++type) {
      const auto row = rows.find(type);
      // A type that cannot occur has no row, such as a high card for As Ah, and is compared as 0.
      EXPECT_EQ(counts.by_type[type], row == rows.end() ? 0 : row->second.count) << type;
    }
  }
}

TEST_F(LotteryExampleDataTest, TheDefaultBankerPaysNinetyPercentOnEveryType) {
  for (int type = 1; type <= 10; ++type) EXPECT_EQ(9000, tables_.GetOddsRatio(type, 4242)) << type;
}

}  // namespace
