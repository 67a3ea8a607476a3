/*
 * Supplies the neutral defaults of a hand result, its comparison, and list helpers for evaluators.
 * ClearResult resets a result before ranking and Compare later orders two filled ones. CheckCards
 * vets input that SortForEvaluation would dereference untested.
 */
#include "poker/BaseCompare.h"

#include <glog/logging.h>

#include <algorithm>
#include <functional>

namespace {

const Cards& EmptyCards() {
  static const Cards empty;
  return empty;
}

}  // namespace

void HandStrengthBase::SetHandCard(const Cards*) {}

void HandStrengthBase::SetCommCard(const Cards*) {}

const Cards& HandStrengthBase::GetCommCard() const { return EmptyCards(); }

const Cards& HandStrengthBase::GetHandCard() const { return EmptyCards(); }

bool HandStrengthBase::CheckTowAndThree(const Cards*) const { return false; }

void HandStrengthBase::CalTowAndThree(Cards*, Cards*, const Cards*) const {}

// seat_id_ is kept, so a result can be ranked again for the same seat.
void HandStrengthBase::ClearResult() {
  ranking_ = INVALID_RANKING;
  rank_.clear();
  kicker_.clear();
}

// The first differing position decides, so both lists must be in the same tie-break order: K 9
// against K J ties on 13, then 9 < 11 gives -1.
int HandStrengthBase::CompareFaces(const Cards& mine, const Cards& theirs) {
  const size_t n = std::min(mine.size(), theirs.size());
  for (size_t i = 0; i < n; ++i) {
    const int a = AceHighFace(mine[i]->getFace()), b = AceHighFace(theirs[i]->getFace());
    if (a != b) return a < b ? -1 : 1;
  }
  return 0;
}

int32_t HandStrengthBase::Compare(const HandStrengthBase& other) const {
  if (ranking_ != other.ranking_) return ranking_ < other.ranking_ ? -1 : 1;
  if (int by_rank = CompareFaces(rank_, other.rank_)) return by_rank;
  return CompareFaces(kicker_, other.kicker_);
}

uint32_t GameLogicBase::StrengthKey(const Cards*, const Cards*) const { return 0; }

// The two lists must be distinct, since remove_if shifts cards within *all while *remove is still
// being searched. One entry in *remove erases every equal card.
void GameLogicBase::RemoveAll(Cards* all, const Cards* remove) {
  all->erase(std::remove_if(all->begin(), all->end(),
                            [remove](const CardPtr& card) {
                              return std::find(remove->begin(), remove->end(), card) !=
                                     remove->end();
                            }),
             all->end());
}

void GameLogicBase::SortForEvaluation(Cards* cards) {
  // std::greater ranks the Ace lowest, so the Aces land at the back, already in suit
  // order; move that block to the front.
  std::stable_sort(cards->begin(), cards->end(), std::greater<CardPtr>());
  auto aces = std::find_if(cards->begin(), cards->end(), [](const CardPtr& card) {
    return card->getFace() == CardInterface::Ace;
  });
  // K 7 A A becomes A A K 7; with no Ace, aces is end() and the rotation changes nothing.
  std::rotate(cards->begin(), aces, cards->end());
}

bool GameLogicBase::CheckCards(const Cards& cards, size_t min_count) {
  if (cards.size() < min_count) {
    LOG(ERROR) << "getStrength is ERR!  allcard size:" << cards.size();
    return false;
  }
  uint64_t seen = 0;
  for (size_t i = 0; i < cards.size(); ++i) {
    const CardPtr& card = cards[i];
    // The empty test comes first because the others dereference the card; the range tests keep the
    // shift below within 0 to 51.
    if (!card || card->getFace() < CardInterface::Ace || card->getFace() > CardInterface::King ||
        card->getSuit() < CardInterface::Diamonds || card->getSuit() > CardInterface::Spades) {
      LOG(ERROR) << "getStrength is ERR!  invalid card at:" << i;
      return false;
    }
    // One bit per card: the Ace of Diamonds is bit 0, the King of Spades (13-1)*4+4-1 = 51, hence
    // the 64-bit one.
    const uint64_t bit = uint64_t{1} << ((card->getFace() - 1) * 4 + card->getSuit() - 1);
    if (seen & bit) {
      LOG(ERROR) << "getStrength is ERR!  duplicate card:" << card->getName();
      return false;
    }
    seen |= bit;
  }
  return true;
}
