#pragma once
// The mahjong hand parser: backtracking splits of a concealed hand into melds, and the
// questions built on them (does the hand win, which tiles complete it, which discards leave
// it waiting, is a claim legal, which tile is least worth keeping). Stateless.

#include <boost/function.hpp>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <set>
#include <vector>

#include "poker/MaJiangBucket.h"
#include "poker/MaJiangCard.h"

namespace majiang {
namespace action {
// The move codes, numbered as the client protocol's tile-game actions.
enum emAction {
  kAnGang = 3,    // concealed kong
  kMingGang = 4,  // exposed kong of a claimed tile
  kPeng = 5,      // pung
  kChi = 6,       // chow
  kMingBu = 12,   // added kong: a fourth tile added to an exposed pung
  kNone = 255,
};
}  // namespace action
}  // namespace majiang

// Called with the melds found so far and the tiles left; 0 stops the search with success,
// anything else lets it go on.
typedef boost::function<int(const Buckets&, Cards_type&)> ParserResultHandler;

// A tile and its liveness score, ordered by score.
struct CardLive {
  bool operator<(const CardLive& right) const { return live_ < right.live_; }

  Card card_;
  int32_t live_ = 0;
};

class MaJiangAlgorithm {
 public:
  // One split of a hand: the melds found and the tiles left over.
  struct PaserItem {
    PaserItem(const Buckets& buckets, const Cards_type& cards) : buckets_(buckets), cards_(cards) {}
    // Same leftover tiles and same melds (kind and first tile), in any order.
    bool operator==(const PaserItem& item) const;

    Buckets buckets_;
    Cards_type cards_;
  };
  typedef std::vector<PaserItem> PaserItems;

  // One way to become ready: discard `push_card_`, then win on any tile of `hu_pai_`.
  struct HuPaiTracer {
    HuPaiTracer(const Card& push_card, const std::set<Card>& hu_pai, size_t count)
        : push_card_(push_card), hu_pai_(hu_pai), count_(count) {}
    // Sorting puts the largest weight first.
    bool operator<(const HuPaiTracer& other) const { return count_ > other.count_; }

    Card push_card_;
    std::set<Card> hu_pai_;
    size_t count_;
  };

  // The circumstances of a win, for the fan count.
  struct JiFanParameter {
    int32_t self_seat_no_ = 0;
    bool ting_pai_ = false;
    int32_t last_op_ = 0;
    int32_t drop_cards_ = 0;
    size_t ting_drop_cards_ = 0;
    Buckets outside_buckets_;  // melds laid down, concealed kongs as kind 5
    Buckets inside_buckets_;   // melds of the concealed hand, the winning tile included
    Card hu_pai_;
    size_t show_count_ = 0;
    int32_t who_drop_ = 0;  // the winner's own seat when self-drawn
    bool is_last_card_ = false;
    int32_t dealer_ = 0;
    int32_t dealer_drop_cards_ = 0;
    int32_t last_player_ = 0;
    int32_t last_player_last_op_ = 0;
    int32_t last_player_drop_cards_ = 0;
    int haidi_taker_ = 0;
    bool anybody_gang_ = false;
  };

  // 0 with the melds appended to `buckets` when `cards` split completely (four sets and a pair,
  // or seven pairs, counting `jiang_count` pairs the caller holds elsewhere); -1 with `buckets`
  // unchanged otherwise.
  static int32_t Parser(const Cards_type& cards, Buckets& buckets, size_t jiang_count);
  // The search behind Parser from step `top_card_type` (2 pair, 0 pung, 3 run); sorts and
  // consumes `cards` in place.
  static int32_t Parser_(Cards_type& cards, Buckets& buckets, int32_t top_card_type,
                         size_t jiang_count);
  // The hand plus `table_last_card` (unless empty) parsed; the winning melds are appended.
  static int32_t CanHu(const Cards_type& inside_cards, const Card& table_last_card,
                       Buckets& inside_buckets);
  // 0 when some tile completes the hand; every completing tile is added to `hu_pai` if given.
  // A tile the hand already holds four of is never a completing tile.
  static int32_t CanTing(const Cards_type& cards, std::set<Card>* hu_pai);
  // 0 when some discard among the split's leftover tiles (or the whole hand when none are left)
  // leaves the hand waiting, one HuPaiTracer per such discard appended; -1 otherwise, at once
  // when the split leaves four or more tiles.
  static int32_t CanTing_(const Cards_type& cards, const PaserItem& item,
                          std::vector<HuPaiTracer>& hupai_list);
  // Records partial splits in `items` (steps 3 run, 4 pung, 2 pair; `ignore` 3 skips runs);
  // 0 when the hand splits completely.
  static int32_t MaxParser(Cards_type& cards, Buckets& buckets, int32_t top_card_type,
                           int32_t ignore, PaserItems& items);
  static int32_t MaxParserEx(Cards_type& cards, Buckets& buckets, PaserItems& items);
  // Offers the hand's splits into runs, concealed pungs and pairs to `handler`; 0 as soon as
  // the handler accepts one. Every hand gets at least one handler call.
  static int32_t ParserEx(Cards_type cards, ParserResultHandler& handler);
  // Accepts the splits that use every tile and hold one pair or seven pairs (0); -2 when no
  // tile is left but the pairs do not fit; -1 while tiles are left.
  static int HuPaiHandler(const Buckets& inside_buckets, Cards_type& cards);
  // True when `left` is the better split: more melds, then fewer leftover tiles.
  static bool Compare(const PaserItem& left, const PaserItem& right);
  // The liveness score of `card`: how well it connects to the hand and what the table shows.
  static int32_t FindWorst(const Cards_type& table_cards, const Cards_type& inside_cards,
                           const Cards_type& bad_cards, const Card& card);
  // The tile of `cards` (not empty) with the lowest liveness; the earliest among equals.
  static Card FindWorst(const Cards_type& table_cards, const Cards_type& inside_cards,
                        const Cards_type& cards);
  // Whether `cards` (with `target_card` for claims) allow the move `action`.
  static bool CheckAction(int32_t action, const Buckets& outside_buckets, const Cards_type& cards,
                          const Card& target_card);

  // Inserts the fan pattern constants the win scores into `fan` (not cleared first).
  static void JiFan(const JiFanParameter& all_info, std::set<int>& fan);
};

// The first run of three consecutive tiles of one suit in `cards`, walked in the given order
// (equal tiles skipped): 0 with the run in `shunzi` and the index of its first tile in
// `offset`, -1 when there is none. Honours never form runs.
int ParserShunZi(const Cards_type& cards, Cards_type& shunzi, size_t& offset);
// The enumeration behind MaJiangAlgorithm::ParserEx from step `top_card_type`.
int32_t ParserEx(Cards_type cards, Buckets& buckets, int32_t top_card_type,
                 const ParserResultHandler& handler);
// For every distinct tile of `cards` (each in `holdcards`), the completing tiles left after
// discarding it; 0 when `hupai_list` is not empty afterwards.
int32_t ParserHuPai(const Cards_type& holdcards, const Cards_type& cards,
                    std::vector<MaJiangAlgorithm::HuPaiTracer>& hupai_list);

// "buckets_:= [ ... ], cards_:= [ ... ]"
std::ostream& operator<<(std::ostream& os, const MaJiangAlgorithm::PaserItem& item);
