#pragma once
// One five-card hand of the hundred-player game: its ranking and its cards in
// comparison order.

#include "poker/BaseCompare.h"

class HandStrengthHR : public HandStrengthBase {
 public:
  // Replaces the hand cards by a copy of `*cards` (an empty pointer empties them).
  void SetHandCard(const Cards* cards) override;
  const Cards& GetHandCard() const override { return handcard_; }

  using HandStrengthBase::Compare;
  // 1 when this hand is stronger, -1 weaker, 0 equal: by ranking, then the faces of the
  // hand cards position by position (Ace 14) over the shorter list. Suits never count.
  int Compare(const HandStrengthHR& other) const;

 private:
  Cards handcard_;
};
