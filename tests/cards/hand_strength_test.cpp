/*
 * Checks the result objects that evaluators fill in, the factories that hand out results and
 * evaluators by play type, and small helpers on card lists and card data. Comparison rows are
 * built by hand from a ranking, a rank list and a kicker list, so Compare is tested without
 * running an evaluator. The remaining tests fix what copying, clearing and removing cards may
 * change and what must survive.
 */
#include <gtest/gtest.h>

#include "card_test_util.h"
#include "dezhou/DeZhou_Compare.h"
#include "hundred/HandStrengthHR.h"
#include "poker/CardData.h"
#include "poker/EvaluatorFactory.h"
#include "poker/PokerCard.h"

using cardtest::Hand;
using cardtest::Names;

namespace {

typedef HandStrengthBase HS;

// Sets the three parts directly, so a row can hold lists of uneven length, which the comparison
// must also cope with.
HandStrengthDZ Strength(HS::Ranking ranking, const std::string& rank,
                        const std::string& kicker = "") {
  HandStrengthDZ hs;
  hs.SetRanking(ranking);
  hs.SetRank(Hand(rank));
  hs.SetKicker(Hand(kicker));
  return hs;
}

// Ranking decides first, then the cards in list order by face. For the flushes ending in 3 and 2,
// four faces tie and 3 beats 2, giving 1. The wheel is stored with its ace last, so its leading
// five loses to a six.
TEST(HandStrengthCompareTest, Rows) {
  struct Row {
    HandStrengthDZ left, right;
    int expected;
    const char* why;
  } rows[] = {
      {HandStrengthDZ(), Strength(HS::HighCard, "7c 5d 4h 3s 2c"), -1, "unranked loses"},
      {Strength(HS::Straight, "5d 4s 3h 2c Ad"), Strength(HS::Straight, "6d 5s 4h 3c 2d"), -1,
       "the wheel is the lowest straight"},
      {Strength(HS::Flush, "Ah Kh 9h 6h 3h"), Strength(HS::Flush, "As Ks 9s 6s 2s"), 1,
       "last flush card"},
      {Strength(HS::Flush, "Ah Kh 9h 6h 3h"), Strength(HS::Flush, "Ac Kc 9c 6c 3c"), 0,
       "suits never count"},
      {Strength(HS::OnePair, "As Ah Kd 7c 4c", "Kd 7c 4c"),
       Strength(HS::OnePair, "Ad Ac Qd Jc Tc", "Qd Jc Tc"), 1, "first kicker"},
      {Strength(HS::Straight, "5d 4s 3h 2c Ad"), Strength(HS::ThreeOfAKind, "As Ah Ad Kc Qc"), 1,
       "category before cards"},
      {Strength(HS::TwoPair, "Kd Kc 7h 7c Ad", "Ad"), Strength(HS::TwoPair, "Ks Kh 7s 7d Qc", "Qc"),
       1, "two pair kicker"},
      {Strength(HS::OnePair, "9s 9h", "Kd"), Strength(HS::OnePair, "9c 9d"), 0,
       "never reads past the shorter list"},
      {Strength(HS::OnePair, "9s 9h Ac"), Strength(HS::OnePair, "9c 9d", "Kd Qd Jd"), 0,
       "shorter rank list"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(row.expected, row.left.Compare(row.right)) << row.why;
    // Swapping the sides must flip the sign, and a tie must stay 0 both ways.
    EXPECT_EQ(-row.expected, row.right.Compare(row.left)) << row.why;
    EXPECT_EQ(row.expected == 1, row.left > row.right) << row.why;
  }
}

TEST(HandStrengthTest, CopiesShareTheCards) {
  HandStrengthDZ hs = Strength(HS::OnePair, "As Ah Kd 7c 4c", "Kd 7c 4c");
  hs.setId(3);
  HandStrengthDZ copy = hs;
  EXPECT_EQ(3, copy.getId());
  EXPECT_EQ(HS::OnePair, copy.getRanking());
  // The same address shows that a copy holds pointers to the same card objects, not new cards.
  EXPECT_EQ(hs.GetRank()[0].get(), copy.GetRank()[0].get());
  EXPECT_EQ("Kd 7c 4c", Names(copy.GetKicker()));
  copy.ClearResult();
  EXPECT_EQ(HS::INVALID_RANKING, copy.getRanking());
  EXPECT_TRUE(copy.GetRank().empty() && copy.GetKicker().empty());
  // ClearResult drops ranking, rank and kickers but keeps the id, so a cleared object still
  // belongs to the same holder.
  EXPECT_EQ(3, copy.getId());
}

// This type ignores the hole and board lists it is given, so the getters stay empty and the
// two-plus-three check fails. Code that needs the stored lists must use a play type whose result
// keeps them.
TEST(HandStrengthTest, BaseCardListsStayEmpty) {
  HandStrengthDZ hs;
  Cards cards = Hand("As Kd");
  hs.SetHandCard(&cards);
  hs.SetCommCard(&cards);
  EXPECT_TRUE(hs.GetHandCard().empty());
  EXPECT_TRUE(hs.GetCommCard().empty());
  EXPECT_FALSE(hs.CheckTowAndThree(&cards));
}

TEST(EvaluatorFactoryTest, MakesHandStrengthsByPlayType) {
  EXPECT_TRUE(std::dynamic_pointer_cast<HandStrengthDZ>(HsFactory::Create(23)));
  EXPECT_TRUE(std::dynamic_pointer_cast<HandStrengthHR>(HsFactory::Create(26)));
  // Both temporaries live until the comparison ends, so different addresses prove two separate
  // objects.
  EXPECT_NE(HsFactory::Create(23).get(), HsFactory::Create(23).get());
  EXPECT_EQ(HS::INVALID_RANKING, HsFactory::Create(23)->getRanking());
  for (int unknown : {0, 22, 27, -1}) EXPECT_FALSE(HsFactory::Create(unknown)) << unknown;
}

// Unlike results, evaluators are shared: repeated calls return the same pointer, so a caller must
// not delete it. An unknown play type gives null, which has to be checked before use.
TEST(EvaluatorFactoryTest, HandsOutOneEvaluatorPerPlayType) {
  EXPECT_TRUE(dynamic_cast<GameLogicDZ*>(GameLogicFactory::GetLogic(23)));
  EXPECT_EQ(GameLogicFactory::GetLogic(23), GameLogicFactory::GetLogic(23));
  EXPECT_NE(nullptr, GameLogicFactory::GetLogic(26));
  EXPECT_NE(GameLogicFactory::GetLogic(23), GameLogicFactory::GetLogic(26));
  for (int unknown : {0, 22, 27, -1}) EXPECT_EQ(nullptr, GameLogicFactory::GetLogic(unknown));
}

TEST(RemoveAllTest, RemovesEveryCopyByFaceAndSuit) {
  Cards all = Hand("Ah Kd");
  // A second ace of hearts made as a new object, so removal has to match by face and suit rather
  // than by address.
  all.push_back(CardPtr(new PokerCard(CardInterface::Ace, CardInterface::Hearts)));
  all.push_back(Hand("7c")[0]);
  const Cards remove = Hand("Ah");
  GameLogicBase::RemoveAll(&all, &remove);
  // The cards that stay keep their order, and both aces go for a single entry in the removal list.
  EXPECT_EQ("Kd 7c", Names(all));
  EXPECT_EQ("Ah", Names(remove));
}

TEST(CardDataTest, ClearEmptiesEverythingButTheMaxCard) {
  card_data_t data;
  data.cards_ = Hand("Ah Kd");
  data.max_card_ = Hand("Qs")[0];
  data.holdcard_.push_back({Hand("Ah")[0], true, true, true});
  data.centercard_.push_back({Hand("2c")[0], false, false, false});
  data.m_iRank = HS::OnePair;
  data.handstrength_.value_ = 7;
  data.handstrength_.three_same_ = true;
  data.handstrength_.cards_ = Hand("Ah");

  card_data_t copy = data;
  copy.clear();
  EXPECT_TRUE(copy.cards_.empty() && copy.holdcard_.empty() && copy.centercard_.empty());
  EXPECT_EQ(0, copy.m_iRank);
  EXPECT_EQ(0, copy.handstrength_.value_);
  EXPECT_FALSE(copy.handstrength_.three_same_);
  EXPECT_TRUE(copy.handstrength_.cards_.empty());
  // max_card_ outlives clear(), so a reused object still carries the former card until someone
  // overwrites it.
  EXPECT_EQ("Qs", copy.max_card_->getName());
  // The original keeps its cards.
  EXPECT_EQ("Ah Kd", Names(data.cards_));
  EXPECT_EQ(1u, data.holdcard_.size());
}

TEST(CardDataTest, ShowValueHidesHighMultiplierClasses) {
  HandStrength hs;
  hs.value_ = 7;
  hs.rate_ = 4;
  // A rate of 4 still shows the value, while 5 gives 0, so the cut lies between these two.
  EXPECT_EQ(7, hs.GetShowValue());
  hs.rate_ = 5;
  EXPECT_EQ(0, hs.GetShowValue());
}

}  // namespace
