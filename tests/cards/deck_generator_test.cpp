/*
 * Checks that the deck generators build the requested kind of hand and remove exactly those cards
 * from the deck. The parameterised tests use the fixture's seeded deck and judge a hand either by
 * the Referee's rank or by the helpers here, which look only at faces and suits. They reset the
 * deck before each further hand, because ExpectTakenFromDeck counts down from 52. The edge tests
 * instead lay out or thin the deck by hand, to fix which cards are taken when the choice is narrow
 * or the type unknown.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "card_test_util.h"
#include "poker/CardGenerator.h"
#include "poker/Referee.h"

using cardtest::Hand;
using cardtest::Names;

namespace {

// The sizes of the groups of equal faces, largest first: {3, 2} for a full house.
std::vector<int> FaceGroups(const Cards& hand) {
  std::map<int, int> per_face;
  for (const CardPtr& card : hand) ++per_face[card->getFace()];
  std::vector<int> groups;
  for (const auto& entry : per_face) groups.push_back(entry.second);
  // Sorting upwards through reverse iterators leaves the vector in descending order, so one pair
  // gives {2, 1, 1, 1}.
  std::sort(groups.rbegin(), groups.rend());
  return groups;
}

bool OneSuit(const Cards& hand) {
  // hand[0] is read only inside the predicate, so an empty hand is not accessed out of range and
  // counts as one suit.
  return std::all_of(hand.begin(), hand.end(),
                     [&hand](const CardPtr& c) { return c->getSuit() == hand[0]->getSuit(); });
}

// Faces rising by one once sorted, the Ace counted low or, failing that, high.
bool Consecutive(const Cards& hand) {
  // A 2 3 4 5 passes in the first round and T J Q K A in the second; Q K A 2 3 passes in neither,
  // as the Ace cannot be both ends at once.
  for (bool ace_high : {false, true}) {
    std::vector<int> faces;
    for (const CardPtr& card : hand) {
      faces.push_back(ace_high ? AceHighFace(card->getFace()) : card->getFace());
    }
    std::sort(faces.begin(), faces.end());
    bool rising = true;
    for (size_t i = 1; i < faces.size(); ++i) rising = rising && faces[i] == faces[i - 1] + 1;
    if (rising) return true;
  }
  return false;
}

int Rank(int game_type, const Cards& hand) {
  card_data_t record;
  record.cards_ = hand;
  // The Referee reads record.cards_ and leaves its verdict in record.m_iRank. The tests below use
  // game type 22 for five cards and 21 for three.
  Referee::getStrength(game_type, record, Referee::kSpecialAll);
  return record.m_iRank;
}

// A freshly reset deck for each of a range of seeds, so that a generator meets many decks.
class DeckGeneratorTest : public ::testing::TestWithParam<uint64_t> {
 protected:
  DeckGeneratorTest()
      : random_(GetParam()), deck_(CardGeneratorSSS::POKER_CARD_GENERATOR, random_) {
    deck_.Reset(1);
  }

  // Fails unless `hand` has `size` distinct cards that all left the deck.
  void ExpectTakenFromDeck(const Cards& hand, size_t size) {
    // ASSERT leaves only this helper, not the calling test, which goes on to its own checks.
    ASSERT_EQ(size, hand.size()) << Names(hand);
    // Holds only if `hand` is the sole draw since the last Reset: five cards leave 47, three leave
    // 49.
    EXPECT_EQ(static_cast<int>(52 - size), deck_.count());
    for (const CardPtr& card : hand) {
      EXPECT_FALSE(deck_.FindSpecifiedCard(card)) << card->getName();
      // CardPtr compares by face and suit, so a card dealt twice would count 2 here.
      EXPECT_EQ(1, std::count(hand.begin(), hand.end(), card)) << card->getName();
    }
  }

  // Must stay declared before deck_: members are built in declaration order, and deck_'s
  // constructor is given random_.
  SeededRandom random_;
  CardGeneratorSSS deck_;
};

// Range excludes its end, so the seeds are 1 to 12.
INSTANTIATE_TEST_SUITE_P(Seeds, DeckGeneratorTest, ::testing::Range<uint64_t>(1, 13));

}  // namespace

TEST_P(DeckGeneratorTest, BullTypesByRanking) {
  for (int type = 0; type <= 10; ++type) {
    // Eleven hands of five would need 55 cards, more than one deck holds, and the count check
    // expects a full deck each time.
    deck_.Reset(1);
    Cards hand;
    deck_.GenOneGroup(type, hand);
    ExpectTakenFromDeck(hand, 5);
    EXPECT_EQ(type, Rank(22, hand)) << Names(hand);
  }
}

TEST_P(DeckGeneratorTest, FourOfAKindWithALowCard) {
  Cards hand;
  deck_.GenOneGroup(15, hand);
  ExpectTakenFromDeck(hand, 5);
  EXPECT_EQ((std::vector<int>{4, 1}), FaceGroups(hand));
  // Takes the last card as the odd one, so the generator has to append it after the four. An Ace
  // has face 1 and passes as low.
  EXPECT_LE(hand.back()->getFace(), 9);
}

TEST_P(DeckGeneratorTest, SpecialBullHands) {
  const struct { int type; } rows[] = {{16}, {17}, {18}};
  for (const auto& row : rows) {
    deck_.Reset(1);
    Cards hand;
    deck_.GenOneGroup(row.type, hand);
    ExpectTakenFromDeck(hand, 5);
    EXPECT_EQ(row.type, Rank(22, hand)) << Names(hand);
  }
}

TEST_P(DeckGeneratorTest, PokerCategories) {
  const struct {
    // Member pointers let one loop run all five generators on the same deck_.
    void (CardGeneratorSSS::*generate)(Cards&);
    std::vector<int> groups;
  } rows[] = {
      {&CardGeneratorSSS::GenOnepair, {2, 1, 1, 1}},   {&CardGeneratorSSS::GenTwopair, {2, 2, 1}},
      {&CardGeneratorSSS::GenThreeOfAKing, {3, 1, 1}}, {&CardGeneratorSSS::GenFullHouse, {3, 2}},
      {&CardGeneratorSSS::GenFourOfAKing, {4, 1}},
  };
  for (const auto& row : rows) {
    deck_.Reset(1);
    Cards hand;
    (deck_.*row.generate)(hand);
    ExpectTakenFromDeck(hand, 5);
    // The whole list must match, so a pair hand that happens to hold a second pair, {2, 2, 1},
    // fails.
    EXPECT_EQ(row.groups, FaceGroups(hand)) << Names(hand);
  }
}

TEST_P(DeckGeneratorTest, StraightsAndFlushes) {
  Cards straight;
  deck_.GenOneGroup(12, straight);
  ExpectTakenFromDeck(straight, 5);
  EXPECT_TRUE(Consecutive(straight)) << Names(straight);
  // A straight in one suit would be a straight flush, so the suits must be mixed.
  EXPECT_FALSE(OneSuit(straight)) << Names(straight);

  deck_.Reset(1);
  Cards flush;
  deck_.GenOneGroup(13, flush);
  ExpectTakenFromDeck(flush, 5);
  // Only the suit is checked; a flush that also runs in sequence would pass.
  EXPECT_TRUE(OneSuit(flush)) << Names(flush);

  deck_.Reset(1);
  Cards straight_flush;
  deck_.GenStraightFlush(straight_flush);
  ExpectTakenFromDeck(straight_flush, 5);
  EXPECT_TRUE(OneSuit(straight_flush) && Consecutive(straight_flush)) << Names(straight_flush);

  deck_.Reset(1);
  Cards royal;
  deck_.GenRoyaShun(royal);
  ExpectTakenFromDeck(royal, 5);
  EXPECT_TRUE(OneSuit(royal)) << Names(royal);
  // The same rank that SpecialBullHands requires for type 18.
  EXPECT_EQ(18, Rank(22, royal)) << Names(royal);
}

TEST_P(DeckGeneratorTest, ThreeCardTypes) {
  for (int type = 0; type <= 6; ++type) {
    deck_.Reset(1);
    Cards hand;
    deck_.GenOneGroupZJH(type, hand);
    ExpectTakenFromDeck(hand, 3);
    const int rank = Rank(21, hand);
    if (type == 0) {
      continue;  // no three-card hand ranks 0: three random cards
    }
    if (type == 3) {
      EXPECT_TRUE(rank == 3 || rank == 5) << Names(hand);  // any suits, so maybe one suit
    } else if (type == 4) {
      // Type 4 may also come out as 5, the rank a type 3 hand reaches when its suits coincide.
      EXPECT_TRUE(rank == 4 || rank == 5) << Names(hand);
    } else {
      EXPECT_EQ(type, rank) << Names(hand);
    }
  }
}

TEST(DeckGeneratorEdgeTest, UnknownTypesLeaveTheDeckAlone) {
  SeededRandom random(5);
  CardGeneratorSSS deck(CardGeneratorSSS::POKER_CARD_GENERATOR, random);
  deck.Reset(1);
  // Names keeps the order of the cards, so the comparison below also catches a deck that was
  // merely reshuffled.
  const std::string before = Names(deck.cards_);
  Cards hand;
  // 11 falls between the types 0 to 10 and 12 used above, and 7 is one past the last three-card
  // type tested.
  deck.GenOneGroup(11, hand);
  deck.GenOneGroupZJH(7, hand);
  EXPECT_TRUE(hand.empty());
  EXPECT_EQ(before, Names(deck.cards_));
}

TEST(DeckGeneratorEdgeTest, RoyalFlushFallsBackToRandomCards) {
  SeededRandom random(5);
  CardGeneratorSSS deck(CardGeneratorSSS::POKER_CARD_GENERATOR, random);
  deck.Reset(1);
  // One high card is missing from each suit, so no suit can still form a royal flush.
  for (const char* name : {"As", "Kh", "Qd", "Jc"}) {
    ASSERT_TRUE(deck.PopSpecifiedCard(CardFactory::MakePokerCard(name)));
  }
  // Copied before the call, because the fallback takes these cards: five from the back of the
  // deck, last one first.
  const Cards top(deck.cards_.rbegin(), deck.cards_.rbegin() + 5);
  Cards hand;
  deck.GenRoyaShun(hand);
  EXPECT_EQ(Names(top), Names(hand));
  // 52 less the 4 popped and the 5 dealt.
  EXPECT_EQ(43, deck.count());
}

TEST(DeckGeneratorEdgeTest, BalancedPointsPairTheFirstCard) {
  SeededRandom random(5);
  CardGeneratorSSS deck(CardGeneratorSSS::POKER_CARD_GENERATOR, random);
  // 7h comes off the back. Kc would make 17 with it, but 3d makes 10, so the King is passed over
  // and 3s stays behind.
  deck.cards_ = Hand("Kc 3d 3s 7h");
  Cards pair;
  deck.GenBlanceCardsLYC(0, pair);
  EXPECT_EQ("7h 3d", Names(pair));
  EXPECT_EQ("Kc 3s", Names(deck.cards_));

  // Neither 5d (12) nor Kc (17) brings the 7 to 10, so the next card from the back, Kc, completes
  // the pair.
  deck.cards_ = Hand("5d Kc 7h");
  Cards second;
  deck.GenBlanceCardsLYC(0, second);
  EXPECT_EQ("7h Kc", Names(second));
  EXPECT_EQ("5d", Names(deck.cards_));
}

TEST(DeckGeneratorEdgeTest, RemoveAllMatchesByFaceAndSuit) {
  Cards src = Hand("As 2c As");
  // Each listed card removes one match, not all: the second As stays. The return value is the
  // number removed.
  EXPECT_EQ(1, RemoveAll(src, Hand("As")));
  EXPECT_EQ("2c As", Names(src));
  // Kd is not in the list and adds nothing to the count.
  EXPECT_EQ(1, RemoveAll(src, Hand("Kd 2c")));
  EXPECT_EQ("As", Names(src));

  std::vector<int> faces{3, 5, 3, 7};
  std::vector<int> gone{3, 7, 9};
  Removeface(faces, gone);
  // One 3 and the 7 go, the second 3 remains, and the absent 9 is ignored.
  EXPECT_EQ((std::vector<int>{5, 3}), faces);
  int five = 5;
  Removeface(faces, five);
  EXPECT_EQ((std::vector<int>{3}), faces);
}

TEST(DeckGeneratorEdgeTest, StraightAvoidsTheFirstCardsSuit) {
  SeededRandom random(5);
  CardGeneratorSSS deck(CardGeneratorSSS::POKER_CARD_GENERATOR, random);
  deck.cards_ = Hand("2h 3h 4h 5h 6h 2c 3d 4s 5c 6d 9s");
  Cards straight;
  deck.GenStraight(straight);
  // After 2h the heart 3, 4, 5 and 6 are skipped although they come first, which keeps the hand
  // from being a straight flush.
  EXPECT_EQ("2h 3d 4s 5c 6d", Names(straight));
  EXPECT_EQ("3h 4h 5h 6h 2c 9s", Names(deck.cards_));

  deck.cards_ = Hand("2h 3h 4h 5h 6h");
  Cards none;
  deck.GenStraight(none);
  // With hearts only, no straight of mixed suits exists; the hand stays empty and all five cards,
  // the starting 2h included, remain in the deck.
  EXPECT_TRUE(none.empty());
  EXPECT_EQ(5, deck.count());
}
