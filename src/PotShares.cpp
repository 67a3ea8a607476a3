/*
 * Splits pots and computes fees. SplitPot counts in whole tenths, so that no rounding error builds
 * up while shares are handed out, and converts back only for the result.
 */
#include "src/PotShares.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace {

constexpr int64_t kTenthsPerUnit = 10;

// Rounds, since a binary fraction times ten may land just below the whole number.
int64_t Tenths(score_value_type amount) { return std::llround(amount.GetValue() * 10); }
score_value_type FromTenths(int64_t tenths) { return score_value_type(tenths / 10.0); }

}  // namespace

std::map<int, score_value_type> SplitPot(score_value_type amount, const std::vector<int>& seats,
                                         int dealer, bool gold_room) {
  std::map<int, score_value_type> shares;
  if (seats.empty()) return shares;
  std::vector<int> order = seats;
  // Round the table from the first seat after the dealer.
  std::sort(order.begin(), order.end(), [dealer](int a, int b) {
    // False sorts before true, so seats above the dealer come first: dealer 3 with seats 1, 3, 5
    // gives 5, 1, 3.
    return std::make_pair(a <= dealer, a) < std::make_pair(b <= dealer, b);
  });
  const int64_t unit = gold_room ? kTenthsPerUnit : 1;
  const int64_t total = Tenths(amount);
  const int64_t count = static_cast<int64_t>(order.size());
  const int64_t equal = total / (count * unit) * unit;
  int64_t left = total - equal * count;  // below one unit per winner
  for (int seat : order) {
    // A gold pot of 10 among three leaves one unit: 4, 3, 3. One of 10.5 leaves 15 tenths: 4, 3.5,
    // 3.
    const int64_t extra = std::min(left, unit);
    left -= extra;
    shares[seat] = FromTenths(equal + extra);
  }
  return shares;
}

score_value_type ServiceFee(score_value_type win, int cost_rate, bool gold_room) {
  score_value_type fee = score_value_type(cost_rate) * win / score_value_type(100);
  if (!(fee > score_value_type(0))) fee = 0;
  if (gold_room) {
    if (fee <= score_value_type(1) && win > score_value_type(1)) fee = 1;
    // The small addend keeps a fee stored just under a whole number from losing a unit.
    fee = score_value_type(std::floor(fee.GetValue() + 1e-6));
  }
  return fee;
}

fund_type LosersPartOfFee(fund_type fee) { return fee / fund_type(2); }
