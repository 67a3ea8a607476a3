/*
 * Pins down how cards are made, printed and compared. The factory turns a name or a face and suit
 * into a shared card, or logs one error and returns an empty pointer. Two orders exist side by
 * side: Compare, with the Ace low, drives the CardPtr operators and ComparePoker, while
 * CompareZJH, with the Ace high, drives ComparePokerAceMax. CardPtr equality looks at face and
 * suit, so searching and sorting lists of cards work by value.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>

#include "card_test_util.h"
#include "poker/PokerCard.h"
#include "support/log_capture.h"

using cardtest::Hand;
using cardtest::Names;

namespace {

TEST(PokerCardTest, ValidNamesParseAndPrintBack) {
  struct Row {
    const char* name;
    CardInterface::Face face;
    CardInterface::Suit suit;
    const char* printed;
  } rows[] = {
      {"Ad", CardInterface::Ace, CardInterface::Diamonds, "Ad"},
      {"Ts", CardInterface::Ten, CardInterface::Spades, "Ts"},
      {"Kh", CardInterface::King, CardInterface::Hearts, "Kh"},
      {"2c", CardInterface::Two, CardInterface::Clubs, "2c"},
      {"9h", CardInterface::Nine, CardInterface::Hearts, "9h"},
      {"AsX", CardInterface::Ace, CardInterface::Spades, "As"},  // third character ignored
  };
  for (const Row& row : rows) {
    CardPtr card = CardFactory::MakePokerCard(row.name);
    // ASSERT ends the test here, since the lines below dereference the card.
    ASSERT_TRUE(card) << row.name;
    EXPECT_EQ(row.face, card->getFace()) << row.name;
    EXPECT_EQ(row.suit, card->getSuit()) << row.name;
    EXPECT_EQ(row.printed, card->getName()) << row.name;
  }
}

TEST(PokerCardTest, InvalidNamesLogAndGiveNoCard) {
  // A face is a single character, so ten is written T and "10s" fails on its '1'. Letter case
  // counts: "ad" has a bad face, "AD" a bad suit.
  for (const char* name : {"10s", "ad", "AD", "Ax", "A", "", "1s", "Zh"}) {
    // A new capture for each name keeps errors from earlier names out of the count of 1.
    testsupport::LogCapture log;
    EXPECT_FALSE(CardFactory::MakePokerCard(name)) << name;
    EXPECT_EQ(
        1, log.Count(google::GLOG_ERROR,
                     std::string("CardFactory::MakePokerCard FAILED, invalid_argument:=") + name))
        << log.Dump();
  }
}

TEST(PokerCardTest, FaceAndSuitOutsideTheDeckGiveNoCard) {
  // Valid faces run from 1 to 13 and valid suits from 1 to 4; the rows step just outside each end,
  // with the other value valid.
  const int rows[][2] = {{0, 1}, {14, 1}, {15, 4}, {1, 0}, {1, 5}, {-1, 2}};
  for (const auto& row : rows) {
    testsupport::LogCapture log;
    EXPECT_FALSE(CardFactory::MakePokerCard(static_cast<CardInterface::Face>(row[0]),
                                            static_cast<CardInterface::Suit>(row[1])));
    EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "CardFactory::MakePokerCard FAILED")) << log.Dump();
  }
}

TEST(PokerCardTest, CardsAreSharedNotCopied) {
  // Compares raw pointers on purpose: == on CardPtr would also hold for two separate copies.
  EXPECT_EQ(CardFactory::MakePokerCard("Qc").get(),
            CardFactory::MakePokerCard(CardInterface::Queen, CardInterface::Clubs).get());
}

TEST(PokerCardTest, SymbolConversionThrowsForUnknownLetters) {
  EXPECT_EQ(CardInterface::Jack, PokerCard::convertFaceSymbol('J'));
  EXPECT_EQ(CardInterface::Clubs, PokerCard::convertSuitSymbol('c'));
  // The converters throw, whereas MakePokerCard reports a bad name by logging and returning no
  // card.
  EXPECT_THROW(PokerCard::convertFaceSymbol('j'), std::invalid_argument);
  EXPECT_THROW(PokerCard::convertFaceSymbol('\0'), std::invalid_argument);
  EXPECT_THROW(PokerCard::convertSuitSymbol('S'), std::invalid_argument);
  EXPECT_THROW(PokerCard::convertSuitSymbol('\0'), std::invalid_argument);
}

TEST(PokerCardTest, ValueCapsAtTen) {
  // Court cards have faces 11 to 13 but count 10, so the Queen gives 10; the Ace stays at 1.
  const std::pair<const char*, int> rows[] = {
      {"Qs", 10}, {"As", 1}, {"9d", 9}, {"Th", 10}, {"2c", 2}};
  for (const auto& row : rows)
    EXPECT_EQ(row.second, CardFactory::MakePokerCard(row.first)->getValue());
}

TEST(PokerCardTest, CompareAndCompareZjh) {
  // Ad against Ks shows the difference: the Ace is face 1 below 13 in Compare (-1), but above the
  // King in CompareZJH (1).
  struct Row {
    const char* left;
    const char* right;
    int compare;
    int compare_zjh;
  } rows[] = {
      {"As", "Ks", -1, 1},   // the Ace is low for Compare, high for CompareZJH
      {"Kd", "Ks", -1, -1},  // same face: suit decides
      {"Qc", "Qc", 0, 0},   {"Ad", "Ac", -1, -1}, {"Ad", "Ks", -1, 1},
      {"2s", "Ad", 1, -1},  {"Th", "9s", 1, 1},
  };
  for (const Row& row : rows) {
    CardPtr left = CardFactory::MakePokerCard(row.left),
            right = CardFactory::MakePokerCard(row.right);
    EXPECT_EQ(row.compare, left->Compare(*right)) << row.left << " " << row.right;
    EXPECT_EQ(row.compare_zjh, left->CompareZJH(*right)) << row.left << " " << row.right;
    EXPECT_EQ(row.compare == 0, left == right);
    EXPECT_EQ(row.compare < 0, left < right);
    EXPECT_EQ(row.compare > 0, left > right);
    // Both predicates mean "sorts before", so they must be false for equal cards, as std::sort
    // requires of a comparator.
    EXPECT_EQ(row.compare < 0, ComparePoker(left, right));
    EXPECT_EQ(row.compare_zjh < 0, ComparePokerAceMax(left, right));
  }
}

TEST(PokerCardTest, EqualityIsFaceAndSuitNotIdentity) {
  // A card made outside the factory's table is still found by face and suit.
  Cards list = Hand("Ah Qc 7d");
  CardPtr other(new PokerCard(CardInterface::Queen, CardInterface::Clubs));
  // Proves that the two objects differ; otherwise the search below would show nothing about
  // comparing by value.
  ASSERT_NE(list[1].get(), other.get());
  EXPECT_EQ(list.begin() + 1, std::find(list.begin(), list.end(), other));
  // Comparing with an empty pointer must give an answer rather than dereference it.
  EXPECT_FALSE(list[1] == CardPtr());
  EXPECT_TRUE(CardPtr() == CardPtr());
}

TEST(PokerCardTest, GreaterSortsAceLowThenSuit) {
  Cards cards = Hand("As Ks Kd 2c Ah");
  // std::greater calls operator> on CardPtr, hence Compare: Kings (13) first, then the 2, then the
  // Aces (1), with spades ahead of diamonds and hearts.
  std::stable_sort(cards.begin(), cards.end(), std::greater<CardPtr>());
  EXPECT_EQ("Ks Kd 2c As Ah", Names(cards));
}

TEST(PokerCardTest, PrintsCardLists) {
  std::ostringstream two, none;
  two << Hand("Ah Kd");
  none << Cards();
  // A comma follows each card, the last one too; an empty list leaves just the two blanks.
  EXPECT_EQ(" [ Ah,Kd, ]", two.str());
  EXPECT_EQ(" [  ]", none.str());
}

}  // namespace
