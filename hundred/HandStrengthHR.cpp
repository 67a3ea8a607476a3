/*
 * Holds a hand's cards and compares two hands by ranking, then by card faces.
 */
#include "hundred/HandStrengthHR.h"

#include <algorithm>

void HandStrengthHR::SetHandCard(const Cards* cards) {
  if (cards == nullptr) {
    handcard_.clear();
  } else {
    handcard_ = *cards;
  }
}

int HandStrengthHR::Compare(const HandStrengthHR& other) const {
  if (ranking_ != other.ranking_) return ranking_ < other.ranking_ ? -1 : 1;
  // The shorter length bounds the loop, so a hand without cards ties with any hand of equal
  // ranking.
  const size_t n = std::min(handcard_.size(), other.handcard_.size());
  for (size_t i = 0; i < n; ++i) {
    const int mine = AceHighFace(handcard_[i]->getFace());
    const int theirs = AceHighFace(other.handcard_[i]->getFace());
    if (mine != theirs) return mine < theirs ? -1 : 1;
  }
  return 0;
}
