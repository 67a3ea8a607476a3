/*
 * Counts the unseen cards that cost a pot's leader the win and prices insurance against them.
 * Amounts and odds are scaled to integer tenths before any division, and FloorDiv rounds each
 * quotient down. CountOuts works on cards alone, while OfferCaps and Payout expect odds on the
 * scale that OddsTenths gives.
 */
#include "dezhou/InsuranceMath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace insurance {

namespace {

// An amount in whole tenths.
int64_t Tenths(decimal_double amount) { return std::llround(amount.GetValue() * 10); }

// Rounds toward minus infinity, so -7 by 2 gives -4. A divisor of zero or less, such as odds of 0,
// gives 0.
int64_t FloorDiv(int64_t a, int64_t b) {
  if (b <= 0) return 0;
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

}  // namespace

// Rounding matters here: 2.3f lies just below 2.3, so truncation would give 22 instead of 23.
int OddsTenths(float odds) { return static_cast<int>(std::lround(static_cast<double>(odds) * 10)); }

std::string RateText(int odds_tenths) {
  char text[32];
  std::snprintf(text, sizeof(text), "%d.%d00000", odds_tenths / 10, odds_tenths % 10);
  return text;
}

Outs CountOuts(const GameLogicBase& logic, int leader, const std::map<int, Cards>& holes,
               const Cards& board, const Cards& unseen) {
  Outs outs;
  auto own = holes.find(leader);
  if (own == holes.end() || unseen.empty()) return outs;
  for (const auto& [seat, hole] : holes) outs.counter[seat] = 0;
  outs.counter[leader] = static_cast<int>(unseen.size());
  Cards next = board;
  // Makes room for the card to come; each round overwrites this last slot.
  next.push_back(CardPtr());
  for (const CardPtr& card : unseen) {
    next.back() = card;
    const uint32_t mine = logic.StrengthKey(&own->second, &next);
    bool out = false;
    for (const auto& [seat, hole] : holes) {
      if (seat == leader || logic.StrengthKey(&hole, &next) <= mine) continue;
      out = true;
      ++outs.counter[seat];
      --outs.counter[leader];
    }
    if (out) outs.cards.push_back(card);
  }
  int best = 0;
  for (const auto& [seat, count] : outs.counter) {
    const int rate = static_cast<int>(std::lround(count * 100.0 / unseen.size()));
    outs.win_rate[seat] = rate;
    if (rate > best) {
      best = rate;
      outs.max_win_rate_no = seat;
    }
  }
  return outs;
}

Caps OfferCaps(bool turn, decimal_double pot, decimal_double own, decimal_double insured,
               int odds_tenths) {
  const int64_t pot10 = Tenths(pot);
  const int64_t share = turn ? FloorDiv(pot10, 20) : FloorDiv(pot10, 40);
  Caps caps;
  // Both operands carry a factor of ten, so the quotient is in whole units: 1000 tenths at 23 give
  // 43, before the share limits it.
  caps.cap = std::min(share, FloorDiv(pot10 + Tenths(insured), odds_tenths));
  caps.break_even = std::min(share, FloorDiv(Tenths(own) + Tenths(insured), odds_tenths));
  return caps;
}

decimal_double Payout(decimal_double premium, int odds_tenths, bool whole_units) {
  // A premium of 7 at 23 gives 70 * 13 / 10 = 91 tenths: 9.1, or 9 in whole units.
  int64_t tenths = FloorDiv(Tenths(premium) * (odds_tenths - 10), 10);
  if (whole_units) tenths = FloorDiv(tenths, 10) * 10;
  return decimal_double(static_cast<double>(tenths) / 10);
}

}  // namespace insurance
