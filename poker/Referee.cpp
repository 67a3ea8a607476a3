/*
 * Ranks the hands of three card games by sorting a copy of the cards and testing patterns by
 * position. getStrength picks the ranking function and stores its result in the caller's record;
 * the points game also fills the HandStrength that Compare orders. In the three-card and bull
 * games the first matching category wins, so the order of the tests is part of the rules.
 */
#include "poker/Referee.h"

#include <algorithm>
#include <initializer_list>

namespace {

// The bull game's category of four cards of one face.
const int kBullFourOfAKind = 15;

bool SameSuit(const Cards& cards) {
  return std::all_of(cards.begin(), cards.end(),
                     [&cards](const CardPtr& c) { return c->getSuit() == cards[0]->getSuit(); });
}

bool SameFace(const Cards& cards) {
  return std::all_of(cards.begin(), cards.end(),
                     [&cards](const CardPtr& c) { return c->getFace() == cards[0]->getFace(); });
}

// Sorted cards whose faces rise by one each (Ace as 1).
bool RisingByOne(const Cards& sorted) {
  for (size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i]->getFace() != sorted[i - 1]->getFace() + 1) return false;
  }
  return true;
}

// Sorted cards whose faces are exactly `faces`.
bool FacesAre(const Cards& sorted, std::initializer_list<int> faces) {
  return sorted.size() == faces.size() &&
         std::equal(faces.begin(), faces.end(), sorted.begin(),
                    [](int face, const CardPtr& c) { return c->getFace() == face; });
}

int Face(const Cards& sorted, size_t i) { return sorted[i]->getFace(); }

int ValueSum(const Cards& cards) {
  int sum = 0;
  for (const CardPtr& card : cards) sum += card->getValue();
  return sum;
}

int RankThreeCard(const Cards& s) {
  // The ace sorts first as 1, so queen, king, ace arrives as A Q K and needs its own test, while A
  // 2 3 passes RisingByOne.
  const bool consecutive = RisingByOne(s) || FacesAre(s, {CardInterface::Ace, CardInterface::Queen,
                                                          CardInterface::King});
  if (SameFace(s)) return 6;
  if (SameSuit(s) && consecutive) return 5;
  if (SameSuit(s)) return 4;
  if (consecutive) return 3;
  if (Face(s, 0) == Face(s, 1) || Face(s, 1) == Face(s, 2)) return 2;
  return 1;
}

int RankBull(const Cards& s, int special) {
  const bool straight =
      RisingByOne(s) || FacesAre(s, {CardInterface::Ace, CardInterface::Ten, CardInterface::Jack,
                                     CardInterface::Queen, CardInterface::King});
  int face_sum = 0;
  for (const CardPtr& card : s) face_sum += card->getFace();
  if ((special & Referee::kSpecialStraightFlush) && SameSuit(s) && straight) return 18;
  // The largest face is at most 4 and the faces total at most 10. This comes before four of a
  // kind, so 2 2 2 2 A, totalling 9, ranks 17 and not 15.
  if (Face(s, 4) <= 4 && face_sum <= 10) return 17;
  // The smallest face is at least 10, so J J J Q Q ranks 16 here and does not reach the full house
  // test.
  if (Face(s, 0) >= 10) return 16;
  if (Face(s, 0) == Face(s, 3) || Face(s, 1) == Face(s, 4)) return kBullFourOfAKind;
  if ((special & Referee::kSpecialFullHouse) &&
      ((Face(s, 0) == Face(s, 2) && Face(s, 3) == Face(s, 4)) ||
       (Face(s, 0) == Face(s, 1) && Face(s, 2) == Face(s, 4)))) {
    return 14;
  }
  if ((special & Referee::kSpecialFlush) && SameSuit(s)) return 13;
  if ((special & Referee::kSpecialStraight) && straight) return 12;
  for (size_t i = 0; i < s.size(); ++i) {
    for (size_t j = i + 1; j < s.size(); ++j) {
      for (size_t k = j + 1; k < s.size(); ++k) {
        // These three add nothing modulo 10, so the total modulo 10 is the points of the other
        // two, whichever triple is found first. For 3 4 5 7 K, 3 + 7 + 10 = 20 and the total of 29
        // gives 9.
        if ((s[i]->getValue() + s[j]->getValue() + s[k]->getValue()) % 10 == 0) {
          const int points = ValueSum(s) % 10;
          return points == 0 ? 10 : points;
        }
      }
    }
  }
  return 0;
}

void RankPoints(const Cards& s, HandStrength& hs) {
  const int points = ValueSum(s) % 10;
  hs.three_same_ = false;
  hs.value_ = points;
  hs.rate_ = 1;
  if (s.size() == 3 && SameFace(s)) {
    hs.three_same_ = true;
    const bool threes = s[0]->getFace() == CardInterface::Three;
    hs.rate_ = threes ? 10 : 5;
    // 30 puts three threes above the other triples, whose value is their face, 13 at most for
    // kings. Compare reads this value and ignores the rate.
    hs.value_ = threes ? 30 : s[0]->getFace();
  } else if (s.size() == 3 && SameSuit(s)) {
    hs.rate_ = 3;
  } else if (s.size() == 2 && (SameSuit(s) || SameFace(s))) {
    hs.rate_ = 2;
  }
}

}  // namespace

void Referee::getStrength(int iGameType, card_data_t& allcards, int iSpecialType) {
  Cards sorted(allcards.cards_);
  std::sort(sorted.begin(), sorted.end(), ComparePoker);
  switch (iGameType) {
    case kThreeCardGame:
      // A hand of the wrong size keeps its old m_iRank; the ranking functions index fixed
      // positions and need the exact count.
      if (sorted.size() == 3) allcards.m_iRank = RankThreeCard(sorted);
      break;
    case kBullGame:
      if (sorted.size() == 5) allcards.m_iRank = RankBull(sorted, iSpecialType);
      break;
    case kPointsGame:
      RankPoints(sorted, allcards.handstrength_);
      allcards.m_iRank = allcards.handstrength_.GetShowValue();
      break;
    default:
      break;
  }
}

int Referee::Compare(const HandStrength& left, const HandStrength& right) {
  if (left.three_same_ != right.three_same_) return left.three_same_ ? 1 : -1;
  if (left.value_ != right.value_) return left.value_ > right.value_ ? 1 : -1;
  return 0;
}

bool CompareAdaptation(Referee* /*referee*/, const HandStrength& left, const HandStrength& right) {
  // Equal hands give false in both orders, as std::sort requires of a comparator.
  return Referee::Compare(left, right) == 1;
}

void SortByShowCards(const HandStrength& hs, Cards& cards) {
  const Cards& rank = hs.GetRank();
  // A first card that differs from the second is the odd one: 5 9 9 9 9 is appended as 9 9 9 9 5,
  // while 9 9 9 9 K already ends with its odd card.
  if (hs.getRanking() == kBullFourOfAKind && rank.size() >= 2 &&
      rank[0]->getFace() != rank[1]->getFace()) {
    cards.insert(cards.end(), rank.begin() + 1, rank.end());
    cards.push_back(rank[0]);
    return;
  }
  cards.insert(cards.end(), rank.begin(), rank.end());
}
