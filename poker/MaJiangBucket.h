#pragma once
// One meld of a mahjong hand (pung, kong, pair, run) and the meld lists built from them.

#include <cstdint>
#include <ostream>
#include <vector>

#include "poker/MaJiangCard.h"

namespace majiang {

enum GangType {
  GangType_Unknown = 0,
  GangType_One = 1,
  GangType_Two = 2,
  GangType_Three = 3,
  GangType_Four = 4,
};

// Meld kinds, shared by every user of the tile library.
enum BucketKind : int32_t {
  kBucketKe = 0,      // pung: three equal tiles
  kBucketGang = 1,    // kong: four equal tiles
  kBucketDuiZi = 2,   // the pair
  kBucketShunZi = 3,  // run: three consecutive tiles of one suit
  kBucketAnKe = 4,    // concealed pung
  kBucketAnGang = 5,  // concealed kong
};

}  // namespace majiang

class Bucket {
 public:
  Bucket() = default;
  // Copies `cards` and sorts them ascending.
  Bucket(int32_t card_type, const Cards_type& cards);

  int32_t GetCardType() const { return card_type_; }
  const Cards_type& GetCards() const { return cards_; }

  // Same kind and same first tile; both melds must hold a tile.
  bool operator==(const Bucket& other) const {
    return card_type_ == other.card_type_ && cards_.front() == other.cards_.front();
  }

  int32_t card_type_ = -1;
  Cards_type cards_;
  int from_who_ = 0;  // the seat the claimed tile came from; carried, never read here
  int gang_type = majiang::GangType_Unknown;  // carried, never read here
};

typedef std::vector<Bucket> Buckets;

bool CompareCardType(const Bucket& bucket, int32_t card_type);
// The suit of the meld's first tile equals `suit`; the meld must hold a tile.
bool CompareSuit(const Bucket& bucket, Card::Suit suit);

// Sorts melds by kind: runs (3), pungs (0, 4), kongs (1, 5), pairs (2); other kinds are ignored.
struct CardTypeCounter {
  void operator()(const Bucket& bucket);

  Buckets shun_zi_;
  Buckets ke_;
  Buckets gang_;
  Buckets dui_zi_;
};

// "[ [ 11, 12, 13 ], 3]"
std::ostream& operator<<(std::ostream& os, const Bucket& bucket);
// " [ meld, meld ]"
std::ostream& operator<<(std::ostream& os, const Buckets& buckets);

// Appends, for each meld, a nested array of its tile values to `array`; returns `array`.
Json::Value& ToJson(const Buckets& buckets, Json::Value& array);
