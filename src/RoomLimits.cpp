/*
 * Turns a room's option texts and multiples into buy-in, top-up and win-top limits. The
 * constructor parses the amounts once, and each limit is then computed from those stored numbers
 * on request.
 */
#include "src/RoomLimits.h"

#include <cmath>
#include <cstdlib>

#include "Common/game_client.pb.h"

namespace {

constexpr int kBigPineapple = 25;

}  // namespace

RoomLimits::RoomLimits(const proto::CProtoPlayType& options, bool official_club_room)
    : big_pineapple_(options.m_comm().m_gameid() == kBigPineapple),
      official_club_room_(official_club_room),
      small_blind_(ParseAmount(options.m_dezhou().m_small_blind())),
      base_score_(ParseAmount(options.m_comm().m_basescore())),
      min_multiple_(options.m_dezhou().m_min_multiple()),
      max_multiple_(options.m_dezhou().m_max_multiple()) {}

double RoomLimits::ParseAmount(const std::string& text) {
  // Trailing text is ignored, so "12abc" gives 12, while "abc", "inf" and "nan" all give 0. A
  // negative number passes through.
  double value = std::strtod(text.c_str(), nullptr);
  return std::isfinite(value) ? value : 0;
}

score_value_type RoomLimits::MinGold() const {
  score_value_type base;
  if (big_pineapple_) {
    base = decimal_double(base_score_ * 100);
  } else if (official_club_room_ && decimal_double(small_blind_) == decimal_double(1)) {
    // With a minimum multiple of 1, a small blind of 1 gives 100 here and 200 in other rooms.
    base = decimal_double(small_blind_ * 100);
  } else {
    base = decimal_double(small_blind_ * 200);
  }
  return base * decimal_double(min_multiple_);
}

score_value_type RoomLimits::MaxGold() const {
  score_value_type base = big_pineapple_ ? decimal_double(base_score_ * 100)
                                         : decimal_double(small_blind_) * decimal_double(200);
  return base * decimal_double(max_multiple_);
}

score_value_type RoomLimits::MinBubi() const { return MinGold() * decimal_double(0.4); }

score_value_type RoomLimits::WinTop() const { return decimal_double(500 * small_blind_); }

bool RoomLimits::BuyInPossible() const {
  score_value_type min = MinGold();
  // An unreadable blind or a zero minimum multiple makes the minimum 0, which fails the first
  // test.
  return min > decimal_double(0) && MaxGold() >= min;
}
