/*
 * Checks the five-card evaluator of play type 26, which classifies a hand and leaves its ordered
 * cards in the hand-card list of the result. Hands are analysed from text, then tested for ranking
 * and order or compared with each other. Wrong card counts and repeated cards must leave the hand
 * unranked and write an error.
 */
#include <gtest/gtest.h>

#include "card_test_util.h"
#include "hundred/GamelogicHR.h"
#include "poker/EvaluatorFactory.h"
#include "support/log_capture.h"

using cardtest::Hand;
using cardtest::Names;

namespace {

typedef HandStrengthBase HS;

HandStrengthHR Analyse(const std::string& names) {
  GamelogicHR logic;
  Cards cards = Hand(names);
  HandStrengthHR hand;
  logic.Analysis(cards, hand);
  return hand;
}

// Grouped cards come first, larger groups before smaller ones, and the rest follow from high to
// low. A wheel moves its ace to the end, while K A 2 3 4 does not wrap round and stays a high
// card.
TEST(HundredHandTest, ClassifiesFiveCards) {
  struct Row {
    const char* cards;
    HS::Ranking ranking;
    const char* ordered;
  } rows[] = {
      {"Th Jh Ah Qh Kh", HS::RoyalFlush, "Ah Kh Qh Jh Th"},
      {"Th Jd Ah Qh Kh", HS::Straight, "Ah Kh Qh Jd Th"},
      {"Ah 2c 3d 4h 5s", HS::Straight, "5s 4h 3d 2c Ah"},
      {"Ac 2c 3c 4c 5c", HS::StraightFlush, "5c 4c 3c 2c Ac"},
      {"Kd Ah 2c 3d 4h", HS::HighCard, "Ah Kd 4h 3d 2c"},
      {"9c 2c Jc 4c 5c", HS::Flush, "Jc 9c 5c 4c 2c"},
      {"2c Ah Kd Ad 2s", HS::TwoPair, "Ah Ad 2s 2c Kd"},
      {"7c 7d 9h 2s 4d", HS::OnePair, "7c 7d 9h 4d 2s"},
      {"Qc Qd Qh As 4d", HS::ThreeOfAKind, "Qh Qc Qd As 4d"},
      {"3c 3d 3h Ks Kd", HS::FullHouse, "3h 3c 3d Ks Kd"},
      {"8c 8d 8h 8s Ad", HS::FourOfAKind, "8s 8h 8c 8d Ad"},
  };
  for (const Row& row : rows) {
    HandStrengthHR hand = Analyse(row.cards);
    EXPECT_EQ(row.ranking, hand.getRanking()) << row.cards;
    EXPECT_EQ(row.ordered, Names(hand.GetHandCard())) << row.cards;
    // The ordered cards are found through GetHandCard; this evaluator leaves the rank list empty.
    EXPECT_TRUE(hand.GetRank().empty());
  }
}

// For the aces with 7 5 3 against 7 5 2, the pair, the seven and the five tie, and the last card
// decides with 3 over 2.
TEST(HundredHandTest, Compares) {
  struct Row {
    const char* left;
    const char* right;
    int expected;
  } rows[] = {
      {"Ah 2c 3d 4h 5s", "6h 2d 3c 4s 5d", -1},  // the wheel is the lowest straight
      {"Ah 2c 3d 4h 5s", "Ad 2h 3s 4c 5c", 0},  {"Ah Ad 7c 5d 2s", "Kh Kd Qc Jd 9s", 1},
      {"Ah Ad 7c 5d 3s", "As Ac 7d 5h 2c", 1},  // kickers from the highest down
      {"Ah Ad 7c 5d 3s", "As Ac 7d 5h 3c", 0},  // suits never count
      {"2c 3d 4h 5s 6c", "Ac Ad Ah Ks Kd", -1},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.expected, Analyse(row.left).Compare(Analyse(row.right)))
        << row.left << " / " << row.right;
    EXPECT_EQ(-row.expected, Analyse(row.right).Compare(Analyse(row.left)));
  }
}

TEST(HundredHandTest, OtherCountsStayUnranked) {
  // Four cards, six cards, and five cards with the ace of hearts twice.
  for (const char* cards : {"Ah Kd Qc Js", "Ah Kd Qc Js Ts 9s", "Ah Kd Qc Js Ah"}) {
    testsupport::LogCapture log;
    EXPECT_EQ(HS::INVALID_RANKING, Analyse(cards).getRanking()) << cards;
    EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "ERR!")) << log.Dump();
  }
}

TEST(HundredHandTest, CheckLineNeedsFiveCards) {
  testsupport::LogCapture log;
  EXPECT_FALSE(GamelogicHR::CheckLine(Hand("5s 4h 3d 2c")));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) CheckLine|newcards.size():4")) << log.Dump();
  // The lists here run from the highest card down, so a wheel arrives as A 5 4 3 2 with the ace in
  // front, unlike the 5 4 3 2 A order that an analysed hand reports.
  EXPECT_TRUE(GamelogicHR::CheckLine(Hand("As 5h 4d 3c 2c")));
  EXPECT_FALSE(GamelogicHR::CheckLine(Hand("As Kh 4d 3c 2c")));
}

TEST(HundredHandTest, FactoriesMakeTheHundredClasses) {
  EXPECT_TRUE(dynamic_cast<GamelogicHR*>(GameLogicFactory::GetLogic(26)));
  HsBasePtr hs = HsFactory::Create(26);
  const Cards cards = Hand("Ah Kd");
  // This result type keeps the cards it is given, even when there are only two and nothing has
  // been evaluated.
  hs->SetHandCard(&cards);
  EXPECT_EQ("Ah Kd", Names(hs->GetHandCard()));
}

}  // namespace
