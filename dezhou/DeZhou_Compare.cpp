/*
 * Finds the best five-card hand by sorting the cards once and testing the categories from
 * strongest to weakest, so that the first match is the answer. The tests rely on the sorted order,
 * in which equal faces stand together and higher faces, led by the Ace, come first. Rank and
 * kickers are then joined into one five-card list for tie-breaks. StrengthKey takes a separate
 * path and turns the cards into indices for HoldemKey, without sorting or filling a result object.
 */
#include "dezhou/DeZhou_Compare.h"

#include <glog/logging.h>

#include "poker/HandKey.h"

namespace {

// The suit with five cards or more in the list, NONESUIT when there is none.
CardInterface::Suit FlushSuit(const Cards& cards) {
  // Suits count from 1, hence the shift by one for the index. Among seven cards only one suit can
  // reach five, so the first to do so is the only one.
  int counts[4] = {0, 0, 0, 0};
  for (const CardPtr& card : cards) {
    if (++counts[card->getSuit() - 1] == 5) return card->getSuit();
  }
  return CardInterface::NONESUIT;
}

void Append(Cards* to, const Cards& from) { to->insert(to->end(), from.begin(), from.end()); }

}  // namespace

void GameLogicDZ::getStrength(Cards* allcards, HsBasePtr hs) const {
  if (!hs) {
    LOG(ERROR) << "getStrength is ERR!  no hand strength";
    return;
  }
  // Clearing comes before the input check, so a rejected list leaves no ranking from an earlier
  // evaluation behind.
  hs->ClearResult();
  if (allcards == nullptr || !CheckCards(*allcards, 5)) return;
  SortForEvaluation(allcards);

  Cards rank, kicker;
  HandStrengthBase::Ranking ranking;
  // The order of these tests matters because the predicates overlap: A A A K K also passes as
  // three of a kind and as one pair, and moving either above the full house would rank the hand
  // too low.
  if (isStraightFlush(allcards, &rank)) {
    // A five-high straight flush keeps its Ace at the back of the list, so its front is the 5 and
    // it does not count as royal.
    ranking = rank.front()->getFace() == CardInterface::Ace ? HandStrengthBase::RoyalFlush
                                                            : HandStrengthBase::StraightFlush;
  } else if (isXOfAKind(allcards, 4, &rank, &kicker)) {
    ranking = HandStrengthBase::FourOfAKind;
  } else if (isFullHouse(allcards, &rank)) {
    ranking = HandStrengthBase::FullHouse;
  } else if (isFlush(allcards, &rank)) {
    ranking = HandStrengthBase::Flush;
  } else if (isStraight(allcards, CardInterface::NONESUIT, &rank)) {
    ranking = HandStrengthBase::Straight;
  } else if (isXOfAKind(allcards, 3, &rank, &kicker)) {
    ranking = HandStrengthBase::ThreeOfAKind;
  } else if (isTwoPair(allcards, &rank, &kicker)) {
    ranking = HandStrengthBase::TwoPair;
  } else if (isXOfAKind(allcards, 2, &rank, &kicker)) {
    ranking = HandStrengthBase::OnePair;
  } else {
    ranking = HandStrengthBase::HighCard;
    rank.assign(allcards->begin(), allcards->begin() + 5);
  }
  // For K K with A 9 7 beside it, rank becomes K K A 9 7. In categories without kickers nothing is
  // added, as rank already holds five cards.
  Append(&rank, kicker);
  hs->SetRanking(ranking);
  hs->SetRank(rank);
  if (!kicker.empty()) hs->SetKicker(kicker);
}

// Joins both lists into a copy, because the evaluation reorders what it is given. A null list
// counts as empty, so two hole cards without a board fail the five-card check and hs is left
// cleared.
void GameLogicDZ::getStrength(const Cards* hole, const Cards* board, HsBasePtr hs) const {
  Cards all;
  if (hole != nullptr) Append(&all, *hole);
  if (board != nullptr) Append(&all, *board);
  getStrength(&all, hs);
}

uint32_t GameLogicDZ::StrengthKey(const Cards* hole, const Cards* board) const {
  Cards all;
  if (hole != nullptr) Append(&all, *hole);
  if (board != nullptr) Append(&all, *board);
  // This must come before the copy loop, since the index array has room for seven cards. A result
  // of 0 means that no key could be made.
  if (all.size() > 7) {
    LOG(ERROR) << "getStrength is ERR!  allcard size:" << all.size();
    return 0;
  }
  if (!CheckCards(all, 5)) return 0;
  uint8_t indices[7];
  for (size_t i = 0; i < all.size(); ++i) indices[i] = CardIndex(*all[i]);
  return HoldemKey(indices, static_cast<int>(all.size()));
}

bool GameLogicDZ::isStraightFlush(const Cards* allcards, Cards* rank) {
  const CardInterface::Suit suit = FlushSuit(*allcards);
  if (suit == CardInterface::NONESUIT) return false;
  // The five-high case in isStraight takes its Ace from the front of the list without looking at
  // the suit. Passing only the suited cards makes sure that this Ace belongs to the flush.
  Cards suited;
  for (const CardPtr& card : *allcards) {
    if (card->getSuit() == suit) suited.push_back(card);
  }
  return isStraight(&suited, suit, rank);
}

// The search stops once a run reaches x, so a longer run yields its first x cards. Both lists must
// come in empty, because results are appended and the kicker limit is 5 minus the size of rank:
// one kicker for four of a kind, two for three, three for a pair.
bool GameLogicDZ::isXOfAKind(const Cards* allcards, unsigned int x, Cards* rank, Cards* kicker) {
  Cards run;
  for (const CardPtr& card : *allcards) {
    if (!run.empty() && run.front()->getFace() != card->getFace()) run.clear();
    run.push_back(card);
    if (run.size() == x) break;
  }
  if (run.size() != x) return false;
  Append(rank, run);
  if (kicker != nullptr) {
    for (const CardPtr& card : *allcards) {
      if (kicker->size() >= 5 - rank->size()) break;
      if (card->getFace() != rank->front()->getFace()) kicker->push_back(card);
    }
  }
  return true;
}

bool GameLogicDZ::isFullHouse(const Cards* allcards, Cards* rank) {
  rank->clear();
  Cards rest = *allcards, three, two;
  if (!isXOfAKind(&rest, 3, &three, nullptr)) return false;
  // The three cards must go before the pair is sought, or they would be found again. With K K K Q
  // Q Q 7 the second search then takes two of the Queens.
  RemoveAll(&rest, &three);
  if (!isXOfAKind(&rest, 2, &two, nullptr)) return false;
  Append(rank, three);
  Append(rank, two);
  return true;
}

bool GameLogicDZ::isFlush(const Cards* allcards, Cards* rank) {
  const CardInterface::Suit suit = FlushSuit(*allcards);
  if (suit == CardInterface::NONESUIT) return false;
  rank->clear();
  for (const CardPtr& card : *allcards) {
    if (card->getSuit() == suit && rank->size() < 5) rank->push_back(card);
  }
  return true;
}

// Walks down the faces and starts a new run at each gap. With A K 9 5 4 3 2 the run ends as 5 4 3
// 2, and the leading Ace completes it.
bool GameLogicDZ::isStraight(const Cards* allcards, CardInterface::Suit suit, Cards* rank) {
  rank->clear();
  Cards run;
  int last = -1;
  for (const CardPtr& card : *allcards) {
    if (suit != CardInterface::NONESUIT && card->getSuit() != suit) continue;
    const int face = card->getFace();
    // A repeated face must not break the run: in 9 8 8 7 6 5 the second 8 is skipped and 9 to 5 is
    // still found.
    if (face == last) continue;
    if (last == face + 1) {
      run.push_back(card);
      if (run.size() == 5) break;
    } else {
      run.assign(1, card);
    }
    // The Ace is remembered as 14 so that a following 13 continues its run.
    last = face == CardInterface::Ace ? 14 : face;
  }
  // The five-high straight: 5, 4, 3, 2 followed by the Ace that leads the list.
  if (run.size() == 4 && last == 2 && !allcards->empty() &&
      allcards->front()->getFace() == CardInterface::Ace) {
    run.push_back(allcards->front());
  }
  if (run.size() != 5) return false;
  Append(rank, run);
  return true;
}

bool GameLogicDZ::isTwoPair(const Cards* allcards, Cards* rank, Cards* kicker) {
  Cards rest = *allcards, first, second;
  if (!isXOfAKind(&rest, 2, &first, nullptr)) return false;
  RemoveAll(&rest, &first);
  if (!isXOfAKind(&rest, 2, &second, nullptr)) return false;
  RemoveAll(&rest, &second);
  if (rest.empty()) return false;
  // With three pairs, such as A A K K Q Q 5, the kicker is a Queen from the third pair and not the
  // 5.
  kicker->push_back(rest.front());
  Append(rank, first);
  Append(rank, second);
  return true;
}
