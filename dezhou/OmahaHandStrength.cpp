/*
 * Keeps the hole and board lists of one hand and sorts given cards by the list they belong to,
 * which is how the two-plus-three rule is tested.
 */
#include <algorithm>

#include "dezhou/OmahaCompare.h"

namespace {

bool Holds(const Cards& list, const CardPtr& card) {
  return std::find(list.begin(), list.end(), card) != list.end();
}

}  // namespace

void HandStrengthOmh::SetHandCard(const Cards* cards) {
  handcard_ = cards == nullptr ? Cards() : *cards;
}

void HandStrengthOmh::SetCommCard(const Cards* cards) {
  commcard_ = cards == nullptr ? Cards() : *cards;
}

bool HandStrengthOmh::CheckTowAndThree(const Cards* cards) const {
  int hole = 0, board = 0;
  for (const CardPtr& card : *cards) {
    // The hole list is asked first, so a card found in both lists counts as a hole card only.
    if (Holds(handcard_, card)) {
      ++hole;
    } else if (Holds(commcard_, card)) {
      ++board;
    }
  }
  return hole == 2 && board == 3;
}

// The outputs are not cleared, so callers start with empty lists; isFlush relies on the kept order
// to take the highest cards.
void HandStrengthOmh::CalTowAndThree(Cards* comm_card, Cards* hand_card, const Cards* cards) const {
  for (const CardPtr& card : *cards) {
    if (Holds(handcard_, card)) {
      hand_card->push_back(card);
    } else if (Holds(commcard_, card)) {
      comm_card->push_back(card);
    }
  }
}
