#pragma once
// The Big Pineapple state of one seat (PokerData::m_data_bp): the street's deal, the placing and
// showing flags, the fantasy level and the pairwise settlement maps.

#include <map>

#include "Common/decimal_double.h"
#include "poker/CardInterface.h"

struct DataOfBigPinea {
  decimal_double bet = 0;         // the seat's total of the hand
  int fantasy = 0;                // 0 none, 1 to 3 entered, 4 stayed in fantasy
  decimal_double actual_bet = 0;  // what the seat really wins or pays; clear keeps it
  int StartOpTime = 0;            // when the seat's current turn began, in seconds
  int handler_count = 0;          // cards dealt to the seat on the current street
  bool handler_show_card = false;
  bool handler_round_flag = false;
  bool handler_finish = false;
  bool is_auto_situp = false;
  bool is_auto_leave = false;
  Cards handler_cards;
  std::map<int, int> set_all_win;               // opponent seat -> 1 all rows won, -1 all lost
  std::map<int, decimal_double> road_win_lose;  // row -> sum over all opponents
  std::map<int, std::map<int, decimal_double>> seat_road_bet;       // opponent -> row -> royalty
  std::map<int, std::map<int, decimal_double>> seat_road_win_lose;  // opponent -> row -> +1/-1/0

  // Resets the street and settlement state for a new hand; with `op` 1 also the fantasy level
  // and the stand-up and leave requests. A fantasy seat is then dealt 13 + level cards (14 at
  // level 4). actual_bet is kept.
  void clear(int op);
  // Adds up the seat's rows against every opponent into road_win_lose and the scoop bonuses,
  // stores the total in bet and returns it. Once per hand, after clear.
  decimal_double GetTotalFactor();
};
