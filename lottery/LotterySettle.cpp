/*
 * Computes a round's result in two passes over the pots, without moving money. The first pass
 * marks the winning pots and sums the banker's takings and payout; the second adds up each
 * bettor's pots and charges the fee, relying on the win_score values the first has written.
 * Helpers order the winners and print odds.
 */
#include "lottery/LotterySettle.h"

#include <algorithm>

#include "Common/helper.h"

fund_type RoundSettlement::Imbalance() const {
  fund_type sum = banker_final;
  for (const BettorSettlement& b : bettors) {
    sum += b.returned - b.stake;
    sum += b.fee + b.banker_fee;
  }
  return sum;
}

namespace {

// The bettor's own pots: stakes, winnings, net and the result per type.
BettorSettlement Sum(const Pots& pots, int mid) {
  BettorSettlement b;
  b.mid = mid;
  for (const Pots::Window& window : pots.GetPots()) {
    for (const auto& [type, bets] : window) {
      auto own = bets.find(mid);
      if (own == bets.end()) continue;
      const PotInfo& pot = own->second;
      b.stake += pot.bet_score;
      if (pot.win_score > 0) {
        b.win += pot.win_score;
        b.net += pot.win_score;
        b.per_type[type] += pot.win_score;
      } else {
        b.net -= pot.bet_score;
        b.per_type[type] -= pot.bet_score;
      }
    }
  }
  return b;
}

void ChargeFee(BettorSettlement& b, fund_type rate) {
  if (b.net > 0) {
    b.fee = b.net * rate / fund_type(100);
    // The second share is the remainder, not another half, so both always add up to the fee: 0.5
    // splits into 0.2, truncated from 0.25, and 0.3.
    b.fee_to_banker = b.fee * fund_type(0.5);
    b.fee_to_bettor = b.fee - b.fee_to_banker;
    b.banker_result = -b.net;
  } else if (b.net < 0) {
    // At 5 percent a loss of 100 costs the banker 5, leaving him 95; the bettor gets nothing back.
    b.banker_fee = (-b.net) * rate / fund_type(100);
    b.fee_to_banker = b.banker_fee * fund_type(0.5);
    b.fee_to_bettor = b.banker_fee - b.fee_to_banker;
    b.banker_result = -(b.net + b.banker_fee);
  }
  b.returned = b.net + b.stake - b.fee;
}

}  // namespace

RoundSettlement SettleRound(Pots& pots, int final_type, fund_type rate) {
  RoundSettlement s;
  fund_type takings, payout;
  // A set, so a bettor with several pots is settled once, in ascending mid.
  std::set<int> mids;
  for (Pots::Window& window : pots.GetPots()) {
    for (auto& [type, bets] : window) {
      s.bet_pos.insert(type);
      for (auto& [mid, pot] : bets) {
        mids.insert(mid);
        if (type == final_type) {
          pot.win_score = WinOf(pot.bet_score, pot.odds);
          payout += pot.win_score;
          s.banker_per_type[type] -= pot.win_score;
        } else {
          takings += pot.bet_score;
          s.banker_per_type[type] += pot.bet_score;
        }
      }
    }
  }
  s.banker_gross = takings - payout;
  for (int mid : mids) {
    BettorSettlement b = Sum(pots, mid);
    ChargeFee(b, rate);
    s.banker_fee_total += b.banker_fee;
    s.bettors.push_back(b);
  }
  s.banker_final = s.banker_gross - s.banker_fee_total;
  return s;
}

void SortTopWinners(std::vector<TopWinner>& winners) {
  std::stable_sort(winners.begin(), winners.end(), [](const TopWinner& a, const TopWinner& b) {
    if (a.win != b.win) return a.win > b.win;
    return a.mid < b.mid;
  });
}

std::string GetOddsString(int odds, int base) {
  float quotient = static_cast<float>(odds) / static_cast<float>(base);
  // Lifts exact ties: 225 over 100 is 2.25, which would print as 2.2 and now gives 2.3.
  float shown = static_cast<float>(static_cast<double>(quotient) + 0.000001);
  return Sprintf("%.1f", shown);
}
