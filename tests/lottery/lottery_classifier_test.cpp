/*
 * Checks the lottery's hand classifier and the deck it deals from. Hands written as text go
 * through GetCardType or CheckCardType, which return the type and fill a second list with the
 * cards that make it; random hands then compare that answer with the type read from a HoldemKey.
 * The deck tests cover shuffling from a seeded source, dealing, and listing the cards not yet
 * dealt.
 */
#include <gtest/gtest.h>

#include <set>

#include "lottery/CardGeneratorLottery.h"
#include "lottery_test_util.h"
#include "poker/HandKey.h"
#include "poker/RandomSource.h"
#include "support/log_capture.h"

namespace {

typedef CardGeneratorLottery Lottery;

using lotterytest::Hand;
using lotterytest::Names;

struct TypeCase {
  const char* cards;  // in deal order
  // 1 high card, 2 one pair, 3 two pairs, 4 three of a kind, 5 straight, 6 flush, 7 full house, 8
  // four of a kind, 9 straight flush.
  int type;
  const char* rank;  // the cards of the hand, in order
};

// Every type, and the cases where the order of cards of one face decides the hand.
const TypeCase kHands[] = {
    {"Ac 2h 4h 5s 7d 9d Kc", 1, "Ac Kc 9d 7d 5s"},
    {"2c 2h 4h 5s 7d 9d Kc", 2, "2h 2c Kc 9d 7d"},
    {"2c 2h 4h 5s 7d 9d 9c", 3, "9c 9d 2h 2c 7d"},
    {"2c 2h 2d 5s 7d 9d Kc", 4, "2d 2h 2c Kc 9d"},
    {"3c 4h 5d 7s Kd 2s 6c", 5, "7s 6c 5d 4h 3c"},
    {"Tc Jc Qd 7s Kc 2c 3c", 6, "Kc Jc Tc 3c 2c"},
    {"Tc Jc Qd Qs Qc 2c 2s", 7, "Qc Qs Qd 2s 2c"},
    {"2c 2h 2d 7s 7d 2s Kc", 8, "2s 2d 2h 2c Kc"},
    {"2c 4c 5c 7s Kc Ac 3c", 9, "5c 4c 3c 2c Ac"},
    {"Tc Jc Qc 7s Kc Ac 3c", 9, "Ac Kc Qc Jc Tc"},  // royal: 9, never 10
    {"Kd Ks Qd Qs Jd Js 2c", 3, "Ks Kd Qs Qd Js"},  // three pairs: the later Jack kicks
    {"Ah As Ad Kc Kh Ks 2c", 7, "Ad As Ah Ks Kh"},  // two trips
    {"Qh Qs Qd Qc Jd Jh 2c", 8, "Qc Qd Qs Qh Jh"},  // quads with a pair
    {"Ah 5s 4d 3c 2h Kd 9c", 5, "5s 4d 3c 2h Ah"},  // the wheel
    {"9d 8d 8s 7c 6h 5s 2c", 5, "9d 8s 7c 6h 5s"},  // a doubled face
    {"Ah As Kd Qc Jh Td 2c", 5, "Ah Kd Qc Jh Td"},  // Ace-high: the first Ace dealt
    {"Ah As 5d 4c 3h 2d 9c", 5, "5d 4c 3h 2d As"},  // Five-high: the last Ace dealt
    {"Ah Kh Qh Jh 2c Th", 9, "Ah Kh Qh Jh Th"},     // six cards
    {"9h 9d 9s 4c 4d", 7, "9s 9d 9h 4d 4c"},        // five cards
    {"As Kd 2c 3h 9s", 1, "As Kd 9s 3h 2c"},
    {"7h 6h 5h 4h 3h 8h 2h", 9, "8h 7h 6h 5h 4h"},  // seven of a suit: the highest run
    {"Ad Kd Qd Jd 9d 8c Tc", 6, "Ad Kd Qd Jd 9d"},  // a flush beats the straight
};

// Within a pair, trips or quads the card dealt later comes first: 2c before 2h in the deal gives
// "2h 2c". The exact suits are compared, so a change in how ties are ordered fails here even when
// the type stays right.
TEST(LotteryClassifierTest, TypesAndTheCardsThatMakeThem) {
  for (const TypeCase& c : kHands) {
    SCOPED_TRACE(c.cards);
    Cards cards = Hand(c.cards), rank;
    EXPECT_EQ(c.type, Lottery::GetCardType(cards, rank));
    EXPECT_EQ(c.rank, Names(rank));
  }
}

TEST(LotteryClassifierTest, CheckCardTypeOrdersTheCardsInPlace) {
  // All seven cards are reordered, not just the five that count; the rank is then the first five
  // of them, with the 7 as kicker and the pair of twos left out.
  Cards cards = Hand("2c Kh Ah 2h As 7d Kd"), rank;
  EXPECT_EQ(Lottery::TwoPair, Lottery::CheckCardType(cards, rank));
  EXPECT_EQ("As Ah Kd Kh 7d 2h 2c", Names(cards));
  EXPECT_EQ("As Ah Kd Kh 7d", Names(rank));
}

TEST(LotteryClassifierTest, TwoCardsAreAPairOrAHighCardAsGiven) {
  // The rank starts with a 9c to show that it is replaced, not appended to. Two cards are not
  // sorted either: 2h stays ahead of Kd.
  Cards pair = Hand("Ah Ad"), high = Hand("2h Kd"), rank = Hand("9c");
  EXPECT_EQ(Lottery::OnePair, Lottery::GetCardType(pair, rank));
  EXPECT_EQ("Ah Ad", Names(rank));
  EXPECT_EQ(Lottery::HighCard, Lottery::GetCardType(high, rank));
  EXPECT_EQ("2h Kd", Names(rank));
  EXPECT_EQ("2h Kd", Names(high));
}

TEST(LotteryClassifierTest, OtherCountsGiveNoTypeAndKeepTheRank) {
  // Counts 1, 3, 4, 8 and 0; only 2, 5, 6 and 7 cards are classified in these tests.
  for (const char* cards : {"Ah", "Ah Kd 2c", "Ah Kd 2c 3c", "Ah Kd 2c 3c 4c 5c 6c 7c", ""}) {
    SCOPED_TRACE(cards);
    testsupport::LogCapture log;
    Cards all = Hand(cards), rank = Hand("9c");
    EXPECT_EQ(Lottery::INVALID_RANKING_, Lottery::GetCardType(all, rank));
    EXPECT_EQ("9c", Names(rank));
    EXPECT_EQ(
        1, log.Count(google::GLOG_ERROR, "(ERROR) GetCardType|getStrength is ERR!  allcard size:" +
                                             std::to_string(all.size())))
        << log.Dump();
  }
  // CheckCardType refuses a wrong count with a message of its own.
  testsupport::LogCapture log;
  Cards four = Hand("Ah Kd 2c 3c"), rank;
  EXPECT_EQ(Lottery::INVALID_RANKING_, Lottery::CheckCardType(four, rank));
  EXPECT_TRUE(rank.empty());
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) CheckCardType|allcard size:4")) << log.Dump();
}

// The odds engine counts with HoldemKey; both must name the same type for every hand.
TEST(LotteryClassifierTest, KeyTypesAgreeWithTheClassifierOnRandomHands) {
  // The fixed seed deals the same hands on each run, so a mismatch can be reproduced.
  SeededRandom random(20261213);
  uint8_t deck[52];
  // A code is four times the rank plus the suit, with rank 0 the Two and 12 the Ace: 0 is 2d, 51
  // is As.
  for (int i = 0; i < 52; ++i) deck[i] = static_cast<uint8_t>(i);
  int seen[Lottery::MaxValue] = {};
  for (int deal = 0; deal < 30000; ++deal) {
    const int count = 5 + deal % 3;
    Cards cards;
    for (int i = 0; i < count; ++i) {
      // One step of a partial shuffle: position i takes a card from those not yet drawn, so the
      // first `count` codes are distinct. The deck stays a permutation and needs no reset between
      // deals.
      std::swap(deck[i], deck[i + random.Uniform(52 - i)]);
      // The Ace moves from the top rank to face 1, the others up by two: code 51 has rank 12 and
      // suit bits 3, giving face 1 and suit 4.
      const int rank = deck[i] >> 2;
      cards.push_back(
          LotteryCard::MakePokerCard(static_cast<CardInterface::Face>(rank == 12 ? 1 : rank + 2),
                                     static_cast<CardInterface::Suit>((deck[i] & 3) + 1)));
    }
    // Taken before CheckCardType reorders the cards, so a failure shows them as dealt.
    const std::string names = Names(cards);
    Cards rank;
    const Lottery::LotteryRanking slow = Lottery::CheckCardType(cards, rank);
    ASSERT_EQ(slow, Lottery::HandTypeOfKey(HoldemKey(deck, count))) << names;
    ++seen[slow];
  }
  // Agreement says nothing about a type that never came up. Straight flushes are rare enough that
  // only a few are expected in 30000 deals, so another seed or fewer deals may leave that count at
  // zero.
  for (int type = Lottery::HighCard; type <= Lottery::StraightFlush; ++type)
    EXPECT_GT(seen[type], 0) << type;
}

TEST(LotteryClassifierTest, KeyTypeOfNoKeyIsNoType) {
  EXPECT_EQ(Lottery::INVALID_RANKING_, Lottery::HandTypeOfKey(0));
}

// ---- The deck ----

TEST(LotteryDeckTest, ResetGivesFiftyTwoDistinctCardsDealtFromTheBack) {
  SeededRandom random(7);
  CardGeneratorLottery deck(random);
  deck.Reset(1);
  ASSERT_EQ(52, deck.count());
  std::set<std::string> names;
  for (const CardPtr& card : deck.cards()) {
    names.insert(card->getName());
    EXPECT_EQ(card->getFace(), card->getValue()) << card->getName();  // lottery cards
  }
  EXPECT_EQ(52u, names.size());

  // A copy, since dealing removes the cards from the deck.
  const Cards before = deck.cards();
  // The Ah already there shows that the deal appends: 1 + 7 = 8 cards.
  Cards deal = lotterytest::Hand("Ah");
  deck.GenRandGroup(deal);
  ASSERT_EQ(8u, deal.size());
  // The same card objects move over, last one first: index 51 goes to deal[1], index 45 to
  // deal[7].
  for (int i = 0; i < 7; ++i) EXPECT_EQ(before[51 - i].get(), deal[1 + i].get()) << i;
  EXPECT_EQ(45, deck.count());
}

TEST(LotteryDeckTest, ShufflesFollowTheRandomSource) {
  // Each deck has its own source; a shared one would have moved on before the second shuffle.
  SeededRandom first(99), second(99), other(100);
  CardGeneratorLottery a(first), b(second), c(other);
  a.Reset(1);
  b.Reset(1);
  c.Reset(1);
  EXPECT_EQ(Names(a.cards()), Names(b.cards()));
  EXPECT_NE(Names(a.cards()), Names(c.cards()));
}

TEST(LotteryDeckTest, MaskCardsAreTheRestOfOneDeckFaceMajor) {
  Cards all;
  Lottery::ResetMaskCards(all, Cards());
  ASSERT_EQ(52u, all.size());
  // Faces run from Ace to King and, within a face, suits run d, c, h, s.
  EXPECT_EQ("Ad Ac Ah As 2d", Names(Cards(all.begin(), all.begin() + 5)));
  EXPECT_EQ("Ks", all.back()->getName());

  const Cards dealt = Hand("Ah Kd 2c 7s 7h Ad Qc");
  Cards rest = Hand("3c");  // replaced, not appended to
  Lottery::ResetMaskCards(rest, dealt);
  ASSERT_EQ(45u, rest.size());
  // Ad, Ah and 2c are dealt, so the list skips them; 52 - 7 leaves 45.
  EXPECT_EQ("Ac As 2d 2h 2s", Names(Cards(rest.begin(), rest.begin() + 5)));
  for (const CardPtr& card : rest) {
    for (const CardPtr& known : dealt) {
      // Face and suit are compared by hand because == on card pointers does not find equal cards.
      EXPECT_FALSE(card->getFace() == known->getFace() && card->getSuit() == known->getSuit())
          << card->getName();
      EXPECT_NE(card.get(), known.get());
    }
  }
}

}  // namespace
