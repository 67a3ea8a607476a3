/*
 * Empties a seat's round state; mid and DealerCount survive unless isEnd is set.
 */
#include "src/DataOfHundred.h"

void DataOfHundred::clear(bool isEnd) {
  state = 0;
  win_money = 0;
  bet_money = 0;
  holeCount = 5;
  Ranking = -1;
  holeCards.clear();
  bet_player.clear();
  if (isEnd) {
    mid = 0;
    DealerCount = 0;
  }
}
