#pragma once
// Helpers for the Big Pineapple hand tests: hands dealt and placed street by street from
// card names, and finished hands built in one go.

#include <initializer_list>
#include <string>

#include "bigpinea/BigPineaCompare.h"
#include "card_test_util.h"

namespace bptest {

// The non-blank lists of names joined by blanks.
inline std::string Join(std::initializer_list<std::string> lists) {
  std::string out;
  for (const std::string& names : lists) {
    if (!names.empty()) out += (out.empty() ? "" : " ") + names;
  }
  return out;
}

// Deals `dealt` as the turn's cards, then places `front`, `middle` and `back` (blank
// rows are left out of the placement) and evaluates the rows as the room does after an
// accepted placement. Returns the placement's check result.
inline int DealAndPlace(HandStrengthBp& hand, const std::string& dealt, const std::string& front,
                        const std::string& middle, const std::string& back) {
  Cards cards = cardtest::Hand(dealt);
  hand.SetHandCard(&cards);
  RoadCardsMap placement;
  if (!front.empty()) placement[RoadInfo::kFrontRoad] = cardtest::Hand(front);
  if (!middle.empty()) placement[RoadInfo::kMiddleRoad] = cardtest::Hand(middle);
  if (!back.empty()) placement[RoadInfo::kBackRoad] = cardtest::Hand(back);
  const int result = hand.AddSelectCards(placement);
  hand.analysis();
  hand.CheckSelfExplode();
  return result;
}

// A finished hand of the three rows, placed in one turn.
inline HandStrengthBp Finished(const std::string& front, const std::string& middle,
                               const std::string& back) {
  HandStrengthBp hand;
  const int placed = DealAndPlace(hand, Join({front, middle, back}), front, middle, back);
  EXPECT_EQ(0, placed) << front << " / " << middle << " / " << back;
  return hand;
}

// Ranks one row of `id` alone.
inline RoadInfo RankRow(int id, const std::string& names) {
  HandStrengthBp hand;
  Cards cards = cardtest::Hand(names);
  RoadInfo road;
  road.SetRoadID(id);
  hand.analysis(cards, road);
  return road;
}

}  // namespace bptest
