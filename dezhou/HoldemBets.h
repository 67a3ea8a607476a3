#pragma once
// The betting arithmetic of a hold'em or Omaha hand, apart from any room: the unit of a bet,
// reading a bet amount from a client, the legality of a raise, the turn offer with its presets,
// the pre-selected actions at the refresh after every action, the price of a time extension,
// the pause before the first turn and the price of the remaining board after a fold-out.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Common/decimal_double.h"
#include "Common/dezhou.pb.h"

namespace holdem {

// Pre-selected actions (DataOfDeZhou::pre_opration).
enum PreOp {
  kPreNone = 0,
  kPreCheck = 1,         // check, or call when the turn comes
  kPreCall = 2,          // call the amount asked at the time of choosing
  kPreCheckOrFold = 3,   // check when free, fold otherwise
  kPreCallAny = 4,       // call whatever is asked, all-in when short
};

// The smallest step of a bet: 1 when the small blind is a whole number, else 0.1.
decimal_double BetUnit(decimal_double small_blind);

// A bet amount as a client sends it: a plain decimal number, finite and not negative, whole in
// a room that plays in whole units (`whole_units`). Anything else (empty, NaN, infinity, a
// negative amount, trailing text, a fraction where only whole units count) is refused: nullopt.
std::optional<decimal_double> ParseBetAmount(const std::string& text, bool whole_units);

// Whether a bet or raise of `amount` is legal for a seat with `stack` chips that has `to_call`
// to match the leader (`has_leader` false when nobody leads): never above the stack, and
// otherwise strictly more than the amount to call. There is no other minimum.
bool IsRightFactor(decimal_double amount, decimal_double stack, bool has_leader,
                   decimal_double to_call);

// A seat's amount to call as its turn offer and pre-selection show it: 0 when nothing is to be
// called, else `to_call` capped at `stack`.
decimal_double CappedCall(decimal_double to_call, decimal_double stack);

// The pre-selected action after the refresh that follows every action, for a seat that owes
// `to_call` with `stack` chips. `acted`: the seat has just acted, which ends its selection.
int RefreshPreOp(int pre_op, decimal_double to_call, decimal_double stack, bool acted);

// Room cards the `count`-th time extension costs (the count before buying): 0 for the first,
// free one (count 0), else 2^(count - 1) x big blind x 100, whole; capped at the largest int32,
// which no balance reaches.
int32_t ExtensionPrice(int count, decimal_double big_blind);

// The pause between the hole cards and the first turn with `live` seats in the hand:
// (1 + ceil(0.4 x live)) seconds, in ms.
long StartDelayMs(int live);

// The price of the remaining board offered when a fold leaves one seat with `board_cards` dealt:
// 200 x big blind before the flop, 100 x big blind after it, 100 x small blind after the turn;
// nothing on the river.
std::optional<decimal_double> RemainBoardCost(int board_cards, decimal_double small_blind,
                                              decimal_double big_blind);

// What a seat is offered with its turn (command 5201).
struct TurnOffer {
  decimal_double to_call;       // the seat's amount to call, capped at its stack
  decimal_double stack;         // the seat's chips
  decimal_double unit;          // BetUnit of the room
  decimal_double pool;          // every chip in the middle in this hand
  int not_allin_count = 0;      // live seats that can still act
  // The player's bet presets: numerator and denominator of a share of the pool; a numerator
  // of 0 is the all-in preset, -1 is sent as 0.
  // Pairs of fewer than two numbers are left out.
  std::vector<std::vector<int>> presets;
};

// Fills `out` with the offer and returns the smallest raise offered (amount to call + unit).
decimal_double FillTurnOffer(const TurnOffer& offer, proto_dezhou::CProtoRspUserOperationDZ* out);

}  // namespace holdem
