#include "harness/stacked_deck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include "poker/CardGenerator.h"

namespace roomtest {

namespace {

// A source that never moves a card: a shuffle with it leaves the deck in its reset order.
class Unshuffled : public RandomSource {
 public:
  uint32_t Uniform(uint32_t bound) override { return bound - 1; }
};

}  // namespace

StackedDeck::StackedDeck(std::vector<std::string> deal, uint64_t seed)
    : deal_(std::move(deal)), rest_(seed) {}

std::vector<std::string> StackedDeck::ResetOrder(uint32_t size) {
  Unshuffled unshuffled;
  CardGeneratorSSS deck(CardGeneratorSSS::POKER_CARD_GENERATOR, unshuffled);
  deck.Reset(static_cast<int>(size / 52));
  std::vector<std::string> names;
  for (const CardPtr& card : deck.cards_) names.push_back(card->getName());
  return names;
}

uint32_t StackedDeck::Uniform(uint32_t bound) {
  // A Fisher-Yates shuffle asks for bounds n, n-1, ..., 2 and settles position bound-1 with
  // each answer; the deck deals from the back, so position n-1-k must hold the k-th card.
  if (size_ == 0) {
    if (bound % 52 != 0) {
      // A draw of the room's own, not a shuffle: answered at random, the stacking left as it is.
      ADD_FAILURE() << "a stacked deck stacks only the shuffle of a reset deck, not a draw from "
                    << bound;
      return rest_.Uniform(bound);
    }
    size_ = bound;
    deck_ = ResetOrder(bound);
  }
  const uint32_t dealt = size_ - bound;  // the deal position being settled
  uint32_t j = rest_.Uniform(bound);
  if (dealt < deal_.size()) {
    auto end = deck_.begin() + bound;
    auto it = std::find(deck_.begin(), end, deal_[dealt]);
    if (it == end) {
      ADD_FAILURE() << "the stacked card " << deal_[dealt] << " is not left in the deck";
    } else {
      j = static_cast<uint32_t>(it - deck_.begin());
    }
  }
  std::swap(deck_[bound - 1], deck_[j]);
  if (bound == 2) size_ = 0;  // the shuffle is complete
  return j;
}

}  // namespace roomtest
