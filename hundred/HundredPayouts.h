#pragma once
// The money arithmetic of a hundred-player round, apart from the room that applies it: the
// service fees of players and of a player banker, the jackpot prizes of the strong hands and
// their shares among an area's stakes, the split of a system banker's profit, and the
// division of the system's gain among the players' countries. Every function only computes;
// amounts are tenths (whole units where `whole_units`, a gold room).

#include <map>
#include <string>
#include <vector>

#include "Common/decimal_double.h"

// The service fee on a player's net win (`net`: what he gets back less his stake) at `rate`
// percent, cut to tenths; in gold rooms at least 1 when the net is above 1, then floored to
// whole units. 0 when the net is not a win.
fund_type HundredPlayerFee(fund_type net, int rate, bool whole_units);

// The service fee on a player banker's net result at `rate` percent: 1 when the percentage
// comes to nothing and the net is above 1 (so a rate of 0 still costs 1), floored to whole
// units in gold rooms. 0 when the net is not a win.
fund_type HundredBankerFee(fund_type net, int rate, bool whole_units);

// A fund room's fee goes half into the round losers' pool (cut to tenths) and the rest to
// the player's own fee record.
struct HundredFeeSplit {
  fund_type losers_pool = 0;
  fund_type booked = 0;
};
HundredFeeSplit SplitHundredFee(fund_type fee);

// The jackpot percentages of the settings by hand ranking.
struct HundredJackpotRates {
  int four_of_a_kind = 0;  // ranking 18
  int straight_flush = 0;  // ranking 19
  int royal_flush = 0;     // ranking 20
};

// A position holding a jackpot hand.
struct HundredPrize {
  int position = 0;
  int ranking = 0;
  fund_type amount = 0;
};

// The prizes of the positions in `rankings` (position -> hand ranking, the positions that
// qualify by their stakes already chosen) whose ranking is four of a kind or better: each
// the ranking's percent of `pool`, the pool as it stood before the round, whole in gold
// rooms. Their total never exceeds the pool: in position order, a prize is cut to what the
// earlier ones left. Positions without a prize are left out.
std::vector<HundredPrize> HundredJackpotPrizes(const std::map<int, int>& rankings,
                                               fund_type pool, const HundredJackpotRates& rates,
                                               bool whole_units);

// `prize` shared among `stakes` (player -> stake) in proportion to the stakes, each share cut
// to the grid (whole units in gold rooms); the units left over go one each to the largest
// stakes (the lower id first among equal ones), so the shares add up to the prize.
std::map<int, fund_type> ShareHundredPrize(fund_type prize, const std::map<int, fund_type>& stakes,
                                           bool whole_units);

// The percentages of a system banker's profit.
struct HundredProfitRates {
  double reservoir = 0;
  double jackpot = 0;
  double agents = 0;
};

// A system banker's profit split: each part the percentage of the profit (the percentage
// made an amount first), the system keeping the rest, so the four add up to the profit.
struct HundredProfitSplit {
  fund_type reservoir = 0;
  fund_type jackpot = 0;
  fund_type agents = 0;
  fund_type system = 0;
};
HundredProfitSplit SplitHundredProfit(fund_type profit, const HundredProfitRates& rates);

// The system's gain divided among the countries of the round (country -> the players' net
// result there): every losing country a share in proportion to its loss, the largest loser
// (the first in text order among equal ones) the remainder, so the shares add up to `gain`.
// Without a losing country the whole gain goes to the empty country. Nothing for a gain not
// above 0. Countries with a share of 0 are left out.
std::map<std::string, fund_type> SplitHundredGainByCountry(
    const std::map<std::string, fund_type>& nets, fund_type gain);
