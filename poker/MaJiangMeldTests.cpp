/*
 * Classifies tiles, single melds and whole meld lists for the fan patterns. Wind and dragon tests
 * combine a meld's kind with its first tile alone, which is enough because a pung, kong or pair
 * holds equal tiles. The two chain functions at the end work on plain tile lists and compare faces
 * without looking at suits.
 */
#include "poker/MaJiangMeldTests.h"

#include <algorithm>

namespace {

// The bucket must hold a tile, since front() of an empty list is undefined. The wind and dragon
// meld tests check the kind first and read the tile only when it fits.
const Card& First(const Bucket& bucket) { return bucket.GetCards().front(); }

bool IsKeKind(const Bucket& bucket) {
  return bucket.GetCardType() == majiang::kBucketKe || bucket.GetCardType() == majiang::kBucketAnKe;
}

}  // namespace

bool IsWindCard(const Card& card) {
  return card.getValue() >= Card::FENG_DONG && card.getValue() <= Card::FENG_BEI;
}

bool IsDragonCard(const Card& card) {
  return (card.getValue() >= Card::FENG_ZHONG && card.getValue() <= Card::FENG_BAI) ||
         IsJianCard(card);
}

bool IsTerminalCard(const Card& card) {
  return IsCardValueValid(card.getValue()) &&
         (card.getFace() == Card::ONE || card.getFace() == Card::NINE);
}

bool IsGangORAnGang(const Bucket& bucket) {
  return bucket.GetCardType() == majiang::kBucketGang ||
         bucket.GetCardType() == majiang::kBucketAnGang;
}

bool IsKeOrAnKeOrGangOrAnGang(const Bucket& bucket) {
  return IsKeKind(bucket) || IsGangORAnGang(bucket);
}

bool IsJianKeOrJianGang(const Bucket& bucket) {
  return IsKeOrAnKeOrGangOrAnGang(bucket) && IsDragonCard(First(bucket));
}

bool FengGangOrFendKe(const Bucket& bucket) {
  return IsKeOrAnKeOrGangOrAnGang(bucket) && IsWindCard(First(bucket));
}

bool IsJianKe(const Bucket& bucket) { return IsKeKind(bucket) && IsDragonCard(First(bucket)); }

bool IsFengKeOrFengAnKe(const Bucket& bucket) {
  return IsKeKind(bucket) && IsWindCard(First(bucket));
}

bool IsFengJiang(const Bucket& bucket) {
  return bucket.GetCardType() == majiang::kBucketDuiZi && IsWindCard(First(bucket));
}

bool IsJianJiang(const Bucket& bucket) {
  return bucket.GetCardType() == majiang::kBucketDuiZi && IsDragonCard(First(bucket));
}

bool IsTongHua(const Buckets& buckets) {
  if (buckets.empty()) return false;
  const Card::Suit suit = First(buckets.front()).getSuit();
  for (const Bucket& bucket : buckets) {
    if (!CompareSuit(bucket, suit)) return false;
  }
  return true;
}

bool IsBaiWanDan(const Buckets& buckets) {
  // IsTongHua rejects an empty list, so front() is valid by the time it is called.
  if (!IsTongHua(buckets) || !CompareSuit(buckets.front(), Card::WAN)) return false;
  int faces = 0;
  for (const Bucket& bucket : buckets) {
    for (const Card& card : bucket.GetCards()) faces += card.getFace();
  }
  // Exactly 100 is not enough: pungs of 9, 8, 7 and 6 with a pair of 5s give 27 + 24 + 21 + 18 +
  // 10 = 100 and fail.
  return faces > 100;
}

int HasShunZi(const Cards_type& card, int target_step) {
  if (card.empty()) return 0;
  int longest = 0;
  int count = 1;
  int baseline = card.front().getFace();
  for (size_t i = 1; i < card.size(); ++i) {
    const int face = card[i].getFace();
    const int step = face - baseline;
    if (step == 0) continue;
    if (step > target_step) {
      longest = std::max(longest, count);
      baseline = face;
      count = 1;
    } else if (step == target_step) {
      baseline = face;
      ++count;
    }
  }
  // The last chain has no larger step after it to record it, so it is compared here. With a target
  // of 1, faces 1 2 2 3 5 6 form chains of 3 and 2 and give 3.
  return std::max(longest, count);
}

void ParserShunZiEx(const Cards_type& cards, Cards_type& shunzi) {
  if (cards.size() < 2) return;
  shunzi.push_back(cards.front());
  for (size_t i = 1; i < cards.size(); ++i) {
    const int step = cards[i].getFace() - shunzi.back().getFace();
    if (step == 0) continue;
    if (step != 1) break;
    shunzi.push_back(cards[i]);
  }
}
