#pragma once
// Tests of single melds and meld lists used by the fan patterns. Winds are 41-44 and dragons
// 45-47 (or any tile of suit JIAN), so dragons never count toward the wind patterns.

#include "poker/MaJiangBucket.h"
#include "poker/MaJiangCard.h"

bool IsWindCard(const Card& card);    // 41-44
bool IsDragonCard(const Card& card);  // 45-47, or suit JIAN
// A suited tile of face 1 or 9.
bool IsTerminalCard(const Card& card);

bool IsGangORAnGang(const Bucket& bucket);            // kind 1 or 5
bool IsKeOrAnKeOrGangOrAnGang(const Bucket& bucket);  // kind 0, 1, 4 or 5
bool IsJianKeOrJianGang(const Bucket& bucket);        // a dragon pung or kong
bool FengGangOrFendKe(const Bucket& bucket);          // a wind pung or kong
bool IsJianKe(const Bucket& bucket);                  // a dragon pung (kind 0 or 4)
bool IsFengKeOrFengAnKe(const Bucket& bucket);        // a wind pung (kind 0 or 4)
bool IsFengJiang(const Bucket& bucket);               // a wind pair
bool IsJianJiang(const Bucket& bucket);               // a dragon pair
// Every meld's first tile has the suit of the first meld's first tile; false with no meld.
bool IsTongHua(const Buckets& buckets);
// One suit, WAN, and the faces of all tiles add up to more than 100.
bool IsBaiWanDan(const Buckets& buckets);

// The length of the longest chain of faces rising by exactly `target_step` (equal faces are
// skipped, a larger step starts a new chain, a smaller one is passed over).
int HasShunZi(const Cards_type& card, int target_step);
// The chain of consecutive faces from the start of a sorted list (equal faces skipped, stopping
// at the first other step); empty for fewer than two tiles.
void ParserShunZiEx(const Cards_type& cards, Cards_type& shunzi);
