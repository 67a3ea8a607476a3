/*
 * Adds up stakes and prices wins over a nested book of window, hand type and player. Book fills
 * it, the totals and GetRows only read it, and TypePay prices each pot through WinOf. In the
 * queries a mid of 0 stands for everybody.
 */
#include "lottery/LotteryPots.h"

// The win excludes the stake itself: 100 at odds 15 earns 100 * 15 / 10 = 150, and callers add the
// 100 back where they need the whole payout.
fund_type WinOf(fund_type stake, int odds) {
  return stake * fund_type(static_cast<double>(odds)) / fund_type(10);
}

// Stakes add up but odds are replaced: 10 and then 20 leave one pot of 30 at the latest odds,
// which is why the odds must not differ within a window.
void Pots::Book(size_t window, int type, int mid, fund_type stake, int odds) {
  if (pots_.size() <= window) pots_.resize(window + 1);
  PotInfo& pot = pots_[window][type][mid];
  pot.mid = mid;
  pot.bet_score += stake;
  pot.odds = odds;
  pot.win_score = 0;
}

fund_type Pots::TypeStakes(int type, int mid) const {
  fund_type total = 0;
  for (const Window& window : pots_) {
    auto bets = window.find(type);
    if (bets == window.end()) continue;
    for (const auto& [bettor, pot] : bets->second) {
      if (mid == 0 || bettor == mid) total += pot.bet_score;
    }
  }
  return total;
}

fund_type Pots::TotalStakes(int mid) const {
  fund_type total = 0;
  for (const Window& window : pots_) {
    for (const auto& [type, bets] : window) {
      for (const auto& [bettor, pot] : bets) {
        if (mid == 0 || bettor == mid) total += pot.bet_score;
      }
    }
  }
  return total;
}

fund_type Pots::TypePay(int type) const {
  fund_type pay = 0;
  for (const Window& window : pots_) {
    auto bets = window.find(type);
    if (bets == window.end()) continue;
    for (const auto& [bettor, pot] : bets->second) pay += WinOf(pot.bet_score, pot.odds);
  }
  return pay;
}

void Pots::GetRows(int round, std::map<int, PotInfo>& rows, int mid) const {
  rows.clear();
  if (round < 0 || static_cast<size_t>(round) >= pots_.size()) return;
  for (const auto& [type, bets] : pots_[round]) {
    if (mid != 0) {
      auto own = bets.find(mid);
      if (own == bets.end()) continue;
      PotInfo row;
      row.mid = mid;
      row.bet_score = own->second.bet_score;
      row.odds = own->second.odds;
      rows[type] = row;
      continue;
    }
    PotInfo row;
    for (const auto& [bettor, pot] : bets) {
      row.bet_score += pot.bet_score;
      row.odds = pot.odds;
    }
    rows[type] = row;
  }
}
