/*
 * Builds melds with their tiles in ascending order, so that the first tile can stand for the meld
 * in comparisons, and groups, prints and serialises them.
 */
#include "poker/MaJiangBucket.h"

#include <algorithm>

Bucket::Bucket(int32_t card_type, const Cards_type& cards) : card_type_(card_type), cards_(cards) {
  std::sort(cards_.begin(), cards_.end());
}

bool CompareCardType(const Bucket& bucket, int32_t card_type) {
  return bucket.GetCardType() == card_type;
}

bool CompareSuit(const Bucket& bucket, Card::Suit suit) {
  return bucket.GetCards().front().getSuit() == suit;
}

// Adds to the lists and never clears them, so one counter can gather melds from several lists.
void CardTypeCounter::operator()(const Bucket& bucket) {
  switch (bucket.GetCardType()) {
    case majiang::kBucketShunZi:
      shun_zi_.push_back(bucket);
      break;
    case majiang::kBucketKe:
    case majiang::kBucketAnKe:
      ke_.push_back(bucket);
      break;
    case majiang::kBucketGang:
    case majiang::kBucketAnGang:
      gang_.push_back(bucket);
      break;
    case majiang::kBucketDuiZi:
      dui_zi_.push_back(bucket);
      break;
    default:
      break;
  }
}

std::ostream& operator<<(std::ostream& os, const Bucket& bucket) {
  return os << "[" << bucket.GetCards() << ", " << bucket.GetCardType() << "]";
}

std::ostream& operator<<(std::ostream& os, const Buckets& buckets) {
  os << " [ ";
  for (size_t i = 0; i < buckets.size(); ++i) {
    if (i > 0) os << ", ";
    os << buckets[i];
  }
  return os << " ]";
}

Json::Value& ToJson(const Buckets& buckets, Json::Value& array) {
  for (const Bucket& bucket : buckets) {
    // A new array for each meld is needed because ToJson appends, and the tiles of earlier melds
    // would otherwise be repeated.
    Json::Value tiles(Json::arrayValue);
    array.append(ToJson(bucket.GetCards(), tiles));
  }
  return array;
}
