#pragma once
// The mahjong tile wall. The back of the list is the next tile to draw; a new wall is empty.

#include <vector>

#include "poker/MaJiangCard.h"
#include "poker/RandomSource.h"

class CardGenerator {
 public:
  // `random` must outlive the wall; the default is GameRandom(), the strong source in the server.
  explicit CardGenerator(RandomSource& random = GameRandom()) : random_(&random) {}

  // Replaces the random source (tests inject a seeded one); it must outlive the wall.
  void SetRandomSource(RandomSource& random) { random_ = &random; }

  // Rebuilds the wall from nothing and shuffles it: four copies of every tile of dots and
  // bamboo, of characters when `have_wan`, of the seven honours when `have_feng` (72, 108,
  // 100 or 136 tiles).
  void Reset(bool have_wan, bool have_feng);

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
  RandomSource* random_;
};
