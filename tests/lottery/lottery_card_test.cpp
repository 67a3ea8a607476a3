/*
 * Checks how a short text becomes a lottery card and how two such cards compare. MakePokerCard
 * reads the face from the first character and the suit from the second; a text it refuses gives an
 * empty pointer and one logged error, while the symbol converters throw. The comparisons pinned
 * here have no result for equality, so code that sorts or searches cards must not wait for one.
 */
#include <gtest/gtest.h>

#include "lottery/LotteryCard.h"
#include "lottery_test_util.h"
#include "support/log_capture.h"

namespace {

using lotterytest::Hand;

struct TextCase {
  const char* text;
  // Suits count d 1, c 2, h 3, s 4 and w 5; the Ace is face 1 and value 1, not 14.
  int face, suit, value;
  const char* name;
};

TEST(LotteryCardTest, TextNamesFaceSuitAndValue) {
  // "Asx" passes as As: characters after the second are ignored and do not reach the name.
  const TextCase cases[] = {
      {"As", 1, 4, 1, "As"},   {"Kh", 13, 3, 13, "Kh"}, {"Td", 10, 1, 10, "Td"},
      {"2c", 2, 2, 2, "2c"},   {"Tw", 10, 5, 10, "Tw"}, {"Asx", 1, 4, 1, "As"},
      {"Qs", 12, 4, 12, "Qs"},
  };
  for (const TextCase& c : cases) {
    SCOPED_TRACE(c.text);
    CardPtr card = LotteryCard::MakePokerCard(c.text);
    ASSERT_TRUE(card);
    EXPECT_EQ(c.face, card->getFace());
    EXPECT_EQ(c.suit, card->getSuit());
    EXPECT_EQ(c.value, card->getValue());
    EXPECT_EQ(c.name, card->getName());
  }
}

TEST(LotteryCardTest, RefusedTextsLogAndGiveNoCard) {
  for (const char* text : {"1s", "Ax", "A", "", "as", "T s"}) {
    SCOPED_TRACE(text);
    testsupport::LogCapture log;
    EXPECT_FALSE(LotteryCard::MakePokerCard(std::string(text)));
    EXPECT_EQ(
        1, log.Count(google::GLOG_ERROR,
                     std::string("CardFactory::MakePokerCard FAILED, invalid_argument:=") + text))
        << log.Dump();
  }
}

TEST(LotteryCardTest, SymbolsConvertOrThrow) {
  EXPECT_EQ(CardInterface::Joker, LotteryCard::ConvertSuitSymbol('w'));
  EXPECT_EQ(CardInterface::Diamonds, LotteryCard::ConvertSuitSymbol('d'));
  EXPECT_EQ(CardInterface::King, LotteryCard::ConvertFaceSymbol('K'));
  EXPECT_THROW(LotteryCard::ConvertSuitSymbol('x'), std::invalid_argument);
  // A std::string yields '\0' at index size(), the suit's place in a text such as "A".
  EXPECT_THROW(LotteryCard::ConvertSuitSymbol('\0'), std::invalid_argument);
  EXPECT_THROW(LotteryCard::ConvertFaceSymbol('1'), std::invalid_argument);
  EXPECT_THROW(LotteryCard::ConvertFaceSymbol('\0'), std::invalid_argument);
}

TEST(LotteryCardTest, CompareLooksAtTheFaceAloneAndNeverSaysEqual) {
  struct Case {
    const char* left;
    const char* right;
    int result;
  };
  // Equal faces give 1 in both directions (Kd and Ks), and the Ace, being 1, ranks below the King.
  const Case cases[] = {
      {"Kd", "Ks", 1},  {"Ks", "Kd", 1}, {"2c", "3c", -1}, {"3c", "2c", 1},
      {"Ad", "Kd", -1}, {"Kd", "Ad", 1}, {"As", "As", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " vs " + c.right);
    EXPECT_EQ(c.result,
              LotteryCard::MakePokerCard(c.left)->Compare(*LotteryCard::MakePokerCard(c.right)));
  }
}

TEST(LotteryCardTest, CompareZjhAndPointerEqualityNeverHold) {
  Cards cards = Hand("As Kd");
  EXPECT_EQ(-1, cards[0]->CompareZJH(*cards[1]));
  EXPECT_EQ(-1, cards[1]->CompareZJH(*cards[0]));
  EXPECT_EQ(-1, cards[0]->CompareZJH(*cards[0]));
  // Even one pointer against itself is unequal, so identity has to be tested through get().
  EXPECT_FALSE(cards[0] == cards[0]);
}

TEST(LotteryCardTest, PrintCardsJoinsNamesWithCommas) {
  EXPECT_EQ("", PrintCards(Cards()));
  EXPECT_EQ("As", PrintCards(Hand("As")));
  EXPECT_EQ("As,Td", PrintCards(Hand("As Td")));
}

}  // namespace
