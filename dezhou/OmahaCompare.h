#pragma once
// Omaha: the best hand of exactly two hole cards and exactly three board cards.

#include "dezhou/BaseCompare.h"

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
