/*
 * Checks the amounts RoomLimits works out from a room's options and the official flag, and how it
 * reads an amount from text. A table of cases is turned into options, and the resulting limits are
 * compared one by one.
 */
#include "src/RoomLimits.h"

#include <gtest/gtest.h>

#include "Common/game_client.pb.h"

namespace {

struct LimitCase {
  const char* what;
  int game_id;
  const char* small_blind;
  const char* base_score;
  float min_multiple;
  float max_multiple;
  bool official;
  double min_gold;
  double max_gold;
  double min_bubi;
  double win_top;
  // False where the minimum is 0 or lies above the maximum.
  bool buy_in_possible;
};

proto::CProtoPlayType Options(const LimitCase& c) {
  proto::CProtoPlayType options;
  options.mutable_m_comm()->set_m_gameid(c.game_id);
  options.mutable_m_comm()->set_m_basescore(c.base_score);
  options.mutable_m_dezhou()->set_m_small_blind(c.small_blind);
  options.mutable_m_dezhou()->set_m_min_multiple(c.min_multiple);
  options.mutable_m_dezhou()->set_m_max_multiple(c.max_multiple);
  return options;
}

// In hold'em and Omaha the minimum is blind x 200 x multiple: 5 x 200 x 2 = 2000. Big Pineapple
// takes base score x 100 x multiple. min_bubi is 40% of the minimum and the win top is 500 blinds.
// Only the maximum cuts the blind to tenths: 0.25 gives a minimum of 50 but a maximum of 0.2 x 200
// = 40, and no buy-in fits.
TEST(RoomLimitsTest, BuyInTopUpAndWinTopFollowTheOptions) {
  const LimitCase cases[] = {
      {"private hold'em", 23, "1", "0", 1, 2, false, 200, 400, 80, 500, true},
      {"official hold'em with a blind of 1 halves the minimum only", 23, "1", "0", 1, 2, true,
       100, 400, 40, 500, true},
      {"official room with another blind", 23, "2", "0", 1, 2, true, 400, 800, 160, 1000, true},
      {"Omaha as hold'em", 24, "5", "0", 2, 4, false, 2000, 4000, 800, 2500, true},
      {"the maximum cuts the blind to tenths first", 23, "0.25", "0", 1, 1, false, 50, 40, 20,
       125, false},
      {"minimum 25 gives a top-up minimum of 10", 23, "0.125", "0", 1, 2, false, 25, 40, 10,
       62.5, true},
      {"Big Pineapple counts the base score", 25, "5", "2", 1, 3, false, 200, 600, 80, 2500, true},
      {"Big Pineapple official room ignores the blind rule", 25, "1", "2", 1, 1, true, 200, 200,
       80, 500, true},
      {"an unreadable blind is 0", 23, "abc", "0", 1, 2, false, 0, 0, 0, 0, false},
      {"a blind that is no finite number is 0", 23, "inf", "0", 1, 2, false, 0, 0, 0, 0, false},
      {"a zero minimum multiple", 23, "1", "0", 0, 2, false, 0, 400, 0, 500, false},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.what);
    RoomLimits limits(Options(c), c.official);
    EXPECT_EQ(decimal_double(c.min_gold), limits.MinGold()) << limits.MinGold();
    EXPECT_EQ(decimal_double(c.max_gold), limits.MaxGold()) << limits.MaxGold();
    EXPECT_EQ(decimal_double(c.min_bubi), limits.MinBubi()) << limits.MinBubi();
    EXPECT_EQ(decimal_double(c.win_top), limits.WinTop()) << limits.WinTop();
    EXPECT_EQ(c.buy_in_possible, limits.BuyInPossible());
  }
}

// Leading blanks and trailing text are tolerated, unlike in isNum. Text without a finite number
// reads as 0, which then makes a buy-in impossible.
TEST(RoomLimitsTest, ParseAmountReadsTheLeadingNumber) {
  EXPECT_EQ(2.5, RoomLimits::ParseAmount("2.5"));
  EXPECT_EQ(3, RoomLimits::ParseAmount(" 3abc"));
  EXPECT_EQ(0, RoomLimits::ParseAmount(""));
  EXPECT_EQ(0, RoomLimits::ParseAmount("nan"));
  EXPECT_EQ(0, RoomLimits::ParseAmount("1e999"));
}

}  // namespace
