#pragma once
// Texas hold'em: the best five-card hand out of up to seven cards.

#include "poker/BaseCompare.h"

// The hand strength of hold'em; nothing beyond the base.
class HandStrengthDZ : public HandStrengthBase {};

// Fills a HandStrengthDZ with the ranking, `rank_` (always five cards, in tie-break
// order, kickers at the end) and `kicker_` (the kickers again, when the category has
// any). Stateless: one instance serves every room.
class GameLogicDZ : public GameLogicBase {
 public:
  // Reorders `*allcards` into evaluation order and leaves it so (not on bad input).
  // Needs at least five cards.
  void getStrength(Cards* allcards, HsBasePtr hs) const override;
  // Evaluates hole followed by board; the caller's lists are not changed.
  void getStrength(const Cards* hole, const Cards* board, HsBasePtr hs) const override;
  uint32_t StrengthKey(const Cards* hole, const Cards* board) const override;

  // The predicates below expect `allcards` in evaluation order and fill their output
  // lists only on success.
  // The highest straight inside the flush suit.
  static bool isStraightFlush(const Cards* allcards, Cards* rank);
  // The first run of `x` cards of one face, appended to `rank`; with `kicker`, the
  // first cards of other faces until rank and kicker make five.
  static bool isXOfAKind(const Cards* allcards, unsigned int x, Cards* rank, Cards* kicker);
  // The first three of a kind, then the first pair among the other cards.
  static bool isFullHouse(const Cards* allcards, Cards* rank);
  // The first five cards of the first suit that reaches five.
  static bool isFlush(const Cards* allcards, Cards* rank);
  // The highest five consecutive faces (of `suit`, or any suit for NONESUIT), highest
  // first; the five-high straight as 5, 4, 3, 2, Ace.
  static bool isStraight(const Cards* allcards, CardInterface::Suit suit, Cards* rank);
  // The first two pairs; the kicker is the first card left after both.
  static bool isTwoPair(const Cards* allcards, Cards* rank, Cards* kicker);
};
