/*
 * Splits cards into groups of equal face for the category tests, and repairs straights that take
 * too many cards from one side. getCombination sorts a copy, cuts it into runs of one face and
 * lets Combination expand the runs larger than asked. For a repair, StraightReplaceCard measures
 * the surplus, ReplaceCard walks the surplus side and FindAndReplace makes each single trade.
 */
#include <algorithm>
#include <functional>

#include "dezhou/OmahaCompare.h"

void GameLogicOmh::SortCard(Cards* allcards) { SortForEvaluation(allcards); }

bool GameLogicOmh::getCombination(int k, const Cards* allcards, std::vector<Cards>* result) {
  Cards sorted = *allcards;
  SortCard(&sorted);
  size_t begin = 0;
  while (begin < sorted.size()) {
    size_t end = begin + 1;
    while (end < sorted.size() && sorted[end]->getFace() == sorted[begin]->getFace()) ++end;
    const int size = static_cast<int>(end - begin);
    const Cards group(sorted.begin() + begin, sorted.begin() + end);
    if (size == k) {
      result->push_back(group);
    } else if (size > k && size >= 3) {
      Cards combination;
      // Each choice matters, since cards of one face may come from the hole or the board: three
      // Kings at k = 2 give three pairs.
      Combination(0, k, group, combination, *result);
    }
    begin = end;
  }
  return !result->empty();
}

void GameLogicOmh::Combination(int offset, int k, const Cards& chose, Cards& combination,
                               std::vector<Cards>& result) {
  if (k == 0) {
    result.push_back(combination);
    return;
  }
  // The bound leaves enough cards to finish the choice: with three cards and k = 2, i stops at 1.
  for (int i = offset; i <= static_cast<int>(chose.size()) - k; ++i) {
    combination.push_back(chose[i]);
    Combination(i + 1, k - 1, chose, combination, result);
    combination.pop_back();
  }
}

void GameLogicOmh::StraightReplaceCard(Cards& FinaCards, const HsBasePtr& strength) {
  Cards board_part, hole_part;
  strength->CalTowAndThree(&board_part, &hole_part, &FinaCards);
  // Four board cards and one hole card need a single trade to become three and two.
  if (board_part.size() > 3) {
    ReplaceCard(board_part, strength->GetHandCard(), FinaCards,
                static_cast<int>(board_part.size()) - 3);
  } else if (hole_part.size() > 2) {
    ReplaceCard(hole_part, strength->GetCommCard(), FinaCards,
                static_cast<int>(hole_part.size()) - 2);
  }
}

void GameLogicOmh::ReplaceCard(const Cards& DscCards, const Cards& StrCards, Cards& FinaCards,
                               int PeplaceNum) {
  // The walk may end short of PeplaceNum when no twins are left, so isStraight tests the rule
  // again after the repair.
  int replaced = 0;
  for (auto it = DscCards.rbegin(); it != DscCards.rend() && replaced != PeplaceNum; ++it) {
    replaced += FindAndReplace(*it, &StrCards, &FinaCards);
  }
}

int GameLogicOmh::FindAndReplace(const CardPtr& card, const Cards* cards, Cards* result_cards) {
  auto twin = std::find_if(cards->begin(), cards->end(), [&card](const CardPtr& other) {
    return other->getFace() == card->getFace() && !(other == card);
  });
  if (twin == cards->end()) return 0;
  result_cards->erase(std::remove(result_cards->begin(), result_cards->end(), card),
                      result_cards->end());
  result_cards->push_back(*twin);
  return 1;
}
