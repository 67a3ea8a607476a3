/*
 * Tests how finished and partly filled rows are ranked, scored and compared, and what follows from
 * that for the whole hand. Each row is ranked on its own into a RoadInfo, which keeps the ordered
 * cards, the ranking and the royalty points. Comparing the ranked rows tells whether the hand is
 * fouled, and that result decides whether the hand can earn fantasy, so ranking must come before
 * the foul check and the foul check before fantasy. The last tests cover the debug text, clearing
 * a hand and the factories.
 */
#include <gtest/gtest.h>

#include "bp_test_util.h"
#include "poker/EvaluatorFactory.h"
#include "support/log_capture.h"

using bptest::DealAndPlace;
using bptest::Finished;
using bptest::RankRow;
using cardtest::Hand;
using cardtest::Names;

namespace {

typedef HandStrengthBase HS;

TEST(BigPineaRowTest, RanksRowsWithRoyalties) {
  struct Row {
    int id;
    const char* cards;
    HS::Ranking ranking;
    const char* ordered;
    int max_face;
    int points;
  } rows[] = {
      // Front row: pairs from Sixes up and every three of a kind score.
      {1, "Qs Qd 7c", HS::OnePair, "Qs Qd 7c", 12, 7},
      {1, "2c Kh Kd", HS::OnePair, "Kh Kd 2c", 13, 8},
      {1, "Ah 3c Ad", HS::OnePair, "Ah Ad 3c", 1, 9},
      {1, "6d 6s 2c", HS::OnePair, "6s 6d 2c", 6, 1},
      {1, "5c 5d 9h", HS::OnePair, "5c 5d 9h", 5, 0},
      {1, "2c 2d 2h", HS::ThreeOfAKind, "2h 2c 2d", 2, 10},
      {1, "Kc Kd Kh", HS::ThreeOfAKind, "Kh Kc Kd", 13, 21},
      {1, "Ac Ad Ah", HS::ThreeOfAKind, "Ah Ac Ad", 1, 22},
      {1, "Ac Kd 9h", HS::HighCard, "Ac Kd 9h", 1, 0},
      // Middle row.
      {2, "Ah Ad 7c 5d 2s", HS::OnePair, "Ah Ad 7c 5d 2s", 1, 0},
      {2, "2c Ah Kd Ad 2s", HS::TwoPair, "Ah Ad 2s 2c Kd", 1, 0},
      {2, "Qc Qd Qh As 4d", HS::ThreeOfAKind, "Qh Qc Qd As 4d", 12, 2},
      {2, "Ah 2c 3d 4h 5s", HS::Straight, "5s 4h 3d 2c Ah", 5, 4},
      {2, "9c 2c Jc 4c 5c", HS::Flush, "Jc 9c 5c 4c 2c", 11, 8},
      {2, "3c 3d 3h Ks Kd", HS::FullHouse, "3h 3c 3d Ks Kd", 3, 12},
      {2, "8c 8d 8h 8s Ad", HS::FourOfAKind, "8s 8h 8c 8d Ad", 8, 20},
      {2, "9d Td Jd Qd Kd", HS::StraightFlush, "Kd Qd Jd Td 9d", 13, 30},
      {2, "Th Jh Ah Qh Kh", HS::RoyalFlush, "Ah Kh Qh Jh Th", 1, 50},
      {2, "Kd Ah 2c 3d 4h", HS::HighCard, "Ah Kd 4h 3d 2c", 1, 0},
      // Back row.
      {3, "Qc Qd Qh As 4d", HS::ThreeOfAKind, "Qh Qc Qd As 4d", 12, 0},
      {3, "Ah 2c 3d 4h 5s", HS::Straight, "5s 4h 3d 2c Ah", 5, 2},
      {3, "9c 2c Jc 4c 5c", HS::Flush, "Jc 9c 5c 4c 2c", 11, 4},
      {3, "3c 3d 3h Ks Kd", HS::FullHouse, "3h 3c 3d Ks Kd", 3, 6},
      {3, "8c 8d 8h 8s Ad", HS::FourOfAKind, "8s 8h 8c 8d Ad", 8, 10},
      {3, "Ac 2c 3c 4c 5c", HS::StraightFlush, "5c 4c 3c 2c Ac", 5, 15},
      {3, "Th Jh Ah Qh Kh", HS::RoyalFlush, "Ah Kh Qh Jh Th", 1, 25},
  };
  for (const Row& row : rows) {
    RoadInfo road = RankRow(row.id, row.cards);
    EXPECT_EQ(row.ranking, road.getRanking()) << row.id << ": " << row.cards;
    // Cards that form the ranking come first, then the rest from high to low. Equal faces are
    // ordered spades, hearts, clubs, diamonds, which makes the expected text exact.
    EXPECT_EQ(row.ordered, Names(road.GetRoadCards())) << row.id << ": " << row.cards;
    // An Ace is reported as face 1 even where it counts high, as in a pair of Aces or a royal
    // flush. In 5-4-3-2-A the highest face is 5.
    EXPECT_EQ(row.max_face, road.GetMaxFace()) << row.id << ": " << row.cards;
    // The same five cards score by row: a straight gives 4 in the middle and 2 in back, and three
    // of a kind gives 2 in the middle but nothing in back. In front a pair scores its face less 5
    // from Sixes up, so Queens give 12 - 5 = 7, and Aces count as 14 and give 9.
    EXPECT_EQ(row.points, road.GetRankingScore()) << row.id << ": " << row.cards;
  }
}

// The deciding cards are those that make the ranking, and the kickers are what is left. Two pair
// leaves one kicker, while a full house or a straight uses all five cards and leaves none.
TEST(BigPineaRowTest, SplitsDecidingCardsFromKickers) {
  struct Row {
    int id;
    const char* cards;
    const char* rank;
    const char* kicker;
  } rows[] = {
      {1, "Kh 2c Kd", "Kh Kd", "2c"},
      {2, "2c Ah Kd Ad 2s", "Ah Ad 2s 2c", "Kd"},
      {2, "3c 3d 3h Ks Kd", "3h 3c 3d Ks Kd", ""},
      {2, "8c 8d 8h 8s Ad", "8s 8h 8c 8d", "Ad"},
      {3, "Ah 2c 3d 4h 5s", "5s 4h 3d 2c Ah", ""},
  };
  for (const Row& row : rows) {
    RoadInfo road = RankRow(row.id, row.cards);
    EXPECT_EQ(row.rank, Names(road.GetRank())) << row.cards;
    EXPECT_EQ(row.kicker, Names(road.GetKicker())) << row.cards;
  }
}

TEST(BigPineaRowTest, OtherCountsStayUnranked) {
  HandStrengthBp hand;
  Cards four = Hand("Ah Kd Qc Js");
  RoadInfo road;
  road.SetRoadID(2);
  // Four cards are not a complete middle row. The call reports -1 and leaves the row without a
  // ranking.
  EXPECT_EQ(-1, hand.analysis(four, road));
  EXPECT_EQ(HS::INVALID_RANKING, road.getRanking());
}

TEST(BigPineaRowTest, RankedRowIsNotRankedAgain) {
  HandStrengthBp hand;
  RoadInfo road = RankRow(3, "Th Jh Ah Qh Kh");
  Cards other = Hand("2c 3d 4h 5s 7c");
  // Once a row has a ranking, a further call returns 0 and ignores the cards it is given.
  // 2-3-4-5-7 would otherwise turn the royal flush into a high card worth nothing.
  EXPECT_EQ(0, hand.analysis(other, road));
  EXPECT_EQ(HS::RoyalFlush, road.getRanking());
  EXPECT_EQ(25, road.GetRankingScore());
}

// The Ace may end a straight at either side, above the King or below the Two, but a run cannot
// pass through it: K-A-2-3-4 and Q-K-A-2-3 are no straights.
TEST(BigPineaRowTest, StraightNeedsFiveConsecutiveFaces) {
  struct Row {
    const char* cards;
    bool straight;
  } rows[] = {
      {"Ah Kd Qc Js Th", true}, {"5s 4h 3d 2c Ah", true},  {"Kd Ah 2c 3d 4h", false},
      {"9c 8d 7h 6s 5c", true}, {"9c 8d 7h 6s 4c", false}, {"Qc Kd Ah 2s 3c", false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.straight, HandStrengthBp::check_line(Hand(row.cards))) << row.cards;
  }
  // The capture has to exist before the two calls below, which log an error when the number of
  // cards is not five. Both then answer false, even for six cards that are all spades.
  testsupport::LogCapture log;
  EXPECT_FALSE(HandStrengthBp::check_line(Hand("5s 4h 3d 2c")));
  EXPECT_FALSE(HandStrengthBp::check_same_color(Hand("5s 4s 3s 2s 6s 7s")));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) check_arr_line|newcards.size():4"))
      << log.Dump();
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) check_arr_same_color|newcards.size():6"))
      << log.Dump();
}

TEST(BigPineaRowTest, SortsAcesFirstOrLast) {
  Cards cards = Hand("Ad 9c Kh As 5d");
  HandStrengthBp::SortCard(&cards, 0);
  EXPECT_EQ("As Ad Kh 9c 5d", Names(cards));
  // Mode 1 moves the Aces behind the lowest card and leaves the rest in descending order. As stays
  // ahead of Ad in both modes, because the suit order does not change.
  HandStrengthBp::SortCard(&cards, 1);
  EXPECT_EQ("Kh 9c 5d As Ad", Names(cards));
}

TEST(BigPineaRowTest, IncompleteRowsShowSortedCardsUntilComplete) {
  HandStrengthBp hand;
  EXPECT_EQ(0, DealAndPlace(hand, "2c Ah 9d 9s Kc", "2c", "", "Ah 9d 9s Kc"));
  EXPECT_EQ(HS::INVALID_RANKING, hand.GetRoads(3).getRanking());
  // Four cards in back have no ranking yet but are already sorted for display. The middle row got
  // no card and so has no entry at all.
  EXPECT_EQ("Ah Kc 9s 9d", Names(hand.GetRoads(3).GetRoadCards()));
  EXPECT_EQ(3, hand.GetRoads(3).GetRoadID());
  EXPECT_EQ(0u, hand.GetRoads().count(2));

  EXPECT_EQ(0, DealAndPlace(hand, "9h 3d 4c", "", "", "9h"));
  // The fifth card completes the row, so it is ranked now and its order changes: the three Nines
  // move ahead of Ah and Kc.
  EXPECT_EQ(HS::ThreeOfAKind, hand.GetRoads(3).getRanking());
  EXPECT_EQ("9s 9h 9d Ah Kc", Names(hand.GetRoads(3).GetRoadCards()));
  EXPECT_EQ("3d 4c", Names(hand.GetDiscardCards()));
}

// The ranking is compared first, then the ordered faces one by one for as many cards as the
// shorter row has. Kh Kd 4c against Ks Kc 4d 3h 2s is equal after three cards, so 3h and 2s do not
// count; with 5c in front the third card decides for the front row. Suits never separate the rows
// here.
TEST(BigPineaRowTest, RowOrderComparesOverTheShorterRow) {
  struct Row {
    int id;
    const char* lower;
    int higher_id;
    const char* higher;
    int expected;
  } rows[] = {
      {1, "Kh Kd 4c", 2, "Ks Kc 4d 3h 2s", 0},
      {1, "Kh Kd 5c", 2, "Ks Kc 4d 3h 2s", 1},
      {1, "Kh Kd 5c", 2, "Ks Kc Jd 9h 4s", -1},
      {1, "2h 2d 2c", 2, "As Ac Kd Kh 4s", 1},  // trips beat two pair, three cards or five
      {2, "5s 4h 3d 2c Ah", 3, "6s 5h 4d 3c 2h", -1},
      {2, "Ah Kh 9h 6h 3h", 3, "As Ks 9s 6s 3s", 0},
  };
  for (const Row& row : rows) {
    RoadInfo lower = RankRow(row.id, row.lower), higher = RankRow(row.higher_id, row.higher);
    EXPECT_EQ(row.expected, lower.Compare(higher)) << row.lower << " / " << row.higher;
    // Swapping the two rows must flip the sign, or the outcome would depend on which row is asked.
    EXPECT_EQ(-row.expected, higher.Compare(lower)) << row.lower << " / " << row.higher;
  }
  EXPECT_EQ(-1, RoadInfo().Compare(RankRow(1, "4c 3d 2h")));  // unranked loses
}

// A hand is in order when the front is no stronger than the middle and the middle no stronger than
// the back, so equal rows pass. A straight to the Six in the middle fouls over 5-4-3-2-A in back,
// because the Ace counts low there.
TEST(BigPineaFoulTest, FinishedHands) {
  struct Row {
    const char* front;
    const char* middle;
    const char* back;
    bool valid;
  } rows[] = {
      {"Kh Kd 4c", "Ks Kc 4d 3h 2s", "Ah Ad As 7c 7d", true},   // equal over three cards
      {"Kh Kd 5c", "Ks Kc 4d 3h 2s", "Ah Ad As 7c 7d", false},  // front kicker too high
      {"Kh Kd 5c", "Ks Kc Jd 9h 4s", "Ah Ad As 7c 7d", true},
      {"2h 2d 2c", "As Ac Kd Kh 4s", "7h 8h 9h Th Jh", false},  // front trips over two pair
      {"Qh Jd 2c", "As Ac Kd Kh 4s", "Ah Kc Qd 8s 7d", false},  // middle over back
      {"Qh Jd 2c", "5s 4h 3d 2s Ad", "6s 5h 4d 3c 2h", true},
      {"Qh Jd 2c", "6d 5d 4s 3h 2d", "5c 4c 3s 2h Ac", false},  // the wheel is the lowest
      {"3h 3d 9c", "3s 3c 9s 7h 2d", "Ah Kc Qd Js Td", true},   // equal rows are in order
  };
  for (const Row& row : rows) {
    HandStrengthBp hand = Finished(row.front, row.middle, row.back);
    // CompareRoad is true for a hand in order, while the other two report the opposite:
    // IsSelfExplode is true and CheckSelfExplode returns 1 for a foul.
    EXPECT_EQ(row.valid, hand.CompareRoad()) << row.front << " / " << row.middle;
    EXPECT_EQ(!row.valid, hand.IsSelfExplode()) << row.front << " / " << row.middle;
    EXPECT_EQ(row.valid ? 0 : 1, hand.CheckSelfExplode()) << row.front << " / " << row.middle;
  }
}

TEST(BigPineaFoulTest, KnownAsSoonAsTwoRankedRowsAreOutOfOrder) {
  HandStrengthBp hand;
  EXPECT_EQ(0, DealAndPlace(hand, "Ah Ad Kc Kd 4s", "", "Ah Ad Kc Kd 4s", ""));
  EXPECT_FALSE(hand.IsSelfExplode());  // only one ranked row
  EXPECT_EQ(0, DealAndPlace(hand, "Qh Jc 8d 5s 3h", "", "", "Qh Jc 8d 5s 3h"));
  // Two pair in the middle already beats Queen high in back, and no front row can mend that, so
  // the foul is known before the front has a card.
  EXPECT_TRUE(hand.IsSelfExplode());  // front row still empty
  EXPECT_FALSE(hand.CompareRoad());
  // A pair of Twos in front is below the middle's two pair, so this row is in order by itself. The
  // foul found earlier has to stay.
  EXPECT_EQ(0, DealAndPlace(hand, "2c 2d 3c", "2c 2d 3c", "", ""));
  EXPECT_TRUE(hand.IsSelfExplode());  // never cleared within the deal
}

TEST(BigPineaFoulTest, IncompleteHandIsNotInOrder) {
  HandStrengthBp hand;
  EXPECT_EQ(0, DealAndPlace(hand, "Qs Qd 7c 2h 3h", "Qs Qd 7c", "2h 3h", ""));
  // A false from CompareRoad does not mean a foul while rows are incomplete. CheckSelfExplode
  // returns 0 here, so use that to ask about a foul in the middle of a hand.
  EXPECT_FALSE(hand.CompareRoad());
  EXPECT_EQ(0, hand.CheckSelfExplode());
}

TEST(BigPineaFantasyTest, EntryByFrontRow) {
  struct Row {
    const char* front;
    int fantasy;
  } rows[] = {
      {"Qs Qd 7c", 1}, {"Ks Kd 2c", 2}, {"As Ad 3c", 3}, {"5s 5d 7c", 0},
      {"2s 2d 2c", 3}, {"Js Jd Ac", 0}, {"As Kd Qc", 0},
  };
  for (const Row& row : rows) {
    // Four Nines in the middle and a royal flush in back are above every front row in the table,
    // so no case can foul and the front row alone decides the result.
    HandStrengthBp hand = Finished(row.front, "9s 9h 9c 9d 8c", "Ah Kh Qh Jh Th");
    ASSERT_TRUE(hand.CompareRoad()) << row.front;
    EXPECT_EQ(row.fantasy, hand.CheckFantasy()) << row.front;
    // CheckFantasy also stores its result in the hand, and GetFantasy reads it back. Queens give
    // 1, Kings 2, Aces or three of a kind 3, and Jacks are too low.
    EXPECT_EQ(row.fantasy, hand.GetFantasy()) << row.front;
  }
}

// A player who was in fantasy stays with three of a kind in front or with four of a kind or better
// in back. The result is then 4 whatever the last value was, and a last value of 0 gives 0 even
// for a hand that would qualify.
TEST(BigPineaFantasyTest, StayingInFantasy) {
  struct Row {
    const char* front;
    const char* middle;
    const char* back;
    int last;
    int fantasy;
  } rows[] = {
      {"2s 2d 2c", "Ah Ad Ac Kd 4s", "9s 9h 9c Td Th", 1, 4},  // front trips
      {"As Ad 3c", "Kh Kc Qh Qc 4h", "9s 9h 9c 9d 8c", 2, 4},  // back quads
      {"As Ad 3c", "Kh Kc Qh Qc 4h", "5s 6s 7s 8s 9s", 4, 4},  // back straight flush
      {"As Ad 3c", "Kh Kc Qh Qc 4h", "9s 9h 9c Td Th", 3, 0},  // a front pair is not enough
      {"2s 2d 2c", "Ah Ad Ac Kd 4s", "9s 9h 9c Td Th", 0, 0},  // was not in fantasy
  };
  for (const Row& row : rows) {
    HandStrengthBp hand = Finished(row.front, row.middle, row.back);
    // The hand must be in order first, since a fouled one gets 0 for that reason alone and the
    // case would show nothing.
    ASSERT_TRUE(hand.CompareRoad()) << row.front << " / " << row.back;
    EXPECT_EQ(row.fantasy, hand.CheckReFantasy(row.last)) << row.front << " / " << row.back;
  }
}

TEST(BigPineaFantasyTest, FouledHandGetsNone) {
  // Front trips of Queens over a middle pair of Aces: a foul whatever the front holds.
  HandStrengthBp hand = Finished("Qs Qd Qc", "Ah Ad 7c 5d 2s", "9s 9h 9c 9d 8c");
  ASSERT_TRUE(hand.IsSelfExplode());
  EXPECT_EQ(0, hand.CheckFantasy());
  // Three Queens in front and four Nines in back would each be enough to stay in fantasy. The foul
  // outweighs both.
  EXPECT_EQ(0, hand.CheckReFantasy(3));
}

TEST(BigPineaHandTest, DebugNamesEveryRowAndTheDiscards) {
  HandStrengthBp hand;
  DealAndPlace(hand, "Qs Qd 7c 2h 3h", "Qs Qd 7c", "2h", "");
  // The text is compared character by character, so its spelling and the bar after each card are
  // part of what is expected. The incomplete middle row shows ranking -1 and face 0, the empty
  // back row is left out, and the unplaced 3h is listed as a discard.
  EXPECT_EQ(
      " roads[1]: Rangking:12 card_type:OnePair max_face:12 cards[Qs|Qd|7c|]"
      " roads[2]: Rangking:-1 card_type:INVALID_RANKING max_face:0 cards[2h|] discards[3h|]",
      hand.debug());
}

TEST(BigPineaHandTest, ClearStartsANewHand) {
  // Three Twos in front beat the pair of Aces in the middle, so the hand is fouled before it is
  // cleared. That gives the foul check below something to prove: clear() resets a mark that
  // otherwise lasts the whole deal.
  HandStrengthBp hand = Finished("2s 2d 2c", "Ah Ad 7c 5d 2h", "9s 9h 9c 9d 8c");
  hand.CheckFantasy();
  hand.clear();
  EXPECT_TRUE(hand.GetRoads().empty());
  EXPECT_EQ(0, hand.GetSelectCardsLen());
  EXPECT_TRUE(hand.GetHandCard().empty());
  EXPECT_FALSE(hand.IsSelfExplode());
  EXPECT_EQ(0, hand.GetFantasy());
}

TEST(BigPineaHandTest, FactoriesHandOutTheBigPineappleClasses) {
  // The number 25 selects the Big Pineapple classes in both factories. The hand is used through
  // its base class from here on, so SetHandCard and GetHandCard must work through that as well.
  HsBasePtr hs = HsFactory::Create(25);
  ASSERT_TRUE(std::dynamic_pointer_cast<HandStrengthBp>(hs));
  Cards dealt = Hand("As Kd 7c");
  hs->SetHandCard(&dealt);
  EXPECT_EQ("As Kd 7c", Names(hs->GetHandCard()));
  GameLogicBase* logic = GameLogicFactory::GetLogic(25);
  EXPECT_TRUE(dynamic_cast<GameLogicBP*>(logic));
  // A second request for the logic returns the same object, so callers share one and must not
  // treat it as their own.
  EXPECT_EQ(logic, GameLogicFactory::GetLogic(25));
}

}  // namespace
