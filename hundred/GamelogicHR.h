#pragma once
// Classifies the five-card hands of the hundred-player game. Unlike the other
// evaluators it keeps working lists, so each room owns its own instance.

#include <map>

#include "hundred/HandStrengthHR.h"
#include "poker/BaseCompare.h"

class GamelogicHR : public GameLogicBase {
 public:
  // The game ranks its hands through Analysis only; both do nothing.
  void getStrength(Cards* allcards, HsBasePtr hs) const override;
  void getStrength(const Cards* hole, const Cards* board, HsBasePtr hs) const override;

  // Classifies exactly five cards into `hand` (ranking and hand cards in comparison
  // order) and leaves `allcards` in Ace-high order. Any other count, an empty pointer,
  // a card outside the 52 or a card twice logs an ERROR line and leaves `hand` at
  // INVALID_RANKING.
  void Analysis(Cards& allcards, HandStrengthHR& hand);
  // Sorts `cards` (Ace-high order) and refills card1..card4 and suitCards from them.
  void Statistics(Cards& cards);
  // Strongest first by the cards' own order; with `flag` 0 the Aces are then moved to the
  // front (Ace-high order), with any other flag they stay last (Ace-low order).
  static void SortCard(Cards* cards, int flag);
  // Whether five cards in Ace-high order are consecutive (A-5-4-3-2 included). Any other
  // count logs "(ERROR) CheckLine|newcards.size():<n>" and answers false.
  static bool CheckLine(const Cards& cards);

  Cards card1;                     // cards whose face occurs once
  Cards card2;                     // the cards of every pair, higher pair first
  Cards card3;                     // the cards of a three of a kind
  Cards card4;                     // the cards of a four of a kind
  std::map<int, Cards> suitCards;  // suit -> its cards
};
