#pragma once
// Omaha: the best hand of exactly two hole cards and exactly three board cards.

#include <vector>

#include "poker/BaseCompare.h"

// The hand strength of Omaha; it also carries the hole and board lists of the hand being
// evaluated, which decide the two-plus-three rule.
class HandStrengthOmh : public HandStrengthBase {
 public:
  // Replace the hole / board list by a copy of `*cards` (empty for an empty pointer).
  void SetHandCard(const Cards* cards) override;
  void SetCommCard(const Cards* cards) override;
  const Cards& GetCommCard() const override { return commcard_; }
  const Cards& GetHandCard() const override { return handcard_; }
  // True exactly when `*cards` holds two of the hole cards and three of the board cards
  // (cards that are neither do not count).
  bool CheckTowAndThree(const Cards* cards) const override;
  // Appends the hole cards of `*cards` to `*hand_card` and its board cards to
  // `*comm_card`, in order; other cards are dropped.
  void CalTowAndThree(Cards* comm_card, Cards* hand_card, const Cards* cards) const override;

 private:
  Cards handcard_;
  Cards commcard_;
};

// Fills a HandStrengthOmh with the best hand that obeys the two-plus-three rule: its
// ranking, `rank_` (the five cards in tie-break order) and `kicker_`. Stateless: the hole
// and board lists live in the hand strength, so one instance serves every room.
// `strength` must be a HandStrengthOmh throughout (HsFactory::Create(24)).
class GameLogicOmh : public GameLogicBase {
 public:
  // Stores the hole and board lists (each in evaluation order) in `strength`, then
  // evaluates them together. Needs at least two hole and three board cards, seven in all.
  void getStrength(const Cards* hole, const Cards* community, HsBasePtr strength) const override;
  // Evaluates `*allcards`, which must be the hole and board lists already stored in
  // `strength`; otherwise logs an ERROR line and leaves the invalid ranking. Reorders
  // `*allcards` into evaluation order.
  void getStrength(Cards* allcards, HsBasePtr strength) const override;
  uint32_t StrengthKey(const Cards* hole, const Cards* board) const override;

  // The category tests expect `allcards` in evaluation order, clear their outputs and
  // fill them only on success; each needs the hole and board lists in `strength`.
  static bool isStraightFlush(const Cards* allcards, Cards* rank, const HsBasePtr& strength);
  static bool isFourOfAKind(const Cards* allcards, Cards* rank, Cards* kicker,
                            const HsBasePtr& strength);
  static bool isFullHouse(const Cards* allcards, Cards* rank, const HsBasePtr& strength);
  // Three board cards of the suit followed by two hole cards of it, each the highest.
  static bool isFlush(const Cards* allcards, Cards* rank, const HsBasePtr& strength);
  // The highest straight (of `suit`, or any suit for NONESUIT) that obeys the rule.
  static bool isStraight(const Cards* allcards, CardInterface::Suit suit, Cards* rank,
                         const HsBasePtr& strength);
  // Three of a kind (X = 3) or a pair (X = 2): the group in `rank`, the highest hole
  // kickers then the highest board kickers that the rule leaves free in `kicker`.
  static bool GetXOfAKind(const Cards* allcards, unsigned int X, Cards* rank, Cards* kicker,
                          const HsBasePtr& strength);
  static bool isTwoPair(const Cards* allcards, Cards* rank, Cards* kicker,
                        const HsBasePtr& strength);

  // Puts `allcards` in evaluation order in place.
  static void SortCard(Cards* allcards);
  // Appends every k-card group of equal face in `*allcards` to `*result`, faces from the
  // Ace down; true when `*result` is then not empty.
  static bool getCombination(int k, const Cards* allcards, std::vector<Cards>* result);
  // Appends to `result` every k-card combination of `chose` from index `offset` on, each
  // added to the cards already in `combination`, in lexicographic order of positions.
  static void Combination(int offset, int k, const Cards& chose, Cards& combination,
                          std::vector<Cards>& result);
  // Repairs a five-card straight that uses too many board (or hole) cards by trading the
  // surplus, lowest first, for cards of the same face on the other side.
  static void StraightReplaceCard(Cards& FinaCards, const HsBasePtr& strength);
  // Replaces up to `PeplaceNum` cards of `DscCards` inside `FinaCards`, walking from the
  // last, by cards of `StrCards` of the same face.
  static void ReplaceCard(const Cards& DscCards, const Cards& StrCards, Cards& FinaCards,
                          int PeplaceNum);
  // 1 when `card` was replaced in `*result_cards` (the replacement goes to the end) by
  // the first other card of `*cards` with its face; 0 when there is none.
  static int FindAndReplace(const CardPtr& card, const Cards* cards, Cards* result_cards);
};
