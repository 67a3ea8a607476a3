#pragma once
// The card of the hand-type lottery. It names itself like the poker card ("As", "Td") but
// values and compares by face alone: its value is the plain face (King 13), and Compare
// never reports two cards as equal. The library's operator== on card pointers therefore
// never holds for lottery cards; lottery code matches cards by face and suit itself.

#include <string>

#include "poker/CardInterface.h"

class LotteryCard : public CardBase {
 public:
  // "dchsw", indexed by suit - 1: the poker suits and w for the joker suit. The face
  // letters are those of the poker card ("A23456789TJQK").
  static const char suit_symbols[];

  // Faces 1 to 13 and suits 1 to 5 only (checked): the name tables have no other letters.
  LotteryCard(Face face, Suit suit);

  char GetFaceSymbol() const;
  char GetSuitSymbol() const { return suit_symbols[suit_ - 1]; }
  // The two-letter text, built once at construction.
  std::string getName() const override { return name_; }
  // The face: Ace 1, Two 2 ... King 13.
  int getValue() const override { return face_; }
  // -1 when this card's face is lower than the other's, otherwise 1 (equal faces too);
  // suits are ignored. Not a valid sort order: sort by face and position instead.
  int Compare(const CardInterface& other) const override;
  // Always -1.
  int CompareZJH(const CardInterface& other) const override;

  // The face or suit named by a letter; throw std::invalid_argument (empty message) for
  // any other character. Matching is case-sensitive.
  static Face ConvertFaceSymbol(char symbol);
  static Suit ConvertSuitSymbol(char symbol);

  // A new card of faces 1 to 13 and suits 1 to 5, in a pointer of its own.
  static CardPtr MakePokerCard(Face face, Suit suit);
  // The card named by the first two characters of `text` (later ones are ignored). A
  // shorter text or an unknown letter logs
  // "CardFactory::MakePokerCard FAILED, invalid_argument:=<text>" at ERROR and returns an
  // empty pointer. Never throws.
  static CardPtr MakePokerCard(const std::string& text);
};

// The names of `cards` in list order joined by commas: "As,Td"; "" for an empty list.
// Every card must be non-empty.
std::string PrintCards(const Cards& cards);
