#pragma once
// The arithmetic of all-in insurance, apart from any room: the outs of a pot's leader against
// its other contenders over the unseen cards, the win chances they give, the cap and the
// break-even amount of an offer, and the payout of an out. Odds are kept as whole tenths (2.3 is
// 23), so no binary fraction ever reaches an amount.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Common/decimal_double.h"
#include "poker/BaseCompare.h"

namespace insurance {

// The odds of the variant table (single-precision floats with at most one decimal) in tenths.
int OddsTenths(float odds);
// The odds as an offer prints them: six decimals ("3.000000", "2.300000").
std::string RateText(int odds_tenths);

// The outs of one pot and what they mean for its contenders.
struct Outs {
  Cards cards;                 // the unseen cards that make the leader lose, each once
  std::map<int, int> counter;  // seat -> unseen cards that leave it winning
  std::map<int, int> win_rate;  // seat -> whole percent of the unseen cards (halves up)
  int max_win_rate_no = 0;     // the seat of the highest rate (lowest seat on a tie); 0 if none
};

// Counts the outs of `leader` among `holes` (seat -> hole cards; the leader and the pot's other
// live contenders) on `board` over `unseen` (the undealt deck and the folded players' unshown
// hole cards), one more board card at a time, with `logic`'s integer strength keys: a card is an
// out when some other contender's hand then beats the leader's (a tie is no out). A card that
// beats two contenders is one out but counts for both.
Outs CountOuts(const GameLogicBase& logic, int leader, const std::map<int, Cards>& holes,
               const Cards& board, const Cards& unseen);

// What may be bought on a pot: the cap and the premium that would win back the leader's own
// stake (break-even), both whole and never above the street's share of the pot (a quarter on
// the flop, a half on the turn). `pot`: the pot as it stands; `own`: the leader's chips in it;
// `insured`: what the leader bought on it on the flop (turn offers only, else 0).
struct Caps {
  int64_t cap = 0;
  int64_t break_even = 0;
};
Caps OfferCaps(bool turn, decimal_double pot, decimal_double own, decimal_double insured,
               int odds_tenths);

// What an out pays on `premium` at `odds_tenths`: premium x (odds - 1), truncated to tenths, and
// to whole units in a room that plays in whole units.
decimal_double Payout(decimal_double premium, int odds_tenths, bool whole_units);

}  // namespace insurance
