// The hand-type classifier. It works on the cards in one fixed order (Aces first, then
// King down to Two, equal faces in the reverse of their input order) and tests the
// types from the strongest down; which of several cards of one face ends up in the
// hand follows from that order, so the order is part of the result.

#include <algorithm>

#include "Common/func_log.h"
#include "lottery/CardGeneratorLottery.h"
#include "poker/HandKey.h"

namespace {

// Cards are told apart by face and suit: lottery cards never compare equal.
bool SameCard(const CardPtr& a, const CardPtr& b) {
  return a->getFace() == b->getFace() && a->getSuit() == b->getSuit();
}

bool Holds(const Cards& cards, const CardPtr& card) {
  return std::any_of(cards.begin(), cards.end(),
                     [&](const CardPtr& held) { return SameCard(held, card); });
}

// Removes from `cards` every card that `tags` holds; the others keep their order.
void RemoveByFaceAndSuit(Cards& cards, const Cards& tags) {
  cards.erase(std::remove_if(cards.begin(), cards.end(),
                             [&](const CardPtr& card) { return Holds(tags, card); }),
              cards.end());
}

// Aces first, then King down to Two; equal faces in the reverse of their input order.
void OrderForClassifier(Cards& cards) {
  std::reverse(cards.begin(), cards.end());
  std::stable_sort(cards.begin(), cards.end(), [](const CardPtr& a, const CardPtr& b) {
    return AceHighFace(a->getFace()) > AceHighFace(b->getFace());
  });
}

// The first `n` cards of the highest face that has at least `n`, appended to `found`.
bool IsXOfAKind(const Cards& cards, size_t n, Cards& found) {
  Cards run;
  for (const CardPtr& card : cards) {
    if (!run.empty() && card->getFace() != run.front()->getFace()) run.clear();
    run.push_back(card);
    if (run.size() == n) {
      found.insert(found.end(), run.begin(), run.end());
      return true;
    }
  }
  return false;
}

// The highest straight, highest card first (the Five-high one ends with its Ace). Of two
// cards of one face the first is taken; an Ace-high straight takes the last Ace of the
// order (an Ace after an Ace starts a new run), the Five-high one the first.
bool IsStraight(const Cards& cards, Cards& rank) {
  int last = -1;
  Cards run;
  for (const CardPtr& card : cards) {
    const int face = card->getFace();
    if (face == last) continue;
    if (face == last - 1) {
      run.push_back(card);
      if (run.size() == 5) {
        rank.insert(rank.end(), run.begin(), run.end());
        return true;
      }
    } else {
      run.assign(1, card);
    }
    last = AceHighFace(face);
  }
  if (run.size() == 4 && run.back()->getFace() == CardInterface::Two &&
      cards.front()->getFace() == CardInterface::Ace) {
    run.push_back(cards.front());
    rank.insert(rank.end(), run.begin(), run.end());
    return true;
  }
  return false;
}

// The first suit to reach five cards in list order; 0 for none.
int FlushSuit(const Cards& cards) {
  int counts[CardInterface::LastSuit + 1] = {};
  for (const CardPtr& card : cards) {
    if (++counts[card->getSuit()] == 5) return card->getSuit();
  }
  return 0;
}

bool IsStraightFlush(const Cards& cards, Cards& rank) {
  const int suit = FlushSuit(cards);
  if (suit == 0) return false;
  Cards suited;
  for (const CardPtr& card : cards) {
    if (card->getSuit() == suit) suited.push_back(card);
  }
  return IsStraight(suited, rank);
}

bool IsFlush(const Cards& cards, Cards& rank) {
  const int suit = FlushSuit(cards);
  if (suit == 0) return false;
  rank.clear();
  for (const CardPtr& card : cards) {
    if (card->getSuit() == suit && rank.size() < 5) rank.push_back(card);
  }
  return true;
}

// `n` cards of one face, then the highest other cards up to five.
bool IsGroupWithKickers(const Cards& cards, size_t n, Cards& rank) {
  Cards group;
  if (!IsXOfAKind(cards, n, group)) return false;
  Cards rest = cards;
  RemoveByFaceAndSuit(rest, group);
  rank.insert(rank.end(), group.begin(), group.end());
  for (size_t i = 0; i < rest.size() && rank.size() < 5; ++i) rank.push_back(rest[i]);
  return true;
}

// Three of one face and two of another (the first two of a second three).
bool IsFullHouse(const Cards& cards, Cards& rank) {
  rank.clear();
  Cards three, two;
  if (!IsXOfAKind(cards, 3, three)) return false;
  Cards rest = cards;
  RemoveByFaceAndSuit(rest, three);
  if (!IsXOfAKind(rest, 2, two)) return false;
  rank = three;
  rank.insert(rank.end(), two.begin(), two.end());
  return true;
}

// The higher pair, the lower pair, then the highest card left (of a third pair too).
bool IsTwoPair(const Cards& cards, Cards& rank) {
  Cards pairs;
  Cards rest = cards;
  if (!IsXOfAKind(rest, 2, pairs)) return false;
  RemoveByFaceAndSuit(rest, pairs);
  if (!IsXOfAKind(rest, 2, pairs)) return false;
  RemoveByFaceAndSuit(rest, pairs);
  rank.insert(rank.end(), pairs.begin(), pairs.end());
  rank.push_back(rest.front());
  return true;
}

}  // namespace

CardGeneratorLottery::LotteryRanking CardGeneratorLottery::GetCardType(Cards& allcards,
                                                                       Cards& rank) {
  const size_t count = allcards.size();
  if (count != 2 && (count < 5 || count > 7)) {
    FLOG(ERROR) << "getStrength is ERR!  allcard size:" << count;
    return INVALID_RANKING_;
  }
  rank.clear();
  if (count == 2) {
    rank = allcards;
    return allcards[0]->getValue() == allcards[1]->getValue() ? OnePair : HighCard;
  }
  return CheckCardType(allcards, rank);
}

CardGeneratorLottery::LotteryRanking CardGeneratorLottery::CheckCardType(Cards& allcards,
                                                                         Cards& rank) {
  if (allcards.size() < 5 || allcards.size() > 7) {
    FLOG(ERROR) << "allcard size:" << allcards.size();
    return INVALID_RANKING_;
  }
  OrderForClassifier(allcards);
  if (IsStraightFlush(allcards, rank)) return StraightFlush;
  if (IsGroupWithKickers(allcards, 4, rank)) return FourOfAKind;
  if (IsFullHouse(allcards, rank)) return FullHouse;
  if (IsFlush(allcards, rank)) return Flush;
  if (IsStraight(allcards, rank)) return Straight;
  if (IsGroupWithKickers(allcards, 3, rank)) return ThreeOfAKind;
  if (IsTwoPair(allcards, rank)) return TwoPair;
  if (IsGroupWithKickers(allcards, 2, rank)) return OnePair;
  rank.insert(rank.end(), allcards.begin(), allcards.begin() + 5);
  return HighCard;
}

CardGeneratorLottery::LotteryRanking CardGeneratorLottery::HandTypeOfKey(uint32_t key) {
  const int ranking = KeyRanking(key);
  if (ranking < 11) return INVALID_RANKING_;
  return ranking >= 19 ? StraightFlush : static_cast<LotteryRanking>(ranking - 10);
}
