#pragma once
// The money limits of a poker room, derived from the options it was opened with: the
// smallest and largest buy-in, the smallest top-up and the win-top threshold above which a
// player who left with winnings may not sit down again in a club-fund room.
//
// The option texts are parsed once, when the limits are made; a room makes them afresh when
// it needs them, since the creator may change the buy-in multiples while the room is open.

#include <string>

#include "Common/decimal_double.h"

namespace proto {
class CProtoPlayType;
}  // namespace proto

class RoomLimits {
 public:
  // `official_club_room`: the room belongs to the official club, where a small blind of 1
  // halves the minimum buy-in. Nothing of `options` is kept.
  RoomLimits(const proto::CProtoPlayType& options, bool official_club_room);

  // Smallest buy-in: the blind base (Big Pineapple: 100 x the base score; else 200 x the
  // small blind, 100 x in an official club room with a small blind of 1) x the minimum
  // multiple.
  score_value_type MinGold() const;
  // Largest buy-in, and the ceiling of a seated player's chips plus pending top-up: (Big
  // Pineapple: 100 x the base score; else the small blind cut to tenths x 200) x the
  // maximum multiple.
  score_value_type MaxGold() const;
  // Smallest top-up: 0.4 x MinGold().
  score_value_type MinBubi() const;
  // 500 x the small blind, in every room.
  score_value_type WinTop() const;

  // Whether anybody can buy in at all: the minimum is above 0 and the maximum not below it.
  bool BuyInPossible() const;

  // An amount text of the options read as a decimal number; 0 when the text does not
  // start with a number or the number is not finite.
  static double ParseAmount(const std::string& text);

 private:
  bool big_pineapple_;
  bool official_club_room_;
  double small_blind_;
  double base_score_;
  double min_multiple_;
  double max_multiple_;
};
