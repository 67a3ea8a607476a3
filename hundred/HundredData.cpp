/*
 * Sets the fallback room settings.
 */
#include "hundred/HundredData.h"

void GameConfig::init() {
  // Zeroes both pools, which no line below sets.
  Clear();
  banUp = 3000;
  banDown = 1000;
  banMaxCount = 8;
  banMinCount = 4;
  sysDealCarry = 10000;
  priPro = 5.0;
  stoPro = 90.0;
  agentPro = 2.5;
  fkPro = 5;
  sfPro = 7;
  rfPro = 10;
  bet_max_ = 100;
}
