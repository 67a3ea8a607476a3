/*
 * Resets a seat's state for a hand and later totals its settlement from the pairwise maps filled
 * in between.
 */
#include "src/DataOfBigPinea.h"

void DataOfBigPinea::clear(int op) {
  bet = 0;
  StartOpTime = 0;
  handler_count = 5;
  handler_round_flag = false;
  handler_show_card = false;
  handler_finish = false;
  set_all_win.clear();
  handler_cards.clear();
  road_win_lose.clear();
  seat_road_win_lose.clear();
  seat_road_bet.clear();
  if (op == 1) {
    fantasy = 0;
    is_auto_situp = false;
    is_auto_leave = false;
  }
  // Runs after the op 1 reset, so a seat whose fantasy was just zeroed keeps 5 cards.
  if (fantasy > 0) handler_count = fantasy == 4 ? 14 : 13 + fantasy;
}

decimal_double DataOfBigPinea::GetTotalFactor() {
  decimal_double total = 0;
  for (const auto* per_opponent : {&seat_road_win_lose, &seat_road_bet}) {
    for (const auto& opponent : *per_opponent) {
      for (const auto& row : opponent.second) {
        total += row.second;
        auto it = road_win_lose.find(row.first);
        if (it == road_win_lose.end()) {
          road_win_lose.emplace(row.first, row.second);
        } else {
          it->second += row.second;
        }
      }
    }
  }
  // Three rows won at +1 with one royalty of 2 make 5; the bonus lifts the total to 8 but stays
  // out of road_win_lose.
  for (const auto& all : set_all_win) {
    if (all.second == 1) total += 3;
    if (all.second == -1) total -= 3;
  }
  bet = total;
  return total;
}
