#include "bigpinea/BigPineaMoney.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "Common/func_log.h"
#include "bigpinea/BigPineaCompare.h"

namespace bigpinea {

namespace {

constexpr int kAllRows = 3;

// Amounts as whole tenths, so that shares are computed without rounding drift.
int64_t Tenths(fund_type amount) { return std::llround(amount.GetValue() * 10); }
fund_type FromTenths(int64_t tenths) { return fund_type(static_cast<double>(tenths) / 10); }

// The scoop mark of a pair: 1 when every row was won, -1 when every row was lost.
void MarkScoop(int opponent, int win_count, int lose_count, DataOfBigPinea* data) {
  if (win_count == kAllRows) data->set_all_win[opponent] = 1;
  if (lose_count == kAllRows) data->set_all_win[opponent] = -1;
}

}  // namespace

void ScorePairs(const std::map<int, ScoredSeat>& seats, fund_type base_score) {
  for (const auto& [seat, mine] : seats) {
    if (mine.hand == nullptr || mine.data == nullptr) continue;
    for (const auto& [opponent, theirs] : seats) {
      if (opponent == seat || theirs.hand == nullptr || theirs.data == nullptr) continue;
      int win_count = 0, lose_count = 0;
      mine.hand->CompareByBp(*theirs.hand, mine.data->seat_road_win_lose[opponent],
                             mine.data->seat_road_bet[opponent], win_count, lose_count);
      MarkScoop(opponent, win_count, lose_count, mine.data);
    }
    mine.data->bet = mine.data->GetTotalFactor() * base_score;
    mine.data->actual_bet = mine.data->bet;
  }
}

std::map<int, fund_type> SettleClaims(const std::map<int, Claim>& claims, bool whole_units) {
  std::map<int, fund_type> result;
  int64_t lost = 0, paid = 0, claimed = 0;
  for (const auto& [seat, claim] : claims) {
    const int64_t bet = Tenths(claim.bet);
    if (bet >= 0) {
      claimed += bet;
      result[seat] = claim.bet;
      continue;
    }
    const int64_t pays = std::min(-bet, std::max<int64_t>(Tenths(claim.stack), 0));
    lost += -bet;
    paid += pays;
    result[seat] = FromTenths(-pays);
  }
  if (paid == lost) return result;

  // Some loser was capped: every winner takes his part of what was paid, cut to the unit.
  const int64_t unit = whole_units ? 10 : 1;
  std::map<int, int64_t> shares;
  int64_t shared = 0;
  for (const auto& [seat, claim] : claims) {
    const int64_t bet = Tenths(claim.bet);
    if (bet <= 0) continue;
    const int64_t share =
        static_cast<int64_t>(static_cast<__int128>(bet) * paid / lost) / unit * unit;
    shares[seat] = share;
    shared += share;
  }
  if (shares.empty()) {
    FLOG_AS(ERROR, "SettleRound") << "losses without a winner, lost:" << FromTenths(lost)
                                  << ",paid:" << FromTenths(paid) << ",claimed:"
                                  << FromTenths(claimed);
    return result;
  }
  // The leftover goes a unit at a time to the largest claims; a part of a unit (only with
  // amounts finer than the unit) goes to the largest one.
  std::vector<int> order;
  for (const auto& entry : shares) order.push_back(entry.first);
  std::stable_sort(order.begin(), order.end(), [&claims](int a, int b) {
    return claims.at(a).bet > claims.at(b).bet;
  });
  for (size_t i = 0; paid - shared > 0; i = (i + 1) % order.size()) {
    const int64_t step = std::min(unit, paid - shared);
    shares[order[i]] += step;
    shared += step;
  }
  for (const auto& [seat, share] : shares) result[seat] = FromTenths(share);
  return result;
}

int NextFantasyLevel(int level, HandStrengthBp& hand) {
  return level > 0 ? hand.CheckReFantasy(level) : hand.CheckFantasy();
}

}  // namespace bigpinea
