#include "poker/HandKey.h"

#include <array>

// Key layout: ranking << 20 | tie-break. The tie-break encodes the faces that decide a
// tie: single ranks as 4-bit numbers (Two 0 ... Ace 12) and sets of kickers as 13-bit
// masks, since two sets of equal size order as masks exactly as their sorted faces do.

namespace {

enum : uint32_t {
  kHighCard = 11u << 20,
  kOnePair = 12u << 20,
  kTwoPair = 13u << 20,
  kThreeOfAKind = 14u << 20,
  kStraight = 15u << 20,
  kFlush = 16u << 20,
  kFullHouse = 17u << 20,
  kFourOfAKind = 18u << 20,
  kStraightFlush = 19u << 20,
  kRoyalFlush = 20u << 20,
};

constexpr int kMasks = 1 << 13;

inline uint32_t HighBit(uint32_t mask) { return 31 - __builtin_clz(mask); }

uint32_t KeepHighest(uint32_t mask, int n) {
  while (__builtin_popcount(mask) > n) mask &= mask - 1;
  return mask;
}

// Drops the `n` lowest ranks of `mask`.
inline uint32_t DropLowest(uint32_t mask, int n) {
  for (int i = 0; i < n; ++i) mask &= mask - 1;
  return mask;
}

// The rank of the top card of the highest straight in `ranks` plus one, 0 for none.
inline uint32_t StraightTopOf(uint32_t ranks) {
  const uint32_t tops = ranks & (ranks << 1) & (ranks << 2) & (ranks << 3) & (ranks << 4);
  if (tops) return HighBit(tops) + 1;
  return (ranks & 0x100F) == 0x100F ? 3 + 1 : 0;
}

struct Tables {
  std::array<uint32_t, kMasks> flush;  // key of one suit's mask of five ranks or more
  // Omaha without a flush: the five-card key of a hole rank pair and a board rank triple.
  std::array<uint8_t, 13 * 13> pair_index;
  std::array<uint16_t, 13 * 13 * 13> triple_index;
  std::array<uint32_t, 91 * 455> omaha;

  Tables() {
    for (uint32_t mask = 0; mask < kMasks; ++mask) {
      flush[mask] = 0;
      if (__builtin_popcount(mask) >= 5) {
        const uint32_t top = StraightTopOf(mask);
        flush[mask] = top == 0    ? kFlush | KeepHighest(mask, 5)
                      : top == 13 ? kRoyalFlush | (top - 1)
                                  : kStraightFlush | (top - 1);
      }
    }
    BuildOmaha();
  }

  void BuildOmaha();
};

const Tables& T() {
  static const Tables tables;
  return tables;
}

// The key of `count` (5 to 7) distinct cards given as four 16-bit suit lanes of rank bits.
uint32_t KeyFromSuitMasks(const Tables& t, uint64_t masks, int count) {
  const uint32_t s0 = masks & 0x1FFF, s1 = (masks >> 16) & 0x1FFF, s2 = (masks >> 32) & 0x1FFF,
                 s3 = masks >> 48;
  // Count the cards of every suit in its own 16-bit lane; a lane of five or more is a flush.
  uint64_t n = masks - ((masks >> 1) & 0x5555555555555555ull);
  n = (n & 0x3333333333333333ull) + ((n >> 2) & 0x3333333333333333ull);
  n = (n + (n >> 4)) & 0x0F0F0F0F0F0F0F0Full;
  n = (n + (n >> 8)) & 0x001F001F001F001Full;
  if ((n + 0x0003000300030003ull) & 0x0008000800080008ull) {
    // Seven cards hold no four of a kind or full house beside a flush.
    uint32_t best = t.flush[s0];
    if (t.flush[s1] > best) best = t.flush[s1];
    if (t.flush[s2] > best) best = t.flush[s2];
    if (t.flush[s3] > best) best = t.flush[s3];
    return best;
  }
  const uint32_t ranks = s0 | s1 | s2 | s3;
  const uint32_t two_or_more = (s0 & s1) | (s2 & s3) | ((s0 | s1) & (s2 | s3));
  const uint32_t three_or_more = (s0 & s1 & (s2 | s3)) | (s2 & s3 & (s0 | s1));
  const uint32_t straight_tops = ranks & (ranks << 1) & (ranks << 2) & (ranks << 3) & (ranks << 4);
  const bool wheel = (ranks & 0x100F) == 0x100F;
  // Every category from three of a kind down keeps five cards: `count - 5` of the lowest
  // odd cards go.
  const int surplus = count - 5;
  if (three_or_more | straight_tops | wheel) {
    if (const uint32_t four = s0 & s1 & s2 & s3) {
      const uint32_t quad = HighBit(four);
      return kFourOfAKind | quad << 4 | HighBit(ranks & ~(1u << quad));
    }
    const uint32_t trips = HighBit(three_or_more | 1);
    if (const uint32_t pairs = two_or_more & ~(1u << trips) & -(three_or_more != 0)) {
      return kFullHouse | trips << 4 | HighBit(pairs);
    }
    if (straight_tops) return kStraight | HighBit(straight_tops);
    if (wheel) return kStraight | 3;
    return kThreeOfAKind | trips << 13 | DropLowest(ranks & ~(1u << trips), surplus);
  }
  // The bulk of all hands: no pair, one pair or two pairs. Computing all three and
  // choosing without branches avoids mispredicting which one a random hand is.
  const uint32_t high = HighBit(two_or_more | 1);
  const uint32_t others = two_or_more & ~(1u << high);
  const uint32_t low = HighBit(others | 1);
  const uint32_t two_pair =
      kTwoPair | high << 8 | low << 4 | HighBit(ranks & ~(1u << high) & ~(1u << low));
  const uint32_t one_pair = kOnePair | high << 13 | DropLowest(ranks & ~(1u << high), surplus);
  const uint32_t high_card = kHighCard | DropLowest(ranks, surplus);
  const uint32_t pairs_key = others ? two_pair : one_pair;
  return two_or_more ? pairs_key : high_card;
}

inline uint64_t SuitBit(uint8_t card) { return uint64_t{1} << ((card & 3) * 16 + (card >> 2)); }

void Tables::BuildOmaha() {
  int pairs = 0;
  for (int a = 0; a < 13; ++a) {
    for (int b = a; b < 13; ++b) pair_index[a * 13 + b] = pair_index[b * 13 + a] = pairs++;
  }
  int triples = 0;
  for (int a = 0; a < 13; ++a) {
    for (int b = a; b < 13; ++b) {
      for (int c = b; c < 13; ++c) {
        const int index = triples++;
        for (int p : {a * 169 + b * 13 + c, a * 169 + c * 13 + b, b * 169 + a * 13 + c,
                      b * 169 + c * 13 + a, c * 169 + a * 13 + b, c * 169 + b * 13 + a}) {
          triple_index[p] = static_cast<uint16_t>(index);
        }
      }
    }
  }
  // Every pair with every triple: give repeated ranks distinct suits, and break a
  // five-suited hand so the table holds the hand without a flush.
  for (int a = 0; a < 13; ++a) {
    for (int b = a; b < 13; ++b) {
      for (int c = 0; c < 13; ++c) {
        for (int d = c; d < 13; ++d) {
          for (int e = d; e < 13; ++e) {
            const int ranks[5] = {a, b, c, d, e};
            int seen[13] = {0};
            uint64_t masks = 0;
            bool possible = true;
            for (int r : ranks) {
              const int suit = seen[r]++;
              if (suit > 3) possible = false;
              masks |= uint64_t{1} << ((suit & 3) * 16 + r);
            }
            if (possible && (masks & 0x1FFF) == masks)
              masks = (masks & ~(1ull << a)) | (1ull << (16 + a));
            omaha[pair_index[a * 13 + b] * 455 + triple_index[c * 169 + d * 13 + e]] =
                possible ? KeyFromSuitMasks(*this, masks, 5) : 0;
          }
        }
      }
    }
  }
}

}  // namespace

uint32_t HoldemKey(const uint8_t* cards, int count) {
  uint64_t masks = 0;
  for (int i = 0; i < count; ++i) masks |= SuitBit(cards[i]);
  return KeyFromSuitMasks(T(), masks, count);
}

uint32_t OmahaKey(const uint8_t* hole, int hole_count, const uint8_t* board, int board_count) {
  const Tables& t = T();
  uint16_t triples[10];
  uint32_t suited_board[10];  // suit << 16 | rank mask of a one-suit triple, else 0
  int triple_count = 0;
  for (int i = 0; i < board_count; ++i) {
    for (int j = i + 1; j < board_count; ++j) {
      for (int k = j + 1; k < board_count; ++k) {
        const uint8_t x = board[i], y = board[j], z = board[k];
        triples[triple_count] = t.triple_index[(x >> 2) * 169 + (y >> 2) * 13 + (z >> 2)];
        const bool suited = ((x ^ y) & 3) == 0 && ((x ^ z) & 3) == 0;
        suited_board[triple_count++] =
            suited ? (x & 3u) << 16 | 1u << (x >> 2) | 1u << (y >> 2) | 1u << (z >> 2) : 0;
      }
    }
  }
  uint32_t best = 0;
  for (int i = 0; i < hole_count; ++i) {
    for (int j = i + 1; j < hole_count; ++j) {
      const uint32_t* row = &t.omaha[t.pair_index[(hole[i] >> 2) * 13 + (hole[j] >> 2)] * 455];
      for (int k = 0; k < triple_count; ++k) {
        if (row[triples[k]] > best) best = row[triples[k]];
      }
      if (((hole[i] ^ hole[j]) & 3) != 0) continue;
      const uint32_t pair = (hole[i] & 3u) << 16 | 1u << (hole[i] >> 2) | 1u << (hole[j] >> 2);
      for (int k = 0; k < triple_count; ++k) {
        if (suited_board[k] >> 16 != pair >> 16 || suited_board[k] == 0) continue;
        const uint32_t key = t.flush[(suited_board[k] | pair) & 0x1FFF];
        if (key > best) best = key;
      }
    }
  }
  return best;
}
