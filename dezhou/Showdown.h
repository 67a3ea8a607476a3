#pragma once
// The showdown order of hold'em and Omaha hands: the comparison of two ranked hands, the
// winner groups of a showdown and the best hands among the contenders of one pot. Pure
// functions over hand strengths whose seat numbers (getId) are set; nothing is kept.

#include <vector>

#include "poker/BaseCompare.h"

// -1 when `a` is the weaker hand, 1 when it is the stronger, 0 on a tie: the Ranking first,
// then the faces of the deciding cards (GetRank, up to five) position by position, the Ace
// counting 14. Suits never decide.
int CompareDZ(const HandStrengthBase& a, const HandStrengthBase& b);
// The strict order of the showdown and of the best-hand display: `a` beats `b`.
bool TempCompareDZ(const HsBasePtr& a, const HsBasePtr& b);

// The seats of `hands` grouped by equal strength, strongest group first. The sort is stable:
// within a group, and between hands that compare equal, the seats keep the order of `hands`.
// No hand gives no group.
std::vector<std::vector<int>> WinnerGroups(std::vector<HsBasePtr> hands);

// The seats whose hands are the best of `hands`, in the order of `hands`; empty for none.
std::vector<int> BestSeats(const std::vector<HsBasePtr>& hands);
