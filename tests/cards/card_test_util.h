#pragma once
// Helpers for the card tests: hands written as blank-separated two-letter names.

#include <gtest/gtest.h>

#include <string>

#include "poker/CardFactory.h"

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

}  // namespace cardtest
