/*
 * Works out bet amounts, offers and prices from its arguments alone, with no state between calls.
 * For a turn, the capped amount to call and the bet unit go into a TurnOffer, from which
 * FillTurnOffer writes the message for the client. An amount sent back as text is read by
 * ParseBetAmount, and IsRightFactor judges it against the stack and the leader.
 */
#include "dezhou/HoldemBets.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace holdem {

namespace {

bool IsWhole(decimal_double amount) {
  return decimal_double(std::trunc(amount.GetValue())) == amount;
}

}  // namespace

decimal_double BetUnit(decimal_double small_blind) {
  return IsWhole(small_blind) ? decimal_double(1) : decimal_double(0.1);
}

std::optional<decimal_double> ParseBetAmount(const std::string& text, bool whole_units) {
  if (text.empty()) return std::nullopt;
  const char* begin = text.c_str();
  char* end = nullptr;
  // strtod sets errno on a range error but does not reset it on success, so an old value would
  // make a good number look out of range.
  errno = 0;
  const double value = std::strtod(begin, &end);
  if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value < 0) {
    return std::nullopt;
  }
  // Above this, tenths no longer fit the amount type; no stack comes near it.
  if (value > 1e15) return std::nullopt;
  // Cuts the amount down to tenths: 12.37 becomes 123.7, then 123, then 12.3. The small addition
  // keeps a product that lands just under a whole number from losing a tenth.
  const decimal_double amount(std::trunc(value * 10 + 1e-6) / 10);
  if (whole_units && !IsWhole(amount)) return std::nullopt;
  return amount;
}

// With 20 to call and a stack of 100, 20 is refused because it only matches the leader, while 21
// and 100 pass.
bool IsRightFactor(decimal_double amount, decimal_double stack, bool has_leader,
                   decimal_double to_call) {
  if (amount > stack) return false;
  if (!has_leader) return true;
  return amount > to_call;
}

decimal_double CappedCall(decimal_double to_call, decimal_double stack) {
  if (!(to_call > 0)) return 0;
  return to_call < stack ? to_call : stack;
}

// Once there is something to call, a chosen check becomes check-or-fold. A chosen call is dropped
// when it would take the whole stack, and equality counts because a capped amount never exceeds
// the stack. Call-any stays until the seat acts.
int RefreshPreOp(int pre_op, decimal_double to_call, decimal_double stack, bool acted) {
  if (acted) return kPreNone;
  switch (pre_op) {
    case kPreCheck:
      return to_call > 0 ? kPreCheckOrFold : kPreCheck;
    case kPreCall:
      return to_call >= stack ? kPreNone : kPreCall;
    case kPreCheckOrFold:
      return to_call > 0 ? kPreCheckOrFold : kPreNone;
    default:
      return pre_op;
  }
}

int32_t ExtensionPrice(int count, decimal_double big_blind) {
  if (count <= 0) return 0;
  constexpr double kCap = std::numeric_limits<int32_t>::max();
  // Past 2^40 the price is far beyond the cap whatever the blind.
  if (count > 40) return std::numeric_limits<int32_t>::max();
  // The third extension at a big blind of 2 costs 4 x 2 x 100 = 800. The small addition guards the
  // floor against products such as 0.29 x 100, which comes out just below 29.
  const double price = std::floor(std::ldexp(1.0, count - 1) * big_blind.GetValue() * 100 + 1e-6);
  // The cap is tested before the cast, since converting a double too large for int32_t is
  // undefined.
  return price >= kCap ? std::numeric_limits<int32_t>::max() : static_cast<int32_t>(price);
}

// Six seats give (12 + 4) / 5 = 3, so the pause is 4000 ms.
long StartDelayMs(int live) {
  // ceil(0.4 x live) in integers, so that 5 seats give exactly 2.
  const long live_part = (2L * live + 4) / 5;
  return (1 + live_part) * 1000;
}

// At blinds of 5 and 10 the prices are 2000, 1000 and 500; a full board has no price.
std::optional<decimal_double> RemainBoardCost(int board_cards, decimal_double small_blind,
                                              decimal_double big_blind) {
  if (board_cards <= 0) return big_blind * 200;
  if (board_cards <= 3) return big_blind * 100;
  if (board_cards == 4) return small_blind * 100;
  return std::nullopt;
}

decimal_double FillTurnOffer(const TurnOffer& offer, proto_dezhou::CProtoRspUserOperationDZ* out) {
  const decimal_double start = offer.to_call + offer.unit;
  out->set_m_ifactor(offer.to_call.str(1));
  out->set_m_sfactor(start.str(1));
  out->set_m_efactor(offer.stack.str(1));
  out->set_m_check(offer.to_call == 0);
  out->set_m_allin(start >= offer.stack);
  out->set_m_call(offer.not_allin_count == 1 && start <= offer.stack);
  const bool whole = offer.unit == 1;
  for (const std::vector<int>& preset : offer.presets) {
    if (preset.size() < 2) continue;
    const int numerator = preset[0];
    const int denominator = preset[1];
    decimal_double amount = offer.pool * decimal_double(numerator) / decimal_double(denominator);
    if (whole) amount = decimal_double(std::trunc(amount.GetValue()));
    const bool all_in = numerator == 0;
    auto* item = out->add_m_curop();
    // A -1 preset goes out with numerator 0, just like the all-in preset, so only the all_in flag
    // tells the two apart.
    item->set_molecule(numerator == -1 ? 0 : numerator);
    item->set_denominator(denominator);
    item->set_factor(all_in ? offer.stack.str(1) : amount.str(1));
    // A pool of 45 at 1/2 gives 22 in whole units. With 10 to call the smallest raise is 11, so
    // the preset is offered to a stack of 100 but not to one of 20.
    item->set_m_exist(all_in || (amount >= start && amount <= offer.stack));
    item->set_all_in(all_in);
  }
  return start;
}

}  // namespace holdem
