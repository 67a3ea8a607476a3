/*
 * Implements the pointer comparisons and the list printer: ordering is left to the cards' own
 * Compare and CompareZJH, and of these functions only equality accepts empty pointers, so a
 * printed list must hold none.
 */
#include "poker/CardInterface.h"

bool ComparePoker(const CardPtr& a, const CardPtr& b) { return a->Compare(*b) < 0; }

bool ComparePokerAceMax(const CardPtr& a, const CardPtr& b) { return a->CompareZJH(*b) < 0; }

bool operator<(const CardPtr& a, const CardPtr& b) { return a->Compare(*b) == -1; }

bool operator==(const CardPtr& a, const CardPtr& b) {
  if (!a || !b) return !a && !b;
  return a->Compare(*b) == 0;
}

bool operator>(const CardPtr& a, const CardPtr& b) { return a->Compare(*b) == 1; }

std::ostream& operator<<(std::ostream& out, const Cards& cards) {
  out << " [ ";
  for (const CardPtr& card : cards) out << card->getName() << ",";
  return out << " ]";
}
