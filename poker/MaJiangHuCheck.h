#pragma once
// Winning-hand checks over a tile-count map (tile value -> copies held, zero counts erased):
// four sets and a pair, or seven pairs; with or without wild tiles; and the discards that
// leave a hand waiting. Results: 0 the hand (or the rest) clears, -1 it does not.

#include <map>
#include <set>

#include "poker/MaJiangBucket.h"
#include "poker/MaJiangCard.h"

// Subtracts `delta` copies of `card` when at least that many are held (erasing a count that
// reaches zero) and returns true; otherwise returns false with the map unchanged.
bool SubCard(std::map<int, int>& mCards, int card, int delta);
// True when at least `delta` copies of `card` are held.
bool HasCard(const std::map<int, int>& mCards, int card, int delta);

// 0 when the map splits into one pair and sets; `bkts` then holds the sets (highest start
// first) followed by the pair. The caller's map is not changed.
int CheckHu(const std::map<int, int>& mCards, Buckets& bkts);
// CheckHu with a scratch meld list.
int CheckHu_WithoutJiang(const std::map<int, int>& mCards);
// Clears the map into sets (runs of one suit, pungs), appending them to `bkts`; consumes the
// map. The four steps handle a smallest value held once, twice, three and four times.
int CheckCanClean(std::map<int, int>& mCards, Buckets& bkts);
int CheckCleanOne(std::map<int, int>& mCards, int value, Buckets& bkts);
int CheckCleanTwo(std::map<int, int>& mCards, int value, Buckets& bkts);
int CheckCleanThree(std::map<int, int>& mCards, int value, Buckets& bkts);
int CheckCleanFour(std::map<int, int>& mCards, int value, Buckets& bkts);
// 0 when every count is 2 or 4 (seven pairs, four equal tiles counting as two pairs).
int CheckCanHu_XiaoQiDuiKind(const std::map<int, int>& card_count);
// Seven pairs or four sets and a pair.
bool CheckCanHu_All(const std::map<int, int>& card_count);

// Adds to `pos_ting` the tiles worth trying as the drawn tile: every tile of the hand and its
// valid neighbours, each only while fewer than four copies are held.
void CalcPossibleTingPai(const Cards_type& cards, std::set<int>& pos_ting);
// Fills `ting_cards` with every tile of the hand whose discard leaves a hand that some
// candidate tile completes; true when there is one.
bool CalcTingCards(const Cards_type& holecards, std::set<Card>& ting_cards);

// 0 when the tiles of the map and `laizi_count` wild tiles win (seven pairs only when
// `with_xqd`). The pair is a held pair or one tile and a wild tile. The map is not changed.
int CheckHuWithLZ(const std::map<int, int>& mCards, int laizi_count, bool with_xqd);
// Seven pairs with wild tiles: at most seven values, a wild tile for each odd count.
int CheckXiaoQiDui(const std::map<int, int>& mCards, int laizi_count);
// Clears the map into sets using at most `laizi_count` wild tiles; may consume the map.
int CleanAllWithLZ(std::map<int, int>& mCards, int laizi_count);
int CleanOneWithLZ(std::map<int, int>& mCards, int value, int laizi_count);
int CleanTwoWithLZ(std::map<int, int>& mCards, int value, int laizi_count);
int CleanThreeWithLZ(std::map<int, int>& mCards, int value, int laizi_count);
int CleanFourWithLZ(std::map<int, int>& mCards, int value, int laizi_count);
