/*
 * Orders ranked hands by category and then by card faces, and builds the showdown results on that
 * one comparison. WinnerGroups sorts its own copy of the list and cuts it where the strength
 * changes, while BestSeats finds the top hands in a single pass. Both read hands that must already
 * be evaluated.
 */
#include "dezhou/Showdown.h"

#include <algorithm>

namespace {

constexpr size_t kDecidingCards = 5;

}  // namespace

int CompareDZ(const HandStrengthBase& a, const HandStrengthBase& b) {
  if (a.getRanking() != b.getRanking()) return a.getRanking() < b.getRanking() ? -1 : 1;
  const Cards& mine = a.GetRank();
  const Cards& theirs = b.GetRank();
  const size_t n = std::min({mine.size(), theirs.size(), kDecidingCards});
  for (size_t i = 0; i < n; ++i) {
    // A five-high straight compares as a Five only because its Ace is stored last.
    const int x = AceHighFace(mine[i]->getFace());
    const int y = AceHighFace(theirs[i]->getFace());
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

// A tie gives false, as std::stable_sort requires of its ordering.
bool TempCompareDZ(const HsBasePtr& a, const HsBasePtr& b) { return CompareDZ(*a, *b) > 0; }

std::vector<std::vector<int>> WinnerGroups(std::vector<HsBasePtr> hands) {
  std::stable_sort(hands.begin(), hands.end(), TempCompareDZ);
  std::vector<std::vector<int>> groups;
  for (size_t i = 0; i < hands.size(); ++i) {
    // Equal hands are neighbours after the sort, so comparing with the previous one is enough.
    if (i == 0 || CompareDZ(*hands[i], *hands[i - 1]) != 0) groups.emplace_back();
    groups.back().push_back(hands[i]->getId());
  }
  return groups;
}

std::vector<int> BestSeats(const std::vector<HsBasePtr>& hands) {
  std::vector<int> best;
  const HandStrengthBase* leader = nullptr;
  for (const HsBasePtr& hand : hands) {
    // The first hand counts as stronger than no leader, which starts the list.
    const int order = leader == nullptr ? 1 : CompareDZ(*hand, *leader);
    if (order > 0) {
      best.clear();
      leader = hand.get();
    }
    if (order >= 0) best.push_back(hand->getId());
  }
  return best;
}
