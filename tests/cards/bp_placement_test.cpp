/*
 * Tests how a HandStrengthBp takes dealt cards into its three rows, by a player's choice and by
 * automatic placement. Cards go in through SetHandCard; CheckSelectCards judges a placement
 * without making it, and AddSelectCards makes it, turning the dealt cards left over into discards.
 * AutoPlaceCard chooses rows and discards itself. Rows 1, 2 and 3 are front, middle and back and
 * hold 3, 5 and 5 cards. Placed rows and discards build up from street to street, while the dealt
 * cards are replaced each time.
 */
#include <gtest/gtest.h>

#include "bp_test_util.h"

using bptest::DealAndPlace;
using cardtest::Hand;
using cardtest::Names;

namespace {

// A hand whose rows already hold `front`, `middle` and `back`, now dealt `dealt`.
HandStrengthBp Prepared(const std::string& front, const std::string& middle,
                        const std::string& back, const std::string& dealt) {
  HandStrengthBp hand;
  // The earlier cards are dealt and placed in one go with none left over, so the prepared hand
  // starts without discards.
  EXPECT_EQ(0, DealAndPlace(hand, bptest::Join({front, middle, back}), front, middle, back));
  Cards cards = Hand(dealt);
  hand.SetHandCard(&cards);
  return hand;
}

// All three row ids are in the map even when a row gets no cards. Cases that need a missing row or
// an invalid id write the map out themselves.
RoadCardsMap Placement(const std::string& front, const std::string& middle,
                       const std::string& back) {
  return {{1, Hand(front)}, {2, Hand(middle)}, {3, Hand(back)}};
}

// The order of the checks decides the code when several things are wrong: first whether the cards
// were dealt (-1), then the row id (-3), then the room in the row (-2). So an undealt Qd in row 4
// gives -1, while a dealt 8c there gives -3.
TEST(BigPineaPlacementTest, RowCheckCodes) {
  struct Row {
    const char* placed_front;
    const char* placed_middle;
    int row;
    const char* cards;
    int expected;
    const char* why;
  } rows[] = {
      {"", "", 3, "8c Js", 0, "dealt cards into a free row"},
      {"", "", 3, "8c Qd", -1, "Qd was not dealt this turn"},
      {"", "", 3, "8c 8c", -1, "one dealt card named twice"},
      {"", "", 0, "8c Js", -3, "no row 0"},
      {"", "", 4, "8c", -3, "no row 4"},
      {"", "", 4, "Qd", -1, "the cards are checked before the row id"},
      {"", "", 1, "8c Js 3d 2h", -2, "four cards into an empty front row"},
      {"Ah Kd", "", 1, "8c Js", -2, "two cards into a front row holding two"},
      {"Ah Kd", "", 1, "8c", 0, "the third front card"},
      {"", "Ah Kd", 2, "8c Js 3d", 0, "three cards into a middle row holding two"},
      {"", "Ah Kd Qs 9c", 2, "8c Js", -2, "six cards in the middle row"},
  };
  for (const Row& row : rows) {
    // The room left depends on what is already placed: a front row holding Ah Kd has one place, so
    // 8c fits and 8c Js would make four.
    HandStrengthBp hand = Prepared(row.placed_front, row.placed_middle, "", "8c Js 3d 2h");
    EXPECT_EQ(row.expected, hand.CheckSelectCards(row.row, Hand(row.cards))) << row.why;
  }
}

TEST(BigPineaPlacementTest, WholePlacementChecksRowsInOrder) {
  struct Row {
    RoadCardsMap placement;
    int expected;
    const char* why;
  } rows[] = {
      {Placement("", "8c", "Js"), 0, "two cards placed, one left to discard"},
      {Placement("8c", "8c", ""), -1, "one dealt card in two rows"},
      {Placement("8c Js", "3d", ""), -2, "front row overfull"},
      {{{1, Hand("8c")}, {2, Hand("Js 3d")}}, -2, "front fine, middle overfull"},
      {{{0, Hand("8c")}, {2, Hand("Qd")}}, -3, "row 0 is checked first"},
      {{{2, Hand("Qd")}, {5, Hand("8c")}}, -1, "row 2 fails before row 5"},
  };
  for (const Row& row : rows) {
    // Rows are checked by ascending id and the first failure gives the code. With two cards in
    // front and four in the middle, 8c still fits in front, but Js 3d would make six in the
    // middle, hence -2.
    HandStrengthBp hand = Prepared("Ah Kd", "Qs Tc 9h 5d", "", "8c Js 3d");
    EXPECT_EQ(row.expected, hand.CheckSelectCards(row.placement)) << row.why;
  }
}

TEST(BigPineaPlacementTest, RefusedPlacementChangesNothing) {
  HandStrengthBp hand = Prepared("Ah Kd", "Qs", "", "8c Js 3d");
  // The cases share one hand, so anything left behind by a refusal would show. In the first, 8c
  // would fit in the front row on its own; it must not stay there when its second use in the
  // middle is refused.
  for (const RoadCardsMap& refused :
       {Placement("8c", "8c", ""), Placement("", "Qd", "Js"), Placement("8c Js", "", "")}) {
    EXPECT_NE(0, hand.AddSelectCards(refused));
    EXPECT_EQ(3, hand.GetSelectCardsLen());
    EXPECT_EQ("Ah Kd", Names(hand.GetSelectCards(1)));
    EXPECT_EQ("Qs", Names(hand.GetSelectCards(2)));
    EXPECT_TRUE(hand.GetDiscardCards().empty());
  }
}

TEST(BigPineaPlacementTest, AcceptedPlacementFillsRowsAndDiscards) {
  HandStrengthBp hand = Prepared("Ah Kd", "Qs", "", "8c Js 3d");
  EXPECT_EQ(0, hand.AddSelectCards(Placement("", "Js", "8c")));
  EXPECT_EQ("Qs Js", Names(hand.GetSelectCards(2)));
  EXPECT_EQ("8c", Names(hand.GetSelectCards(3)));
  EXPECT_EQ("3d", Names(hand.GetDiscardCards()));
  // Two cards in front, Qs and Js in the middle and 8c in back make five. The discarded 3d is not
  // counted.
  EXPECT_EQ(5, hand.GetSelectCardsLen());
  EXPECT_TRUE(hand.GetRoads().count(1) && hand.GetRoads().count(2));
  hand.analysis();
  EXPECT_EQ(3u, hand.GetRoads().size());  // a row without cards never appeared
}

TEST(BigPineaPlacementTest, FindsDiscardsInDealtOrder) {
  HandStrengthBp hand = Prepared("", "", "", "As Kd 7c");
  Cards discards = Hand("2c");  // emptied first
  // The return value is the number of discards, and the output list is emptied on each call: 2c is
  // gone here, and Kd is gone after the next call. A placement can be given by rows or as a plain
  // list.
  EXPECT_EQ(1, hand.FindDiscards({{1, Hand("7c")}, {3, Hand("As")}}, discards));
  EXPECT_EQ("Kd", Names(discards));
  EXPECT_EQ(2, hand.FindDiscards(Hand("Kd"), discards));
  EXPECT_EQ("As 7c", Names(discards));
}

// One card in the remove list takes out every equal card, so both Ah go.
TEST(BigPineaPlacementTest, RemoveAllGoesByFaceAndSuit) {
  Cards cards = Hand("Ah Kd Ah 7c");
  Cards remove = Hand("Ah");
  HandStrengthBp::RemoveAll(&cards, &remove);
  EXPECT_EQ("Kd 7c", Names(cards));
}

// The dealt cards are taken from the highest down and fill the back row first, then the middle,
// then the front. On a three-card street the lowest is discarded: with one place left in the
// middle and the back full, 2s Qh 6c puts Qh in the middle, 6c in front and drops 2s. The 14-card
// deal fills all 13 places and drops its lowest card.
TEST(BigPineaAutoPlaceTest, Rows) {
  struct Row {
    const char* front;
    const char* middle;
    const char* back;
    const char* dealt;
    const char* want_front;
    const char* want_middle;
    const char* want_back;
    const char* want_discards;
  } rows[] = {
      {"", "", "", "2d Kd As 9h Qc", "", "", "As Kd Qc 9h 2d", ""},  // first street
      {"", "", "As Kd Qc 9h 2d", "8c 3d Js", "", "Js 8c", "As Kd Qc 9h 2d", "3d"},
      {"", "Ah Ac 9d 4s", "As Kd Qc 9h 2d", "2s Qh 6c", "6c", "Ah Ac 9d 4s Qh", "As Kd Qc 9h 2d",
       "2s"},
      {"", "", "Kd Qc 9h", "8c 3d Js", "", "", "Kd Qc 9h Js 8c", "3d"},  // back has room
      {"", "", "Kd Qc 9h 2d", "8c 3d Js", "", "8c", "Kd Qc 9h 2d Js", "3d"},
      {"", "", "", "2c 3c 4c 5c 6c 7c 8c 9c Tc Jc Qc Kc Ad Ac",  // fantasy deal of 14
       "5c 4c 3c", "Tc 9c 8c 7c 6c", "Ac Ad Kc Qc Jc", "2c"},
      {"", "", "", "8c 3d Js", "", "", "", ""},  // nothing placed, not a known deal
  };
  for (const Row& row : rows) {
    HandStrengthBp hand = Prepared(row.front, row.middle, row.back, row.dealt);
    hand.AutoPlaceCard();
    EXPECT_EQ(row.want_front, Names(hand.GetSelectCards(1))) << row.dealt;
    EXPECT_EQ(row.want_middle, Names(hand.GetSelectCards(2))) << row.dealt;
    EXPECT_EQ(row.want_back, Names(hand.GetSelectCards(3))) << row.dealt;
    EXPECT_EQ(row.want_discards, Names(hand.GetDiscardCards())) << row.dealt;
  }
}

TEST(BigPineaAutoPlaceTest, PlacesWithoutAvoidingAFoul) {
  // The back row gets the highest cards, the middle the next: the middle pair of Kings
  // beats the back's high card.
  HandStrengthBp hand = Prepared("", "", "", "As Qd Jc 9h 7d");
  hand.AutoPlaceCard();
  for (const char* street : {"Kh Kc 2d", "8s 6h 3c", "5d 4h 2h", "Th Tc 3s"}) {
    Cards dealt = Hand(street);
    // Each street replaces the dealt cards and then runs placement, ranking and foul check in that
    // order, since the foul check compares rows that have been ranked.
    hand.SetHandCard(&dealt);
    hand.AutoPlaceCard();
    hand.analysis();
    hand.CheckSelfExplode();
  }
  EXPECT_EQ(13, hand.GetSelectCardsLen());
  // The back is full after the first street, so Kh Kc, 8s 6h and 5d fill the middle. 4h is the
  // first card with no place there and goes to the front, followed by Th Tc.
  EXPECT_EQ("Kh Kc 8s 6h 5d", Names(hand.GetSelectCards(2)));
  EXPECT_EQ("4h Th Tc", Names(hand.GetSelectCards(1)));
  EXPECT_TRUE(hand.IsSelfExplode());
  // One discard from each of the four three-card streets: 2d, 3c, 2h and 3s.
  EXPECT_EQ(4u, hand.GetDiscardCards().size());
}

}  // namespace
