// The showdown order: comparing two hands, the winner groups and the best hands of one pot.

#include "dezhou/Showdown.h"

#include <gtest/gtest.h>

#include "poker/CardFactory.h"
#include "poker/EvaluatorFactory.h"

namespace {

constexpr char kBoard[] = "2c 7d 9h Js Kd";

// Seat `seat`'s hold'em hand of hole cards `hole` on `board`.
HsBasePtr Hand(int seat, const std::string& hole, const std::string& board = kBoard) {
  HsBasePtr hs = HsFactory::Create(23);
  const Cards hole_cards = CardFactory::MakePokerCards(hole);
  const Cards board_cards = CardFactory::MakePokerCards(board);
  GameLogicFactory::GetLogic(23)->getStrength(&hole_cards, &board_cards, hs);
  hs->setId(seat);
  return hs;
}

TEST(CompareDZTest, RankingThenDecidingFacesNeverSuits) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
    const char* why;
  };
  const Case cases[] = {
      {"Kc 3s", "Ah 4c", 1, "a pair beats ace high"},
      {"Ah Tc", "Ac 8s", 1, "same ranking: the first differing card decides"},
      {"Ah 3c", "Ad 3h", 0, "the same faces in other suits tie"},
      {"Ah 3c", "Ad 4h", 0, "a sixth card never plays"},
      {"Kc Ks", "Kh 2d", 1, "three kings beat two pairs"},
      {"Tc 8s", "Kc Ks", 1, "a straight beats a set"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.expected, CompareDZ(*Hand(1, c.a), *Hand(2, c.b))) << c.why;
    EXPECT_EQ(-c.expected, CompareDZ(*Hand(2, c.b), *Hand(1, c.a))) << c.why;
  }
}

TEST(WinnerGroupsTest, StrongestFirstTiesTogetherInTheirOrder) {
  // Seats 5 and 2 tie on a pair of aces; 4 and 1 tie on the board's king high.
  const std::vector<HsBasePtr> hands = {Hand(4, "3c 4c"), Hand(5, "Ah 3d"), Hand(1, "4h 3s"),
                                        Hand(2, "As 3h"), Hand(3, "Tc 8s")};
  const std::vector<std::vector<int>> expected = {{3}, {5, 2}, {4, 1}};
  EXPECT_EQ(expected, WinnerGroups(hands));
  EXPECT_TRUE(WinnerGroups({}).empty());
}

TEST(BestSeatsTest, EveryTieOfTheBestInTheGivenOrder) {
  EXPECT_EQ(std::vector<int>({1, 3}),
            BestSeats({Hand(1, "As 3h"), Hand(2, "3c 4c"), Hand(3, "Ah 3d")}));
  EXPECT_EQ(std::vector<int>({3}),
            BestSeats({Hand(1, "As 3h"), Hand(2, "Ad 3h"), Hand(3, "Tc 8s")}));
  EXPECT_TRUE(BestSeats({}).empty());
}

}  // namespace
