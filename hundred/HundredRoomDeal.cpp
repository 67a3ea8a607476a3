// Dealing: a fresh pack shuffled by the room's random source, five cards to every position in
// seat order, each hand kept by the position it was dealt to.

#include <algorithm>
#include <cassert>

#include "hundred/HundredRoom.h"

void HundredRoom::OnDealHole() {
  poker_card_generator_.Reset(1);
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    Seat* seat = *it;
    if (seat->data_ == nullptr || seat->poker_data_ == nullptr) continue;
    DataOfHundred& position = seat->poker_data_->m_data_hr;
    Cards cards;
    poker_card_generator_.GenRandGroup(cards, position.holeCount);
    assert(static_cast<int>(cards.size()) == position.holeCount);  // one pack covers 25 cards
    HandStrengthHR hand;
    logic_hundred.Analysis(cards, hand);
    hand.setId(seat->no_);
    position.holeCards = hand.GetHandCard();
    position.Ranking = hand.getRanking();
    hold_cards_hundred.push_back(hand);
  }
  std::stable_sort(hold_cards_hundred.begin(), hold_cards_hundred.end(), TempCompareHR);
}

int HundredRoom::CompareHR(const HandStrengthHR& a, const HandStrengthHR& b) { return a.Compare(b); }

bool HundredRoom::TempCompareHR(const HandStrengthHR& a, const HandStrengthHR& b) {
  return CompareHR(a, b) > 0;
}
