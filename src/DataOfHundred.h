#pragma once
// The hundred-player state of one seat (PokerData::m_data_hr): seat 1 is the banker's position,
// seats 2 to 5 the betting areas.

#include <map>

#include "Common/decimal_double.h"
#include "poker/CardInterface.h"

struct DataOfHundred {
  int mid = 0;    // the player seated here
  int state = 0;  // the position's result: 1 won against the banker (banker: net above 0), else -1
  decimal_double win_money = 0;
  decimal_double bet_money = 0;  // total stake on the area this round
  int holeCount = 5;
  int DealerCount = 0;                       // on seat 1: rounds played by the current banker
  int Ranking = -1;                          // the hand's ranking, -1 until classified
  Cards holeCards;                           // the position's five cards in comparison order
  std::map<int, decimal_double> bet_player;  // player id -> his stake on the area

  // Resets the round's figures; with `isEnd` also the seated player and the banker's count.
  void clear(bool isEnd);
};
