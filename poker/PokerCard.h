#pragma once
// The playing card of the poker games, named by two letters: the face from
// "A23456789TJQK", then the suit from "dchs".

#include "poker/CardInterface.h"

class PokerCard : public CardBase {
 public:
  static const char face_symbols[];  // "A23456789TJQK", indexed by face - 1
  static const char suit_symbols[];  // "dchs", indexed by suit - 1

  // Faces 1 to 13 and suits 1 to 4 only: the name tables have no other letters.
  PokerCard(Face face, Suit suit);

  char getFaceSymbol() const { return face_symbols[face_ - 1]; }
  char getSuitSymbol() const { return suit_symbols[suit_ - 1]; }
  std::string getName() const override { return name_; }
  int getValue() const override { return face_ < Ten ? face_ : 10; }
  int Compare(const CardInterface& other) const override;
  int CompareZJH(const CardInterface& other) const override;

  // The face or suit of a letter; throws std::invalid_argument (empty message) for any
  // other character. Matching is case-sensitive.
  static Face convertFaceSymbol(char symbol);
  static Suit convertSuitSymbol(char symbol);
};
