#include "hundred/HundredBetCheck.h"

#include <cmath>
#include <sstream>

#include "Common/game_client.pb.h"
#include "Common/hundred.pb.h"
#include "Common/trans.h"

namespace {

constexpr int kFirstArea = 2;  // Spades
constexpr int kLastArea = 5;   // Diamonds

// The amount of an entry's text: read as a number, truncated to tenths. False when it is not
// a finite amount above 0 (whole with `whole_units`).
bool ReadStake(const std::string& text, bool whole_units, fund_type* amount) {
  const double number = Trans::STOF(text);
  if (!std::isfinite(number)) return false;
  // Cut to tenths (with the money grid's nudge) before the amount is made, so that a text
  // with more decimals is read as the tenths it starts with, not logged as lost accuracy.
  *amount = fund_type(std::trunc((number + 0.000001) * 10) / 10);
  if (!(*amount > fund_type(0))) return false;
  return !whole_units || std::floor(amount->GetValue()) == amount->GetValue();
}

HundredBetCheck Refuse(HundredBetCheck check, int err, const std::string& why) {
  check.err = err;
  check.why = why;
  check.stakes.clear();
  return check;
}

}  // namespace

HundredBetCheck CheckHundredBet(const proto_hundred::CProtoReqUserBetting& req,
                                const HundredBetContext& ctx) {
  HundredBetCheck check;
  if (!ctx.betting_open) return Refuse(check, proto::ERROR_BET_GAME_STATE, "not betting");

  for (const auto& entry : req.m_betinfo()) {
    const int position = entry.position();
    if (position < kFirstArea || position > kLastArea || ctx.areas.count(position) == 0) {
      return Refuse(check, proto::ERROR_BET_DEALER_POSITION,
                    "position:" + std::to_string(position));
    }
    const auto streak = ctx.streaks.find(position);
    if (streak != ctx.streaks.end() && streak->second >= kHundredMaxStreak) {
      return Refuse(check, proto::ERROR_BET_POST_MORE_FOUR,
                    "position:" + std::to_string(position) +
                        " streak:" + std::to_string(streak->second));
    }
    fund_type amount = 0;
    if (!ReadStake(entry.bet(), ctx.whole_units, &amount)) {
      return Refuse(check, proto::ERROR_BET_FUND,
                    "position:" + std::to_string(position) + " bet:" + entry.bet());
    }
    check.sum += amount;
    check.stakes.push_back({position, amount});
    check.note += "pos:" + std::to_string(position) + "|bet:" + entry.bet() + "|";
  }

  std::ostringstream why;
  const fund_type claimed(req.m_total_bet());
  if (check.sum != claimed || !(check.sum > fund_type(0)) || !(claimed > fund_type(0))) {
    why << "sum:" << check.sum << " total_bet:" << req.m_total_bet();
    return Refuse(check, proto::ERROR_BET_FUND, why.str());
  }
  if (ctx.fund < check.sum) {
    why << "fund:" << ctx.fund << " sum:" << check.sum;
    return Refuse(check, proto::ERROR_BET_FUND_LACK, why.str());
  }
  if (ctx.is_player_banker) return Refuse(check, proto::ERROR_BET_DEALER_NOT_PERMIT, "banker");
  if (ctx.table_total + check.sum > ctx.table_cap) {
    why << "table_total:" << ctx.table_total << " sum:" << check.sum
        << " max_bet:" << ctx.table_cap;
    return Refuse(check, proto::ERROR_BET_MORE_MAX_BET, why.str());
  }
  if (ctx.player_total + check.sum > ctx.player_cap) {
    why << "player_total:" << ctx.player_total << " sum:" << check.sum
        << " bet_max:" << ctx.player_cap;
    return Refuse(check, proto::ERROR_BET_MORE_MAX_BET, why.str());
  }
  return check;
}
