#pragma once
// The decisions of a mahjong-playing robot over the tile library: whether to claim an offered
// tile, which tile to discard, and which tiles to hope for.

#include "poker/MaJiangAlgorithm.h"
#include "poker/MaJiangBucket.h"
#include "poker/MaJiangCard.h"

namespace majiang {
namespace ai {

// A ParserEx handler: appends the split (melds, leftover tiles) to `items` unless an equal
// split is already there. Always -1, so that the parser offers every split.
int ParserAll(const Buckets& buckets, const Cards_type& cards, MaJiangAlgorithm::PaserItems& items);

// Whether the hand can claim the offered tile of value `card` (-1: nothing offered, look for a
// concealed kong). On a move sets `action` (a majiang::action code), appends the hand's tiles
// of the move to `out_cards` and returns 0; -1 when `action` stays as the caller set it
// (kNone). A chow is claimed only with two tiles of the offered tile's suit.
int CanMove(const Cards_type& holecards, int card, int& action, Cards_type& out_cards);

// Appends to `hope_cards` the tiles that would improve `bad_cards` (neighbours and the tile
// between two of one suit) and the first tile of every pair of `buckets`; neighbouring repeats
// collapse.
void ParserHopeCards(const Buckets& buckets, const Cards_type& bad_cards, Cards_type& hope_cards);

// Chooses the tile to discard. When a discard leaves the hand waiting on more than one tile
// still unseen in `card_wall`, that discard is chosen, `ting` is 1 and `hope_cards` holds the
// waits; otherwise the least live loose tile is chosen, `ting` is 0 and `hope_cards` holds the
// tiles to hope for.
void PushCard(const Cards_type& holecards, const Cards_type& card_wall, Card& push_card, int& ting,
              Cards_type& hope_cards);

}  // namespace ai
}  // namespace majiang
