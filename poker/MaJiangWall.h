#pragma once
// The mahjong tile wall. The back of the list is the next tile to draw; a new wall is empty.

#include <vector>

#include "poker/MaJiangCard.h"

class CardGenerator {
 public:
  CardGenerator() = default;

  // Removes and returns the back tile. An empty wall gives the empty tile and logs an ERROR line.
  Card Pop();
  // The wall's tiles, the back one drawn first; valid until the wall next changes.
  const Cards_type& Peek() const { return cards_; }
  size_t Size() const { return cards_.size(); }

  // Moves the first tile equal to `card` (searching from the front) to the back, so that the
  // next Pop draws it. False, with the wall unchanged, when no such tile is left.
  bool RequestCard(const Card& card);
  // Removes the first tile of value `vaule` (from the front); false when there is none.
  bool PopSpecifiedCard(int vaule);
  // Reverses `card_gen` in place and appends it, so that its first tile is drawn next, then
  // its second, and so on. The caller's list is left reversed.
  void ResortCardHeap(Cards_type& card_gen);
  // Kept for the callers that still name it; does nothing.
  void DebugGenCards(std::vector<int>& cards, Cards_type& output, int max_count);

 private:
  Cards_type cards_;
};
