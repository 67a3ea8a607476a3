/*
 * Decides whether tile counts form a winning hand, with or without wild tiles, and which discards
 * leave a hand one tile short. CheckHu and CheckHuWithLZ pick a pair, then a dispatcher looks at
 * the smallest remaining value and hands over by its count to a helper, which removes a meld and
 * calls the dispatcher again until the map is empty. The maps are consumed on the way, also on
 * failure, so alternatives are tried on copies. SubCard erases entries that reach zero, which
 * keeps begin() on a tile really held.
 */
#include "poker/MaJiangHuCheck.h"

namespace {

// Three consecutive suited values starting at `start`: suited values never cross a suit,
// since the tens between the suits are no tiles.
bool IsSuitedRun(int start) {
  return IsCardValueValid(start) && IsCardValueValid(start + 1) && IsCardValueValid(start + 2);
}

Cards_type RunFrom(int value) { return Cards_type{Card(value), Card(value + 1), Card(value + 2)}; }

// Subtracts `copies` of each of the run's three values; false at the first that falls short.
bool SubRun(std::map<int, int>& mCards, int value, int copies) {
  // A failure halfway leaves the earlier subtractions in place, so the caller must give up on this
  // map.
  return SubCard(mCards, value, copies) && SubCard(mCards, value + 1, copies) &&
         SubCard(mCards, value + 2, copies);
}

// The meld is recorded only after the rest has cleared, so a failed attempt adds nothing to `bkts`
// and a successful one lists the melds innermost first.
int CleanPung(std::map<int, int>& mCards, int value, Buckets& bkts) {
  if (!SubCard(mCards, value, 3) || CheckCanClean(mCards, bkts) != 0) return -1;
  bkts.push_back(Bucket(majiang::kBucketKe, Cards_type(3, Card(value))));
  return 0;
}

}  // namespace

// On failure the map is untouched, which CleanOneWithLZ relies on when it counts a missing tile as
// wild.
bool SubCard(std::map<int, int>& mCards, int card, int delta) {
  auto it = mCards.find(card);
  if (it == mCards.end() || it->second < delta) return false;
  it->second -= delta;
  if (it->second <= 0) mCards.erase(it);
  return true;
}

bool HasCard(const std::map<int, int>& mCards, int card, int delta) {
  auto it = mCards.find(card);
  return it != mCards.end() && it->second >= delta;
}

// No alternatives need trying: nothing smaller is left, so the smallest tile can only open a run
// or belong to a pung, and its count settles which. An empty map is success; a count above four
// fails.
int CheckCanClean(std::map<int, int>& mCards, Buckets& bkts) {
  if (mCards.empty()) return 0;
  const int value = mCards.begin()->first;
  switch (mCards.begin()->second) {
    case 1:
      return CheckCleanOne(mCards, value, bkts);
    case 2:
      return CheckCleanTwo(mCards, value, bkts);
    case 3:
      return CheckCleanThree(mCards, value, bkts);
    case 4:
      return CheckCleanFour(mCards, value, bkts);
    default:
      return -1;
  }
}

int CheckCleanOne(std::map<int, int>& mCards, int value, Buckets& bkts) {
  if (!IsSuitedRun(value) || !SubRun(mCards, value, 1)) return -1;
  if (CheckCanClean(mCards, bkts) != 0) return -1;
  bkts.push_back(Bucket(majiang::kBucketShunZi, RunFrom(value)));
  return 0;
}

// Two copies are too few for a pung, so both must open the same run: 12 12 needs 13 13 and 14 14.
int CheckCleanTwo(std::map<int, int>& mCards, int value, Buckets& bkts) {
  if (!IsSuitedRun(value) || !SubRun(mCards, value, 2)) return -1;
  if (CheckCanClean(mCards, bkts) != 0) return -1;
  bkts.push_back(Bucket(majiang::kBucketShunZi, RunFrom(value)));
  bkts.push_back(Bucket(majiang::kBucketShunZi, RunFrom(value)));
  return 0;
}

// Three equal smallest tiles always make a pung: three runs from them could be regrouped
// into three pungs anyway.
int CheckCleanThree(std::map<int, int>& mCards, int value, Buckets& bkts) {
  return CleanPung(mCards, value, bkts);
}

// The fourth copy stays behind and must start a run.
int CheckCleanFour(std::map<int, int>& mCards, int value, Buckets& bkts) {
  return CleanPung(mCards, value, bkts);
}

// Tries each value held at least twice as the pair, smallest first, and stops at the first that
// works. `bkts` is cleared per attempt, and the pair is appended last.
int CheckHu(const std::map<int, int>& mCards, Buckets& bkts) {
  for (const auto& entry : mCards) {
    if (entry.second < 2) continue;
    bkts.clear();
    std::map<int, int> rest(mCards);
    SubCard(rest, entry.first, 2);
    if (CheckCanClean(rest, bkts) == 0) {
      bkts.push_back(Bucket(majiang::kBucketDuiZi, Cards_type(2, Card(entry.first))));
      return 0;
    }
  }
  return -1;
}

// Still requires a pair, as it runs the full CheckHu; only the melds found are thrown away.
int CheckHu_WithoutJiang(const std::map<int, int>& mCards) {
  Buckets scratch;
  return CheckHu(mCards, scratch);
}

// Four equal tiles count as two pairs. The number of pairs is not checked, so the caller must
// supply a full hand.
int CheckCanHu_XiaoQiDuiKind(const std::map<int, int>& card_count) {
  for (const auto& entry : card_count) {
    if (entry.second != 2 && entry.second != 4) return -1;
  }
  return 0;
}

bool CheckCanHu_All(const std::map<int, int>& card_count) {
  return CheckCanHu_XiaoQiDuiKind(card_count) == 0 || CheckHu_WithoutJiang(card_count) == 0;
}

// Collects each held value and its direct neighbours, because a tile that completes a pair, pung
// or run equals or adjoins a held one. Values already held four times are left out; for 19 the
// neighbour 20 is refused as no tile.
void CalcPossibleTingPai(const Cards_type& cards, std::set<int>& pos_ting) {
  std::map<int, int> counts;
  StatCardCount(cards, counts);
  auto held_below_four = [&counts](int value) {
    auto it = counts.find(value);
    return it == counts.end() || it->second < 4;
  };
  for (const Card& card : cards) {
    const int value = card.getValue();
    if (held_below_four(value)) pos_ting.insert(value);
    for (int neighbour : {value + 1, value - 1}) {
      if (held_below_four(neighbour) && Card::IsVaild(neighbour)) pos_ting.insert(neighbour);
    }
  }
}

// Fills `ting_cards` with the tiles to discard, not the tiles waited for: each position is
// replaced by every candidate until one gives a winning hand.
bool CalcTingCards(const Cards_type& holecards, std::set<Card>& ting_cards) {
  ting_cards.clear();
  std::set<int> candidates;
  CalcPossibleTingPai(holecards, candidates);
  std::map<int, int> counts;
  for (size_t i = 0; i < holecards.size(); ++i) {
    // Skips further copies of a tile already accepted, since discarding either copy leaves the
    // same hand.
    if (ting_cards.count(holecards[i]) > 0) continue;
    Cards_type hand(holecards);
    for (int candidate : candidates) {
      hand[i] = Card(candidate);
      StatCardCount(hand, counts);
      if (CheckCanHu_All(counts)) {
        ting_cards.insert(holecards[i]);
        break;
      }
    }
  }
  return !ting_cards.empty();
}

// Each odd count needs one wild tile to become even: counts 2, 2, 2, 2, 2, 2, 1 need one. More
// than seven different values cannot fit into seven pairs.
int CheckXiaoQiDui(const std::map<int, int>& mCards, int laizi_count) {
  if (mCards.size() > 7) return -1;
  int needed = 0;
  for (const auto& entry : mCards) needed += entry.second % 2;
  return laizi_count < needed ? -1 : 0;
}

// `mCards` holds the natural tiles and `laizi_count` the wild ones. A single tile becomes the pair
// at the cost of one wild; otherwise two natural copies are used.
int CheckHuWithLZ(const std::map<int, int>& mCards, int laizi_count, bool with_xqd) {
  if (with_xqd && CheckXiaoQiDui(mCards, laizi_count) == 0) return 0;
  for (const auto& entry : mCards) {
    std::map<int, int> rest(mCards);
    int result;
    if (entry.second == 1) {
      SubCard(rest, entry.first, 1);
      result = CleanAllWithLZ(rest, laizi_count - 1);
    } else {
      SubCard(rest, entry.first, 2);
      result = CleanAllWithLZ(rest, laizi_count);
    }
    if (result == 0) return 0;
  }
  return -1;
}

int CleanAllWithLZ(std::map<int, int>& mCards, int laizi_count) {
  // Helpers subtract wild tiles without checking, so overspending is caught here. Wild tiles left
  // over once the map is empty do not spoil the result.
  if (laizi_count < 0) return -1;
  if (mCards.empty()) return 0;
  const int value = mCards.begin()->first;
  switch (mCards.begin()->second) {
    case 1:
      return CleanOneWithLZ(mCards, value, laizi_count);
    case 2:
      return CleanTwoWithLZ(mCards, value, laizi_count);
    case 3:
      return CleanThreeWithLZ(mCards, value, laizi_count);
    case 4:
      return CleanFourWithLZ(mCards, value, laizi_count);
    default:
      return -1;
  }
}

// Tries the three runs that can contain `value`, paying a wild for each missing tile: with 15 and
// 17 held, the run from 15 costs one. If none works, the tile becomes a pung with two wilds.
int CleanOneWithLZ(std::map<int, int>& mCards, int value, int laizi_count) {
  for (int start = value - 2; start <= value; ++start) {
    if (!IsSuitedRun(start)) continue;
    std::map<int, int> rest(mCards);
    int wild_used = 0;
    for (int v = start; v < start + 3; ++v) {
      if (!SubCard(rest, v, 1)) ++wild_used;
    }
    if (CleanAllWithLZ(rest, laizi_count - wild_used) == 0) return 0;
  }
  SubCard(mCards, value, 1);
  return CleanAllWithLZ(mCards, laizi_count - 2);
}

int CleanTwoWithLZ(std::map<int, int>& mCards, int value, int laizi_count) {
  // Two identical runs cost no wild tile, so when they are available they are taken without trying
  // the other ways.
  if (IsSuitedRun(value) && HasCard(mCards, value + 1, 2) && HasCard(mCards, value + 2, 2)) {
    SubRun(mCards, value, 2);
    return CleanAllWithLZ(mCards, laizi_count);
  }
  // Works on a copy because CleanOneWithLZ may consume its map before failing, and the pung with
  // one wild below needs both copies still there.
  std::map<int, int> one_used(mCards);
  if (CleanOneWithLZ(one_used, value, laizi_count) == 0) return 0;
  SubCard(mCards, value, 2);
  return CleanAllWithLZ(mCards, laizi_count - 1);
}

int CleanThreeWithLZ(std::map<int, int>& mCards, int value, int laizi_count) {
  SubCard(mCards, value, 3);
  return CleanAllWithLZ(mCards, laizi_count);
}

// The fourth copy remains in the map as a single, so the next round passes it to CleanOneWithLZ.
int CleanFourWithLZ(std::map<int, int>& mCards, int value, int laizi_count) {
  SubCard(mCards, value, 3);
  return CleanAllWithLZ(mCards, laizi_count);
}
