/*
 * Computes how a round's money is divided, from the arguments alone and with no state kept between
 * calls. The splits cut their parts to the money grid and give what the cut leaves over to one
 * chosen part, or to the largest stakes, so that nothing is lost to rounding. A prize from
 * HundredJackpotPrizes can go on to ShareHundredPrize, which needs the same whole_units.
 */
#include "hundred/HundredPayouts.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kFourOfAKind = 18;
constexpr int kStraightFlush = 19;
constexpr int kRoyalFlush = 20;

// `amount` floored to whole units (amounts here are never negative).
fund_type Whole(fund_type amount) { return fund_type(std::floor(amount.GetValue() + 0.000001)); }

// A non-negative real amount cut to the grid: tenths, or whole units.
fund_type OnGrid(double amount, bool whole_units) {
  const double grid = whole_units ? 1 : 10;
  // The nudge keeps a product that floating point leaves just under a unit from losing it:
  // 2.9999999 tenths still gives 0.3, while 12.37 gives 12.3.
  return fund_type(std::floor(amount * grid + 0.000001) / grid);
}

int JackpotPercent(int ranking, const HundredJackpotRates& rates) {
  switch (ranking) {
    case kFourOfAKind: return rates.four_of_a_kind;
    case kStraightFlush: return rates.straight_flush;
    case kRoyalFlush: return rates.royal_flush;
    default: return 0;
  }
}

}  // namespace

fund_type HundredPlayerFee(fund_type net, int rate, bool whole_units) {
  if (!(net > fund_type(0))) return 0;
  fund_type fee = net * fund_type(rate) / fund_type(100);
  if (whole_units) {
    // Raising comes before flooring, or small fees would vanish: at 5 percent a net of 10 gives
    // 0.5 and costs 1, a net of 50 gives 2.5 and costs 2.
    if (fee <= fund_type(1) && net > fund_type(1)) fee = 1;
    fee = Whole(fee);
  }
  return fee > fund_type(0) ? fee : fund_type(0);
}

fund_type HundredBankerFee(fund_type net, int rate, bool whole_units) {
  if (!(net > fund_type(0))) return 0;
  fund_type fee = net * fund_type(rate) / fund_type(100);
  // Only a fee of nothing is raised here, unlike the player's: in a gold room 0.5 stays as it is
  // and is floored to 0 below.
  if (fee <= fund_type(0) && net > fund_type(1)) fee = 1;
  if (whole_units) fee = Whole(fee);
  return fee > fund_type(0) ? fee : fund_type(0);
}

HundredFeeSplit SplitHundredFee(fund_type fee) {
  HundredFeeSplit split;
  split.losers_pool = fee / fund_type(2);
  // Subtracting keeps the tenth the halving cuts off: a fee of 0.5 splits into 0.2 and 0.3.
  split.booked = fee - split.losers_pool;
  return split;
}

std::vector<HundredPrize> HundredJackpotPrizes(const std::map<int, int>& rankings,
                                               fund_type pool, const HundredJackpotRates& rates,
                                               bool whole_units) {
  std::vector<HundredPrize> prizes;
  fund_type left = pool > fund_type(0) ? pool : fund_type(0);
  for (const auto& [position, ranking] : rankings) {
    const int percent = JackpotPercent(ranking, rates);
    if (percent <= 0) continue;
    fund_type amount = OnGrid(percent * pool.GetValue() / 100.0, whole_units);
    // A gold room's pool may hold tenths, so the remainder is floored too: 40.5 left pays 40.
    if (amount > left) amount = whole_units ? Whole(left) : left;
    if (!(amount > fund_type(0))) continue;
    left -= amount;
    prizes.push_back({position, ranking, amount});
  }
  return prizes;
}

std::map<int, fund_type> ShareHundredPrize(fund_type prize, const std::map<int, fund_type>& stakes,
                                           bool whole_units) {
  std::map<int, fund_type> shares;
  fund_type total = 0;
  for (const auto& [mid, stake] : stakes) total += stake;
  if (!(total > fund_type(0)) || !(prize > fund_type(0))) return shares;

  fund_type given = 0;
  for (const auto& [mid, stake] : stakes) {
    shares[mid] = OnGrid(prize.GetValue() * stake.GetValue() / total.GetValue(), whole_units);
    given += shares[mid];
  }
  // Each share lost less than one unit of the grid, so the leftover is fewer units than
  // there are stakes: one pass over the largest stakes places it.
  std::vector<std::pair<int, fund_type>> largest(stakes.begin(), stakes.end());
  // The stakes arrive in id order, and a stable sort keeps that order among equal ones.
  std::stable_sort(largest.begin(), largest.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  const fund_type unit = whole_units ? fund_type(1) : fund_type(0.1);
  // A prize of 1 on three equal stakes gives 0.3 each, and the missing 0.1 goes to the lowest id.
  // With whole units the prize must be whole itself, or the last unit would overshoot it.
  for (const auto& [mid, stake] : largest) {
    if (!(given < prize)) break;
    shares[mid] += unit;
    given += unit;
  }
  return shares;
}

HundredProfitSplit SplitHundredProfit(fund_type profit, const HundredProfitRates& rates) {
  HundredProfitSplit split;
  if (!(profit > fund_type(0))) return split;
  split.reservoir = profit * fund_type(rates.reservoir) / fund_type(100);
  split.jackpot = profit * fund_type(rates.jackpot) / fund_type(100);
  split.agents = profit * fund_type(rates.agents) / fund_type(100);
  // Takes up what the cuts dropped: a profit of 10 at 90, 5 and 2.5 percent gives 9, 0.5 and 0.2,
  // leaving 0.3.
  split.system = profit - (split.reservoir + split.jackpot + split.agents);
  return split;
}

std::map<std::string, fund_type> SplitHundredGainByCountry(
    const std::map<std::string, fund_type>& nets, fund_type gain) {
  std::map<std::string, fund_type> shares;
  if (!(gain > fund_type(0))) return shares;
  fund_type total_lost = 0;
  std::string largest;
  fund_type largest_net = 0;
  for (const auto& [country, net] : nets) {
    if (!(net < fund_type(0))) continue;
    total_lost += -net;
    if (net < largest_net) {
      largest = country;
      largest_net = net;
    }
  }
  fund_type given = 0;
  for (const auto& [country, net] : nets) {
    if (!(net < fund_type(0)) || country == largest) continue;
    // The divisor cannot be 0, since a losing net that gets here was counted above. A gain of 10
    // over losses of 10 and 20 gives 3.3 here and 6.7 to the larger loser.
    const fund_type share = gain * -net / total_lost;
    if (share > fund_type(0)) shares[country] = share;
    given += share;
  }
  shares[largest] = gain - given;
  return shares;
}
