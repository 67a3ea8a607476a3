#pragma once
// Helpers for the card tests: hands written as blank-separated two-letter names.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "poker/CardFactory.h"
#include "poker/HandKey.h"
#include "poker/RandomSource.h"

namespace cardtest {

// The cards named by `names` ("Ah Kd 7c"); fails the test on an unknown name.
inline Cards Hand(const std::string& names) {
  Cards cards = CardFactory::MakePokerCards(names);
  EXPECT_FALSE(cards.empty() && !names.empty()) << "bad card names: " << names;
  return cards;
}

// The names of `cards` joined by blanks.
inline std::string Names(const Cards& cards) {
  std::string out;
  for (const CardPtr& card : cards) out += (out.empty() ? "" : " ") + card->getName();
  return out;
}

// All 52 cards, Ace of diamonds first.
inline Cards FullDeck() {
  Cards deck;
  for (int face = 1; face <= 13; ++face) {
    for (int suit = 1; suit <= 4; ++suit) {
      deck.push_back(CardFactory::MakePokerCard(static_cast<CardInterface::Face>(face),
                                                static_cast<CardInterface::Suit>(suit)));
    }
  }
  return deck;
}

// The card of a card index (see CardIndex).
inline CardPtr CardOfIndex(int index) {
  static const std::array<CardPtr, 52> cards = [] {
    std::array<CardPtr, 52> table;
    for (const CardPtr& card : FullDeck()) table[CardIndex(*card)] = card;
    return table;
  }();
  return cards[index];
}

inline Cards CardsOf(const uint8_t* indices, int count) {
  Cards cards;
  for (int i = 0; i < count; ++i) cards.push_back(CardOfIndex(indices[i]));
  return cards;
}

// Deals distinct random card indices from a seeded engine, so failures replay.
class Dealer {
 public:
  explicit Dealer(uint64_t seed) : random_(seed) {
    for (int i = 0; i < 52; ++i) deck_[i] = static_cast<uint8_t>(i);
  }
  // `count` distinct card indices (a partial Fisher-Yates); valid until the next Deal.
  const uint8_t* Deal(int count) {
    for (int i = 0; i < count; ++i) {
      const int j = i + static_cast<int>(random_.Uniform(52 - i));
      std::swap(deck_[i], deck_[j]);
    }
    return deck_;
  }

 private:
  SeededRandom random_;
  uint8_t deck_[52];
};

}  // namespace cardtest
