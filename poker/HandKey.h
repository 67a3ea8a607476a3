#pragma once
// Integer strength keys: one number per hand that orders hands exactly as the hold'em
// and Omaha evaluators' results compare (larger is stronger, equal keys tie). Built
// from small lookup tables made once, on first use, for showdowns and outs counts
// where only the order matters.

#include <cstdint>

#include "poker/CardInterface.h"

// A card as a number 0-51: (rank << 2) | (suit - 1), rank 0 for the Two up to 12 for
// the Ace. The card must be one of the 52.
inline uint8_t CardIndex(const CardInterface& card) {
  const int face = card.getFace();
  const int rank = face == CardInterface::Ace ? 12 : face - 2;
  return static_cast<uint8_t>(rank * 4 + card.getSuit() - 1);
}

// The Ranking (HandStrengthBase::Ranking value) a key stands for; -1 for the key 0.
inline int KeyRanking(uint32_t key) { return key == 0 ? -1 : static_cast<int>(key >> 20); }

// The best five of 5 to 7 distinct cards (card indices). Unchecked: callers validate.
uint32_t HoldemKey(const uint8_t* cards, int count);

// The best hand of exactly two of `hole` (2 to 4 cards) and exactly three of `board`
// (3 to 5 cards), all distinct card indices. Unchecked: callers validate.
uint32_t OmahaKey(const uint8_t* hole, int hole_count, const uint8_t* board, int board_count);
