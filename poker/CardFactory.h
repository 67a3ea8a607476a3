#pragma once
// Hands out the poker cards. Cards are immutable, so the factory keeps one shared table
// of the 52 cards and every list points into it instead of allocating its own copies.

#include <string>

#include "poker/CardInterface.h"

class CardFactory {
 public:
  // The card of a face 1-13 and suit 1-4. Anything else logs an ERROR line and returns
  // an empty pointer.
  static CardPtr MakePokerCard(CardInterface::Face face, CardInterface::Suit suit);
  // The card named by the first two characters of `name` ("As", "Tc"; later characters
  // are ignored). An unknown letter or a shorter name logs
  // "CardFactory::MakePokerCard FAILED, invalid_argument:=<name>" at ERROR and returns
  // an empty pointer. Never throws.
  static CardPtr MakePokerCard(const std::string& name);
  // The cards named by a blank-separated list ("Ah Kd 7c"); empty when any name fails.
  static Cards MakePokerCards(const std::string& names);
};
