#pragma once
// A random source that stacks a room's deck: the shuffle of a freshly reset deck
// (CardGeneratorSSS::Reset) comes out so that the cards are dealt in the order asked for, the
// rest of the deck following in a seeded random order. Every reset deck is stacked the same way;
// only whole packs are stacked (not a shuffle of the cards left).

#include <cstdint>
#include <string>
#include <vector>

#include "poker/RandomSource.h"

namespace roomtest {

class StackedDeck : public RandomSource {
 public:
  // `deal`: card names ("As", "Td", ...) in the order they are to be dealt, at most one pack
  // per name occurrence; `seed` orders the cards not named.
  explicit StackedDeck(std::vector<std::string> deal, uint64_t seed = 1);

  uint32_t Uniform(uint32_t bound) override;

 private:
  // The deck's order before a shuffle of `size` cards: the reset order of the packs.
  static std::vector<std::string> ResetOrder(uint32_t size);

  std::vector<std::string> deal_;
  SeededRandom rest_;
  std::vector<std::string> deck_;  // the shuffle in progress, as the deck holds it
  uint32_t size_ = 0;              // cards of the shuffle in progress; 0 between shuffles
};

}  // namespace roomtest
