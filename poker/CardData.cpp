/*
 * Resets hand records in place, the legacy one by assigning a fresh default object.
 */
#include "poker/CardData.h"

void HandStrength::Clear() { *this = HandStrength(); }

void card_data_t::clear() {
  holdcard_.clear();
  centercard_.clear();
  cards_.clear();
  m_iRank = 0;
  handstrength_.Clear();
}
