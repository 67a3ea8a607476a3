#pragma once
// The flags of a seat's card record (card_data_t) for the best-hand display: which hole and
// board cards make the seat's best five (used_), which of them form its made group of a pair,
// two pair, three or four of a kind or full house (same_), and which hole cards the player has
// chosen to show (show_); and the same cards as the client's CProtoBestCard lists.

#include <google/protobuf/repeated_field.h>

#include "Common/dezhou.pb.h"
#include "poker/BaseCompare.h"
#include "poker/CardData.h"
#include "src/SeatData.h"

namespace holdem {

// Deals `cards` to a seat: appended to its hole cards, to its record's list of the hand's cards
// and to the display list, every card marked used and not shown, a card marked same when another
// of the cards dealt now has its face (a pocket pair).
void RecordHoleCards(PokerData* data, const Cards& cards);

// Rebuilds the display flags of `record` from the seat's evaluated `hand` on `board`: the hole
// cards keep their order and their shown flags, the board follows in dealing order (never
// shown), and the rank becomes the hand's ranking. The hand's cards are matched by name.
void MarkBestHand(card_data_t* record, const HandStrengthBase& hand, const Cards& board);

// Appends a seat's hole cards to `out` as their owner sees them: in a `live` hand with the used
// and same flags (shown false), otherwise unflagged with the shown flag of each card.
void AppendHoleCards(const std::vector<card_data_t::SubItem>& items, bool live,
                     google::protobuf::RepeatedPtrField<proto_dezhou::CProtoBestCard>* out);
// Appends the marked board of a seat's record to `out` with its used and same flags.
void AppendBoardCards(const std::vector<card_data_t::SubItem>& items,
                      google::protobuf::RepeatedPtrField<proto_dezhou::CProtoBestCard>* out);

// Appends `cards` to `out` with both flags set to `used` (and same false).
void AppendPlainCards(const Cards& cards, bool used,
                      google::protobuf::RepeatedPtrField<proto_dezhou::CProtoBestCard>* out);

}  // namespace holdem
