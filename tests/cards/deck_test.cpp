/*
 * Checks that a card deck fills, deals, searches and shuffles as its callers expect, and that its
 * order depends only on the random source it draws from. A new deck is empty, so most tests call
 * Reset first, which fills and shuffles it; cards then leave from the back of cards_. Seeded
 * engines make deals repeatable, while the shuffle tests count where cards land over many resets
 * and compare the spread with a chi-square limit.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "card_test_util.h"
#include "poker/CardGenerator.h"
#include "support/log_capture.h"

using cardtest::Hand;
using cardtest::Names;

namespace {

// A deck driven by a seeded engine, so every test deals the same cards each run.
class DeckTest : public ::testing::Test {
 protected:
  // Declared before deck_ because members are initialised in declaration order and the deck is
  // built on this engine.
  SeededRandom random_{20261213};
  CardGeneratorSSS deck_{CardGeneratorSSS::POKER_CARD_GENERATOR, random_};
};

// Equal names collapse in the set, so a size equal to the card count proves that no card repeats.
std::set<std::string> NameSet(const Cards& cards) {
  std::set<std::string> names;
  for (const CardPtr& card : cards) names.insert(card->getName());
  return names;
}

TEST_F(DeckTest, ResetGivesFiftyTwoDistinctCardsDealtFromTheBack) {
  EXPECT_EQ(0, deck_.count());
  deck_.Reset(1);
  ASSERT_EQ(52, deck_.count());
  EXPECT_EQ(52u, NameSet(deck_.cards_).size());
  // Holding a copy of the pointer keeps the card alive after Pop, so the address comparison is
  // valid.
  const CardPtr top = deck_.cards_.back();
  EXPECT_EQ(top.get(), deck_.Pop().get());
  EXPECT_EQ(51, deck_.count());
}

// After 30 cards are dealt 22 remain; a Reset that only appended would give 74 cards instead of
// 52.
TEST_F(DeckTest, ResetDiscardsWhatWasLeft) {
  deck_.Reset(1);
  Cards dealt;
  deck_.GenRandGroup(dealt, 30);
  deck_.Reset(1);
  EXPECT_EQ(52, deck_.count());
  EXPECT_EQ(52u, NameSet(deck_.cards_).size());
  deck_.Reset(2);
  EXPECT_EQ(104, deck_.count());
}

TEST_F(DeckTest, GenRandGroupAppendsTheTopCardsInPopOrder) {
  deck_.Reset(1);
  const Cards before = deck_.cards_;
  // The list starts with one card to show that dealing appends. The back of the deck, before[51],
  // comes out first, then before[50].
  Cards out = Hand("2c");
  deck_.GenRandGroup(out, 2);
  EXPECT_EQ(Names({Hand("2c")[0], before[51], before[50]}), Names(out));
  EXPECT_EQ(50, deck_.count());
}

TEST_F(DeckTest, NamedCardsArePoppedOnlyOnce) {
  deck_.Reset(1);
  const CardPtr ace = CardFactory::MakePokerCard("As");
  EXPECT_TRUE(deck_.FindSpecifiedCard(ace));
  const Cards before = deck_.cards_;
  EXPECT_TRUE(deck_.PopSpecifiedCard(ace));
  EXPECT_FALSE(deck_.PopSpecifiedCard(ace));
  EXPECT_FALSE(deck_.FindSpecifiedCard(ace));
  EXPECT_FALSE(deck_.PopSpecifiedCard(CardPtr()));
  EXPECT_FALSE(deck_.FindSpecifiedCard(CardPtr()));
  // The other cards keep their order.
  Cards expected = before;
  // The erase needs the find to succeed, since erasing end() is undefined; the FindSpecifiedCard
  // check above has already established that the ace was in the deck.
  expected.erase(std::find(expected.begin(), expected.end(), ace));
  EXPECT_EQ(Names(expected), Names(deck_.cards_));
}

TEST_F(DeckTest, PopOnAnEmptyDeckLogsAndGivesNoCard) {
  testsupport::LogCapture log;
  EXPECT_FALSE(deck_.Pop());
  Cards out;
  deck_.GenRandGroup(out, 3);
  EXPECT_TRUE(out.empty());
  // Pop logs once, and the request for three cards logs only once more, so GenRandGroup gives up
  // at the first failed pop.
  EXPECT_EQ(2, log.Count(google::GLOG_ERROR, "CardGeneratorSSS::Pop FAILED")) << log.Dump();
}

TEST(DeckSeedTest, SameSeedSameDeckOtherSeedOtherDeck) {
  // Each deck needs its own engine: two decks sharing one would take alternate parts of a single
  // stream and never match. Three rounds show that equal seeds stay in step across resets.
  SeededRandom a(7), b(7), c(8);
  CardGeneratorSSS first(CardGeneratorSSS::POKER_CARD_GENERATOR, a);
  CardGeneratorSSS second(CardGeneratorSSS::POKER_CARD_GENERATOR, b);
  CardGeneratorSSS third(CardGeneratorSSS::POKER_CARD_GENERATOR, c);
  for (int hand = 0; hand < 3; ++hand) {
    first.Reset(1);
    second.Reset(1);
    third.Reset(1);
    EXPECT_EQ(Names(first.cards_), Names(second.cards_));
    EXPECT_NE(Names(first.cards_), Names(third.cards_));
  }
}

TEST(DeckSeedTest, DefaultSourceGivesADifferentDeckEachTime) {
  CardGeneratorSSS deck(CardGeneratorSSS::POKER_CARD_GENERATOR);
  deck.Reset(1);
  const std::string first = Names(deck.cards_);
  deck.Reset(1);
  EXPECT_NE(first, Names(deck.cards_));  // equal with probability 1/52!
}

// A whole run replays when a test installs a seeded source before the decks are built; the
// server itself never installs one, and a deck built after it is put back draws from the
// strong source again.
TEST(DeckSeedTest, DecksBuiltWhileASeededSourceIsInstalledReplay) {
  EXPECT_EQ(&SystemRandom(), &GameRandom());
  std::string first_run;
  for (int run = 0; run < 2; ++run) {
    SeededRandom seeded(42);
    RandomSource* previous = InstallGameRandom(&seeded);
    CardGeneratorSSS deck(CardGeneratorSSS::POKER_CARD_GENERATOR);
    // Puts the former source back before seeded goes out of scope, so no pointer to a dead engine
    // stays installed. The deck chose its source when it was built, so the Reset below still draws
    // from seeded.
    EXPECT_EQ(&seeded, InstallGameRandom(previous));
    deck.Reset(1);
    // The first run only records the order; the second run, with a new engine on the same seed, is
    // the real comparison.
    if (run == 0) first_run = Names(deck.cards_);
    EXPECT_EQ(first_run, Names(deck.cards_));
  }
  EXPECT_EQ(&SystemRandom(), &GameRandom());
  CardGeneratorSSS strong(CardGeneratorSSS::POKER_CARD_GENERATOR);
  EXPECT_EQ(&SystemRandom(), &strong.random());
}

// Every card should land in every position equally often. Pearson's chi-square over
// the 52 x 52 table has about 2652 degrees of freedom (mean 2652, deviation ~73); a
// biased shuffle (the naive swap with any position, a modulo bias) lands far above.
double PositionChiSquare(RandomSource& random, int shuffles) {
  CardGeneratorSSS deck(CardGeneratorSSS::POKER_CARD_GENERATOR, random);
  std::vector<int> counts(52 * 52, 0);
  for (int i = 0; i < shuffles; ++i) {
    deck.Reset(1);
    for (int pos = 0; pos < 52; ++pos) {
      const CardPtr& card = deck.cards_[pos];
      // One row of 52 positions per card. Faces must run 1 to 13 and suits 1 to 4: face 13, suit 4
      // at position 51 gives (12 * 4 + 3) * 52 + 51 = 2703, the last cell.
      ++counts[((card->getFace() - 1) * 4 + card->getSuit() - 1) * 52 + pos];
    }
  }
  // With 20000 shuffles each cell expects about 384.6 hits; dividing by 52.0 keeps the fraction.
  const double expected = shuffles / 52.0;
  double chi = 0;
  for (int n : counts) chi += (n - expected) * (n - expected) / expected;
  return chi;
}

TEST(DeckShuffleTest, CardPositionsAreUniformWithTheSystemSource) {
  // The limit is 3090, six deviations above the mean. This source differs on each run, so the wide
  // margin keeps chance failures rare.
  EXPECT_LT(PositionChiSquare(SystemRandom(), 20000), 2652 + 6 * 73);
}

TEST(DeckShuffleTest, CardPositionsAreUniformWithASeededSource) {
  SeededRandom random(99);
  EXPECT_LT(PositionChiSquare(random, 20000), 2652 + 6 * 73);
}

TEST(DeckShuffleTest, UniformStaysInRangeForEveryBound) {
  SeededRandom seeded(3);
  // The cast gives both list elements the same pointer type, without which the braced list does
  // not compile.
  for (RandomSource* random : {static_cast<RandomSource*>(&seeded), &SystemRandom()}) {
    EXPECT_EQ(0u, random->Uniform(1));
    for (uint32_t bound : {2u, 3u, 52u, 1000003u, 0x80000001u, 0xFFFFFFFFu}) {
      for (int i = 0; i < 200; ++i) EXPECT_LT(random->Uniform(bound), bound);
    }
  }
}

TEST_F(DeckTest, AddSuitCardsAppendsSpadesThenHearts) {
  deck_.AddSuitCards(1);
  EXPECT_EQ(NameSet(Hand("As 2s 3s 4s 5s 6s 7s 8s 9s Ts Js Qs Ks")), NameSet(deck_.cards_));
  CardGeneratorSSS both(CardGeneratorSSS::POKER_CARD_GENERATOR, random_);
  both.AddSuitCards(2);
  EXPECT_EQ(26, both.count());
  // Twenty-six distinct names rule out a second suit that repeats the first.
  EXPECT_EQ(26u, NameSet(both.cards_).size());
  CardGeneratorSSS none(CardGeneratorSSS::POKER_CARD_GENERATOR, random_);
  none.AddSuitCards(0);
  EXPECT_EQ(0, none.count());
}

TEST_F(DeckTest, PopBestCardTakesOneNineAndEveryTen) {
  deck_.Reset(1);
  Cards out;
  EXPECT_FALSE(deck_.PopBestCard(out));  // a full deck has sixteen tens and pictures
  // Sixteen cards plus a single nine make 17, which leaves 35 of the 52.
  EXPECT_EQ(17u, out.size());
  int nines = 0;
  for (const CardPtr& card : out) nines += card->getFace() == CardInterface::Nine;
  EXPECT_EQ(1, nines);
  EXPECT_EQ(35, deck_.count());
}

// Only faces are compared, since the first letter of a name drops the suit. A value with no fixed
// hand, such as 14, returns false and leaves the caller's list alone.
TEST(DeckRankingTest, PopCardByRankingMakesFixedFaces) {
  const std::pair<int, std::string> rows[] = {
      {15, "3 3 3 3 2"}, {16, "J Q K J Q"}, {17, "A A 2 2 4"}};
  for (const auto& row : rows) {
    Cards out;
    EXPECT_TRUE(CardGeneratorSSS::PopCardByRanking(row.first, out));
    std::string faces;
    for (const CardPtr& card : out)
      faces += (faces.empty() ? "" : " ") + card->getName().substr(0, 1);
    EXPECT_EQ(row.second, faces);
  }
  Cards untouched = Hand("9c");
  EXPECT_FALSE(CardGeneratorSSS::PopCardByRanking(14, untouched));
  EXPECT_EQ("9c", Names(untouched));
}

}  // namespace
