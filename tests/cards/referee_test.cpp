/*
 * Checks how Referee ranks hands, compares two strengths and arranges cards for showing. The game
 * type passed to getStrength picks the rules: the tests read games 21 and 22 through m_iRank
 * alone, and game 10 through handstrength_ as well. The comparing and showing tests set
 * HandStrength fields by hand, so they do not depend on the ranking.
 */
#include "poker/Referee.h"

#include <gtest/gtest.h>

#include "card_test_util.h"

using cardtest::Hand;
using cardtest::Names;

namespace {

int RankOf(int game_type, const std::string& names, int special = Referee::kSpecialAll) {
  card_data_t record;
  record.cards_ = Hand(names);
  Referee::getStrength(game_type, record, special);
  EXPECT_EQ(names, Names(record.cards_)) << "the record's cards keep their order";
  return record.m_iRank;
}

struct RankRow {
  const char* cards;
  int rank;
};

}  // namespace

// An ace ends a straight on either side, so A-2-3 and Q-K-A both rank 3, but a straight does not
// wrap: K-A-2 falls to 1.
TEST(RefereeTest, ThreeCardGameTable) {
  const RankRow rows[] = {
      {"7h 7s 7c", 6}, {"Qh Kh Ah", 5}, {"3d Ad 2d", 5}, {"2h 9h Kh", 4}, {"2c Ad 3h", 3},
      {"Qc Kd Ah", 3}, {"Kd Ah 2c", 1}, {"9c 9d Kh", 2}, {"2c Kd Kh", 2}, {"2c 5d Kh", 1},
  };
  for (const RankRow& row : rows) EXPECT_EQ(row.rank, RankOf(21, row.cards)) << row.cards;
}

// Without a special hand, three cards summing to a multiple of 10 are set aside and the other two
// give the rank: 5 + 5 + K (10) is 20, so 3 + 4 ranks 7, and 3 + 7 ranks 10, not 0. When two
// special hands fit, the higher counts: four kings and a queen rank 16, not 15.
TEST(RefereeTest, BullGameTable) {
  const RankRow rows[] = {
      {"2c 3c 4c 5c 6c", 18}, {"Tc Jc Qc Kc Ac", 18}, {"Ad Ah 2c 2s 4d", 17},
      {"Tc Jd Qh Kc Ks", 16}, {"Kc Kd Kh Ks Qd", 16}, {"7c 7d 7h 7s 2d", 15},
      {"9c 9d 9h 5s 5d", 14}, {"2h 7h 9h Jh Kh", 13}, {"3c 4d 5h 6s 7d", 12},
      {"Ad 2c 3h 4s 9d", 0},  {"5c 5d Kh 3s 4d", 7},  {"5c 5d Kh 3s 7d", 10},
      {"5c 5d Kh 3s 6d", 9},  {"Ac 2d 3h 4s 6d", 6},
  };
  for (const RankRow& row : rows) EXPECT_EQ(row.rank, RankOf(22, row.cards)) << row.cards;
}

TEST(RefereeTest, BullSpecialHandsNeedTheirMaskBit) {
  EXPECT_EQ(10, RankOf(22, "2c 3c 4c 5c 6c", 0));  // 2 + 3 + 5 is a bull, total 20
  EXPECT_EQ(13, RankOf(22, "2c 3c 4c 5c 6c", Referee::kSpecialFlush));
  EXPECT_EQ(12, RankOf(22, "2c 3c 4c 5c 6c", Referee::kSpecialStraight));
  EXPECT_EQ(0, RankOf(22, "9c 9d 9h 5s 5d", 0));  // no three values make a multiple of 10
}

TEST(RefereeTest, PointsGame) {
  card_data_t threes;
  threes.cards_ = Hand("3c 3d 3h");
  Referee::getStrength(10, threes, 0);
  EXPECT_EQ(0, threes.m_iRank);
  EXPECT_TRUE(threes.handstrength_.three_same_);
  EXPECT_EQ(10, threes.handstrength_.rate_);
  EXPECT_EQ(30, threes.handstrength_.value_);

  // Points add up modulo 10 with faces as 0: 7 + 8 is 15, so the value is 5. A triple is the
  // exception: its m_iRank stays 0 and its worth is in value_.
  const struct {
    const char* cards;
    bool triple;
    int rate, value, rank;
  } rows[] = {
      {"8c 8d 8h", true, 5, 8, 0}, {"2h 5h Kh", false, 3, 7, 7}, {"7s 8s", false, 2, 5, 5},
      {"Qs Qd", false, 2, 0, 0},   {"4c 9d", false, 1, 3, 3},    {"Ac 4d 6h", false, 1, 1, 1},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.cards);
    card_data_t record;
    // Preset to true so that the rows without a triple prove getStrength clears the flag.
    record.handstrength_.three_same_ = true;
    record.cards_ = Hand(row.cards);
    Referee::getStrength(10, record, 0);
    EXPECT_EQ(row.triple, record.handstrength_.three_same_);
    EXPECT_EQ(row.rate, record.handstrength_.rate_);
    EXPECT_EQ(row.value, record.handstrength_.value_);
    EXPECT_EQ(row.rank, record.m_iRank);
  }
}

TEST(RefereeTest, OtherGameTypesChangeNothing) {
  card_data_t record;
  record.cards_ = Hand("7h 7s 7c");
  record.m_iRank = 42;
  Referee::getStrength(23, record, 15);
  EXPECT_EQ(42, record.m_iRank);
}

TEST(RefereeTest, CompareTriplesFirstThenValue) {
  HandStrength triple;
  triple.three_same_ = true;
  triple.value_ = 3;
  HandStrength nine;
  nine.value_ = 9;
  HandStrength other_nine;
  other_nine.value_ = 9;
  EXPECT_EQ(1, Referee::Compare(triple, nine));
  EXPECT_EQ(-1, Referee::Compare(nine, triple));
  EXPECT_EQ(0, Referee::Compare(nine, other_nine));
  HandStrength eight;
  eight.value_ = 8;
  EXPECT_EQ(1, Referee::Compare(nine, eight));
  EXPECT_TRUE(CompareAdaptation(nullptr, nine, eight));
  // Equal hands must give false, as a sort predicate needs a strict order.
  EXPECT_FALSE(CompareAdaptation(nullptr, nine, other_nine));
}

TEST(RefereeTest, ShowCardsPutFourOfAKindFirst) {
  HandStrength quads;
  quads.ranking_ = 15;
  quads.cards_ = Hand("2d 7c 7d 7h 7s");
  // The card already in the output shows that SortByShowCards appends and does not replace.
  Cards shown = Hand("As");
  SortByShowCards(quads, shown);
  EXPECT_EQ("As 7c 7d 7h 7s 2d", Names(shown));

  quads.cards_ = Hand("7c 7d 7h 7s Kd");
  Cards in_order;
  SortByShowCards(quads, in_order);
  EXPECT_EQ("7c 7d 7h 7s Kd", Names(in_order));

  HandStrength other;
  other.ranking_ = 14;
  other.cards_ = Hand("2d 7c 7d 7h 7s");
  Cards same;
  SortByShowCards(other, same);
  EXPECT_EQ("2d 7c 7d 7h 7s", Names(same));
}
