/*
 * Scores a won hand by running one predicate per pattern over a shared, read-only FanContext and
 * then striking out the patterns that a higher one covers. JiFan builds the context once; its
 * constructor joins exposed and concealed melds and feeds each to the counter, so predicates read
 * ready-made lists of runs, pungs, kongs and pairs. Most shape tests reduce a meld to its first
 * tile, sort those tiles and compare neighbours. Two tables drive the work: one ties pattern codes
 * to predicates, the other lists exclusions and is applied top to bottom, so its row order affects
 * the result.
 */
#include "poker/MaJiangFan.h"

#include <algorithm>
#include <initializer_list>
#include <map>
#include <vector>

#include "poker/MaJiangMeldTests.h"

namespace {

// Reads front() without a check, so a meld must hold at least one tile before it reaches a
// predicate here.
const Card& First(const Bucket& bucket) { return bucket.GetCards().front(); }

template <typename Pred>
size_t CountIf(const Buckets& melds, Pred pred) {
  // count_if yields a signed difference; the cast lets callers compare the count with size()
  // results without mixing signs.
  return static_cast<size_t>(std::count_if(melds.begin(), melds.end(), pred));
}

size_t CountKind(const Buckets& melds, int32_t kind) {
  return CountIf(melds, [kind](const Bucket& b) { return b.GetCardType() == kind; });
}

// The first tile can speak for the whole meld as long as a meld is either equal tiles or a suited
// run.
bool StartsWithHonour(const Bucket& bucket) { return IsZiCard(First(bucket)); }

bool IsTerminalOrHonour(const Card& card) { return IsZiCard(card) || IsTerminalCard(card); }

// Duplicates stay in the list, so equal runs become neighbours: runs from 15, 12 and 12 give 12,
// 12, 15.
Cards_type SortedFirstTiles(const Buckets& melds) {
  Cards_type firsts;
  for (const Bucket& bucket : melds) firsts.push_back(First(bucket));
  std::sort(firsts.begin(), firsts.end());
  return firsts;
}

// The first tiles of the suited melds, by suit, each group sorted. Honours never take part in
// the patterns of shifted or chained sets.
std::map<Card::Suit, Cards_type> SuitedFirstTiles(const Buckets& melds) {
  // A suit gets an entry only when a meld of it turns up, so each list handed to the callers has
  // at least one tile.
  std::map<Card::Suit, Cards_type> groups;
  for (const Bucket& bucket : melds) {
    if (IsCardValueValid(First(bucket).getValue()))
      groups[First(bucket).getSuit()].push_back(First(bucket));
  }
  for (auto& group : groups) std::sort(group.second.begin(), group.second.end());
  return groups;
}

// `length` suited tiles of one suit with consecutive values, in a sorted list.
bool IsSuitedChain(const Cards_type& sorted, size_t length) {
  // The length must match exactly; a longer list that merely contains such a chain fails.
  if (sorted.size() != length) return false;
  for (size_t i = 0; i < sorted.size(); ++i) {
    // Needed because honours are numbered consecutively too: 41, 42, 43, 44 would otherwise pass
    // as a chain of four.
    if (!IsCardValueValid(sorted[i].getValue())) return false;
    if (i > 0 && sorted[i].getValue() != sorted[i - 1].getValue() + 1) return false;
  }
  return true;
}

// Compares faces and ignores suits, so the caller must pass tiles of a single suit, as the groups
// from SuitedFirstTiles are.
bool HoldsFace(const Cards_type& tiles, int face) {
  return std::any_of(tiles.begin(), tiles.end(),
                     [face](const Card& card) { return card.getFace() == face; });
}

bool IsSelfDrawn(const FanContext& c) { return c.info.who_drop_ == c.info.self_seat_no_; }

// No meld laid down apart from concealed kongs.
bool IsConcealed(const FanContext& c) {
  // With nothing laid down both sides are 0 and the hand counts as concealed; one exposed pung
  // beside a concealed kong gives 1 against 2 and fails.
  const Buckets& out = c.info.outside_buckets_;
  return CountKind(out, majiang::kBucketAnGang) == out.size();
}

// The first tile of the first pair, or the empty tile when the hand has no pair.
Card FirstPairTile(const FanContext& c) {
  // The empty tile has value -1 and so face -1, which lets a caller test the face without asking
  // first whether a pair exists.
  return c.counter.dui_zi_.empty() ? Card() : First(c.counter.dui_zi_.front());
}

}  // namespace

// The parameter is kept by reference, while the melds are copied into `all`. The counter sees each
// meld exactly once, after the joining, so its lists keep the exposed-first order of the input.
FanContext::FanContext(const MaJiangAlgorithm::JiFanParameter& all_info) : info(all_info) {
  all = info.outside_buckets_;
  all.insert(all.end(), info.inside_buckets_.begin(), info.inside_buckets_.end());
  for (const Bucket& bucket : all) counter(bucket);
}

// Kongs and pungs of winds count alike. The test is for exactly four, and IsXiaoSiXi asks for
// exactly three, so one hand cannot satisfy both.
bool IsDaSiXi(const FanContext& c) { return CountIf(c.all, FengGangOrFendKe) == 4; }

bool IsDaSanYuan(const FanContext& c) { return CountIf(c.all, IsJianKeOrJianGang) == 3; }

// Pours the concealed melds back into one sorted tile list, since the pattern depends on the tiles
// and not on how they were split. A matching hand is 11 11 11 12 13 14 15 16 17 18 19 19 19 plus
// one more tile of that suit.
bool IsJiuLianBaoDeng(const FanContext& c) {
  const Buckets& inside = c.info.inside_buckets_;
  // One meld laid down, even a concealed kong, ends the test here.
  if (!c.info.outside_buckets_.empty() || !IsTongHua(inside)) return false;
  if (std::any_of(inside.begin(), inside.end(), StartsWithHonour)) return false;
  Cards_type tiles;
  for (const Bucket& bucket : inside) {
    tiles.insert(tiles.end(), bucket.GetCards().begin(), bucket.GetCards().end());
  }
  std::sort(tiles.begin(), tiles.end());
  Cards_type chain;
  ParserShunZiEx(tiles, chain);
  const size_t n = tiles.size();
  // In a sorted list of one suit, equal faces at positions 0 and 2 mean the three lowest tiles are
  // the same, and likewise for the last three. With 15 as the extra tile n is 14, so positions 11
  // and 13 are compared, both 19.
  return chain.size() == 9 && tiles[0].getFace() == tiles[2].getFace() &&
         tiles[n - 3].getFace() == tiles[n - 1].getFace();
}

// Counts kongs of both kinds; IsShuangAnGang and IsShuangGang filter the same list by kind.
bool IsSiGang(const FanContext& c) { return c.counter.gang_.size() == 4; }

// Seven pairs on consecutive values, such as 12 to 18. Because all melds go into the chain of
// exactly seven, no other meld can be present, and holding the same pair twice breaks the chain.
bool IsLianQiDui(const FanContext& c) {
  if (c.counter.dui_zi_.size() != 7) return false;
  return IsSuitedChain(SortedFirstTiles(c.all), 7);
}

// A win as dealer before any own discard. Stricter than IsConcealed: a concealed kong already laid
// down rules it out.
bool IsTianHu(const FanContext& c) {
  return c.info.self_seat_no_ == c.info.dealer_ && c.info.drop_cards_ == 0 &&
         c.info.outside_buckets_.empty();
}

// Mirrors IsTianHu for the other seats, with the added demand that the tile is self-drawn.
bool IsDiHu(const FanContext& c) {
  return c.info.self_seat_no_ != c.info.dealer_ && c.info.drop_cards_ == 0 &&
         c.info.outside_buckets_.empty() && IsSelfDrawn(c);
}

// The winning tile comes from the dealer, whose discard count of 1 makes it the dealer's first,
// and the winner has not discarded yet.
bool IsRenHu(const FanContext& c) {
  return c.info.who_drop_ == c.info.dealer_ && c.info.self_seat_no_ != c.info.dealer_ &&
         c.info.drop_cards_ == 0 && c.info.dealer_drop_cards_ == 1;
}

// Three wind sets and a wind pair; the fourth set may be anything.
bool IsXiaoSiXi(const FanContext& c) {
  return CountIf(c.all, FengGangOrFendKe) == 3 && CountIf(c.all, IsFengJiang) == 1;
}

bool IsXiaoSanYuan(const FanContext& c) {
  return CountIf(c.all, IsJianKeOrJianGang) == 2 && CountIf(c.all, IsJianJiang) == 1;
}

bool IsZiYiSe(const FanContext& c) {
  return std::all_of(c.all.begin(), c.all.end(), StartsWithHonour);
}

// Counts pungs of the concealed kind only, so a concealed kong does not contribute. IsSanAnKe and
// IsShuangAnKe test the same kind for exactly 3 and 2, which makes the three exclusive.
bool IsSiAnKe(const FanContext& c) { return CountKind(c.counter.ke_, majiang::kBucketAnKe) == 4; }

// The only shape accepted is 123 123 55 789 789 in one suit. A hand without a pair fails on the
// face of the empty tile.
bool IsYiSeShuangLongHui(const FanContext& c) {
  const Buckets& runs = c.counter.shun_zi_;
  if (runs.size() != 4 || !IsTongHua(c.all) || FirstPairTile(c).getFace() != Card::FIVE) {
    return false;
  }
  // Builds a predicate for a given starting face, so the same test serves runs from 1 and runs
  // from 7.
  auto starts_with = [](int face) {
    return [face](const Bucket& b) { return First(b).getFace() == face; };
  };
  return CountIf(runs, starts_with(Card::ONE)) == 2 && CountIf(runs, starts_with(Card::SEVEN)) == 2;
}

// After sorting, equal first and last tiles force the two between them to be equal as well. The
// size check also keeps front() and back() off an empty list.
bool IsYiSeSiTongShun(const FanContext& c) {
  if (c.counter.shun_zi_.size() != 4) return false;
  const Cards_type firsts = SortedFirstTiles(c.counter.shun_zi_);
  return firsts.front() == firsts.back();
}

// Pungs and kongs are pooled, so 222 333 4444 555 in one suit qualifies through the first tiles
// 12, 13, 14, 15.
bool IsYiSeSiJieGao(const FanContext& c) {
  Buckets sets = c.counter.ke_;
  sets.insert(sets.end(), c.counter.gang_.begin(), c.counter.gang_.end());
  return IsSuitedChain(SortedFirstTiles(sets), 4);
}

// Four runs of one suit, each shifted by the same one or two: starts 11, 12, 13, 14 or 11, 13, 15,
// 17. Comparing the suits of the two ends is enough because the list is sorted; a step of 0,
// meaning equal runs, is refused.
bool IsYiSeSiBuGao(const FanContext& c) {
  if (c.counter.shun_zi_.size() != 4) return false;
  const Cards_type f = SortedFirstTiles(c.counter.shun_zi_);
  if (f[0].getSuit() != f[3].getSuit()) return false;
  const int step = f[1].getValue() - f[0].getValue();
  return (step == 1 || step == 2) && f[2].getValue() - f[1].getValue() == step &&
         f[3].getValue() - f[2].getValue() == step;
}

bool IsSanGang(const FanContext& c) { return c.counter.gang_.size() == 3; }

// With runs excluded, each meld repeats one tile, so its first tile decides. The number of melds
// is not tested, so seven pairs of terminals and honours pass too.
bool IsHunYaoJiu(const FanContext& c) {
  return c.counter.shun_zi_.empty() && std::all_of(c.all.begin(), c.all.end(), [](const Bucket& b) {
           return IsTerminalOrHonour(First(b));
         });
}

bool IsQiDui(const FanContext& c) { return c.counter.dui_zi_.size() == 7; }

// One suit of numbered tiles: a hand of honours alone is no flush.
bool IsQingYiSe(const FanContext& c) {
  // All melds share a suit once IsTongHua holds, so looking at the first is enough; front() needs
  // a hand with at least one meld.
  return IsTongHua(c.all) && !StartsWithHonour(c.all.front());
}

// Sorting puts equal runs side by side, so with four runs the odd one is either last (11, 11, 11,
// 14) or first (11, 14, 14, 14). Four equal runs pass as well; the exclusion table then removes
// this pattern in favour of kYiSeSiTongShun.
bool IsYiSeSanTongShun(const FanContext& c) {
  const Cards_type f = SortedFirstTiles(c.counter.shun_zi_);
  if (f.size() == 3) return f[0] == f[2];
  if (f.size() == 4) return f[0] == f[2] || f[1] == f[3];
  return false;
}

// Grouping by suit keeps honours away from HasShunZi, where wind pungs 41, 42, 43 would look like
// neighbouring values.
bool IsYiSeSanJiaGao(const FanContext& c) {
  if (c.counter.ke_.size() < 3) return false;
  for (const auto& group : SuitedFirstTiles(c.counter.ke_)) {
    if (HasShunZi(group.second, 1) > 2) return true;
  }
  return false;
}

// Needs 123, 456 and 789 in the same suit; a fourth run may be anything.
bool IsQingLong(const FanContext& c) {
  for (const auto& group : SuitedFirstTiles(c.counter.shun_zi_)) {
    const Cards_type& f = group.second;
    if (f.size() >= 3 && HoldsFace(f, 1) && HoldsFace(f, 4) && HoldsFace(f, 7)) return true;
  }
  return false;
}

// The grouping confines each comparison to one suit, and the two calls try the steps 1 and 2
// separately, so the steps cannot be mixed within one chain.
bool IsYiSeSanBuGao(const FanContext& c) {
  if (c.counter.shun_zi_.size() < 3) return false;
  for (const auto& group : SuitedFirstTiles(c.counter.shun_zi_)) {
    if (HasShunZi(group.second, 1) > 2 || HasShunZi(group.second, 2) > 2) return true;
  }
  return false;
}

bool IsSanAnKe(const FanContext& c) { return CountKind(c.counter.ke_, majiang::kBucketAnKe) == 3; }

bool IsTianTing(const FanContext& c) { return c.info.ting_pai_ && c.info.ting_drop_cards_ == 1; }

bool IsSanFengKe(const FanContext& c) { return CountIf(c.counter.ke_, IsFengKeOrFengAnKe) == 3; }

// Shares the last-card condition with IsHaiDiLaoYue; who supplied the tile decides between them,
// so on the last card exactly one of the two holds.
bool IsMiaoShouHuiChun(const FanContext& c) { return c.info.is_last_card_ && IsSelfDrawn(c); }

bool IsHaiDiLaoYue(const FanContext& c) { return c.info.is_last_card_ && !IsSelfDrawn(c); }

bool IsGangShangKaiHua(const FanContext& c) {
  return (c.info.last_op_ == majiang::action::kMingGang ||
          c.info.last_op_ == majiang::action::kAnGang) &&
         IsSelfDrawn(c);
}

// Only a kong made by adding to an exposed pung can be robbed, and only by another seat.
bool IsQiangGangHu(const FanContext& c) {
  // The winning tile must come from the seat that acted last, and that act must be the added kong.
  return c.info.who_drop_ == c.info.last_player_ && !IsSelfDrawn(c) &&
         c.info.last_player_last_op_ == majiang::action::kMingBu;
}

bool IsShuangAnGang(const FanContext& c) {
  return CountKind(c.counter.gang_, majiang::kBucketAnGang) == 2;
}

// Four pungs or kongs in any mix, which leaves no room for a run.
bool IsPengPengHu(const FanContext& c) {
  return c.counter.ke_.size() + c.counter.gang_.size() == 4;
}

// Honours and one suit of numbered tiles, both present.
bool IsHunYiSe(const FanContext& c) {
  bool has_honour = false;
  std::vector<Card::Suit> suits;
  for (const Bucket& bucket : c.all) {
    if (StartsWithHonour(bucket)) {
      has_honour = true;
    } else {
      suits.push_back(First(bucket).getSuit());
    }
  }
  // all_of is true on an empty list, so the check for an empty `suits` is what keeps a hand of
  // honours alone from passing.
  return has_honour && !suits.empty() &&
         std::all_of(suits.begin(), suits.end(), [&](Card::Suit s) { return s == suits[0]; });
}

// A single concealed meld is left, so everything else was laid down, and the last tile came from
// another seat.
bool IsQuanQiuRen(const FanContext& c) {
  return CountKind(c.info.outside_buckets_, majiang::kBucketAnGang) == 0 &&
         c.info.inside_buckets_.size() == 1 && !IsSelfDrawn(c);
}

bool IsShuangJianKe(const FanContext& c) { return CountIf(c.counter.ke_, IsJianKe) == 2; }

// Every meld holds a terminal or an honour.
bool IsQuanDaiYao(const FanContext& c) {
  // Looks at every tile rather than the first, so 789 qualifies through its last tile and 123
  // through its first.
  return !c.all.empty() && std::all_of(c.all.begin(), c.all.end(), [](const Bucket& b) {
    return std::any_of(b.GetCards().begin(), b.GetCards().end(), IsTerminalOrHonour);
  });
}

bool IsBuQiuRen(const FanContext& c) { return IsConcealed(c) && IsSelfDrawn(c); }

bool IsShuangGang(const FanContext& c) {
  return CountKind(c.counter.gang_, majiang::kBucketGang) == 2;
}

bool IsHuJueZhang(const FanContext& c) { return c.info.show_count_ == 4; }

bool IsJianKeHu(const FanContext& c) { return CountIf(c.counter.ke_, IsJianKe) == 1; }

// A concealed hand won on another seat's discard (self-drawn, it is kBuQiuRen).
bool IsMenQianQing(const FanContext& c) { return IsConcealed(c) && !IsSelfDrawn(c); }

bool IsPingHu(const FanContext& c) {
  const Card pair = FirstPairTile(c);
  // The check for the empty tile is needed: value -1 is no honour, so a hand without a pair would
  // otherwise pass the last condition.
  return c.counter.shun_zi_.size() == 4 && !pair.IsEmpty() && !IsZiCard(pair);
}

// Looks for four equal tiles among the concealed melds, however they are split up, for example a
// pung of 15 plus a run 15, 16, 17.
bool IsSiGuiYi(const FanContext& c) {
  Cards_type tiles;
  for (const Bucket& bucket : c.info.inside_buckets_) {
    tiles.insert(tiles.end(), bucket.GetCards().begin(), bucket.GetCards().end());
  }
  // A tile won from another seat was never held, so one copy is taken out first; a fourth copy
  // gained that way does not count.
  if (!IsSelfDrawn(c)) RemoveAll(tiles, Cards_type{c.info.hu_pai_});
  std::sort(tiles.begin(), tiles.end());
  // In a sorted list, equality three places apart means four equal tiles. Writing i + 3 < size
  // avoids the unsigned wrap that size - 3 would give on a short list.
  for (size_t i = 0; i + 3 < tiles.size(); ++i) {
    if (tiles[i] == tiles[i + 3]) return true;
  }
  return false;
}

bool IsShuangAnKe(const FanContext& c) { return CountKind(c.all, majiang::kBucketAnKe) == 2; }

bool IsAnGangHu(const FanContext& c) {
  return CountKind(c.counter.gang_, majiang::kBucketAnGang) == 1;
}

// Each tile is checked, so 11 12 13 fails because of its 11 even though 12 and 13 would pass.
bool IsDuanYao(const FanContext& c) {
  return std::none_of(c.all.begin(), c.all.end(), [](const Bucket& b) {
    return std::any_of(b.GetCards().begin(), b.GetCards().end(), IsTerminalOrHonour);
  });
}

bool IsYiPanGao(const FanContext& c) {
  const Cards_type f = SortedFirstTiles(c.counter.shun_zi_);
  return std::adjacent_find(f.begin(), f.end()) != f.end();
}

// Compares each pair of runs and not only neighbours: with starts 11, 12, 14 the match is 14 - 11,
// with 12 standing between them.
bool IsLianLiu(const FanContext& c) {
  for (const auto& group : SuitedFirstTiles(c.counter.shun_zi_)) {
    const Cards_type& f = group.second;
    for (size_t i = 0; i < f.size(); ++i) {
      for (size_t j = i + 1; j < f.size(); ++j) {
        if (f[j].getValue() - f[i].getValue() == 3) return true;
      }
    }
  }
  return false;
}

bool IsLaoShaoFu(const FanContext& c) {
  for (const auto& group : SuitedFirstTiles(c.counter.shun_zi_)) {
    const Cards_type& f = group.second;
    if (f.size() >= 2 && HoldsFace(f, 1) && HoldsFace(f, 7)) return true;
  }
  return false;
}

bool IsYaoJiuKe(const FanContext& c) {
  auto terminal_set = [](const Bucket& b) { return IsTerminalOrHonour(First(b)); };
  return CountIf(c.counter.ke_, terminal_set) + CountIf(c.counter.gang_, terminal_set) > 0;
}

bool IsGangHu(const FanContext& c) { return CountKind(c.counter.gang_, majiang::kBucketGang) == 1; }

namespace {

// Only concealed runs matter to the wait tests, because a run laid down earlier cannot contain the
// winning tile as its last missing piece.
Buckets ConcealedRuns(const FanContext& c) {
  Buckets runs;
  for (const Bucket& bucket : c.info.inside_buckets_) {
    if (bucket.GetCardType() == majiang::kBucketShunZi) runs.push_back(bucket);
  }
  return runs;
}

}  // namespace

// An edge wait is 12 completed by 3, or 89 completed by 7. A run where the same tile sits at the
// open side, 345 for a 3 or 567 for a 7, cancels it at once, whatever the order of the runs. Front
// and back serve as low and high, so runs must be stored ascending.
bool IsBianZhang(const FanContext& c) {
  const Card& w = c.info.hu_pai_;
  bool edge = false;
  for (const Bucket& run : ConcealedRuns(c)) {
    const Card& low = run.GetCards().front();
    const Card& high = run.GetCards().back();
    if ((w.getFace() == Card::THREE && w == high) || (w.getFace() == Card::SEVEN && w == low)) {
      edge = true;
    } else if ((w.getFace() == Card::THREE && w == low) ||
               (w.getFace() == Card::SEVEN && w == high)) {
      return false;
    }
  }
  return edge;
}

// The winning tile must be the middle of exactly one concealed run and the end of none. Winning on
// 15 with 14 15 16 passes; a further run 15 16 17 makes it fail, and so does a second 14 15 16.
bool IsKanZhang(const FanContext& c) {
  const Card& w = c.info.hu_pai_;
  size_t middles = 0;
  for (const Bucket& run : ConcealedRuns(c)) {
    if (run.GetCards().front() == w || run.GetCards().back() == w) return false;
    if (run.GetCards()[1] == w) ++middles;
  }
  return middles == 1;
}

// True when the winning tile equals the tile of a concealed pair; how else that tile could fit the
// hand is not considered.
bool IsDanDaoJiang(const FanContext& c) {
  const Buckets& inside = c.info.inside_buckets_;
  return std::any_of(inside.begin(), inside.end(), [&c](const Bucket& b) {
    return b.GetCardType() == majiang::kBucketDuiZi && First(b) == c.info.hu_pai_;
  });
}

bool IsZiMo(const FanContext& c) { return IsSelfDrawn(c); }

bool IsTingPai(const FanContext& c) { return c.info.ting_pai_; }

namespace {

// Ties a pattern code to its predicate through a plain function pointer, so the predicates must
// keep this exact signature.
struct PatternTest {
  int pattern;
  bool (*holds)(const FanContext&);
};

using namespace majiang::Fan;

// Row order does not affect the result, because each test runs and only inserts into a set. A
// predicate scores only if it has a row here, and some names differ from their constant:
// IsShuangGang reports kShuangMingGang and IsGangHu reports kMingGang.
const PatternTest kPatternTests[] = {
    {kDaSiXi, IsDaSiXi},
    {kDaSanYuan, IsDaSanYuan},
    {kJiuLianBaoDeng, IsJiuLianBaoDeng},
    {kSiGang, IsSiGang},
    {kLianQiDui, IsLianQiDui},
    {kTianHu, IsTianHu},
    {kDiHu, IsDiHu},
    {kRenHu, IsRenHu},
    {kXiaoSiXi, IsXiaoSiXi},
    {kXiaoSanYuan, IsXiaoSanYuan},
    {kZiYiSe, IsZiYiSe},
    {kSiAnKe, IsSiAnKe},
    {kYiSeShuangLongHui, IsYiSeShuangLongHui},
    {kYiSeSiTongShun, IsYiSeSiTongShun},
    {kYiSeSiJieGao, IsYiSeSiJieGao},
    {kYiSeSiBuGao, IsYiSeSiBuGao},
    {kSanGang, IsSanGang},
    {kHunYaoJiu, IsHunYaoJiu},
    {kQiDui, IsQiDui},
    {kQingYiSe, IsQingYiSe},
    {kYiSeSanTongShun, IsYiSeSanTongShun},
    {kYiSeSanJiaGao, IsYiSeSanJiaGao},
    {kQingLong, IsQingLong},
    {kYiSeSanBuGao, IsYiSeSanBuGao},
    {kSanAnKe, IsSanAnKe},
    {kTianTing, IsTianTing},
    {kSanFengKe, IsSanFengKe},
    {kMiaoShouHuiChun, IsMiaoShouHuiChun},
    {kHaiDiLaoYue, IsHaiDiLaoYue},
    {kGangShangKaiHua, IsGangShangKaiHua},
    {kQiangGangHu, IsQiangGangHu},
    {kShuangAnGang, IsShuangAnGang},
    {kPengPengHu, IsPengPengHu},
    {kHunYiSe, IsHunYiSe},
    {kQuanQiuRen, IsQuanQiuRen},
    {kShuangJianKe, IsShuangJianKe},
    {kQuanDaiYao, IsQuanDaiYao},
    {kBuQiuRen, IsBuQiuRen},
    {kShuangMingGang, IsShuangGang},
    {kHuJueZhang, IsHuJueZhang},
    {kJianKe, IsJianKeHu},
    {kMenQianQing, IsMenQianQing},
    {kPingHu, IsPingHu},
    {kSiGuiYi, IsSiGuiYi},
    {kShuangAnKe, IsShuangAnKe},
    {kAnGang, IsAnGangHu},
    {kDuanYao, IsDuanYao},
    {kYiPanGao, IsYiPanGao},
    {kLianLiu, IsLianLiu},
    {kLaoShaoFu, IsLaoShaoFu},
    {kYaoJiuKe, IsYaoJiuKe},
    {kMingGang, IsGangHu},
    {kBianZhang, IsBianZhang},
    {kKanZhang, IsKanZhang},
    {kDanDaoJiang, IsDanDaoJiang},
    {kZiMo, IsZiMo},
    {kTingPai, IsTingPai},
};

// A pattern that already includes the patterns listed after it.
struct Exclusion {
  int pattern;
  // An initializer_list does not own its elements. They live as long as the rows of the static
  // table below; a copy taken from a temporary Exclusion would be left dangling.
  std::initializer_list<int> removes;
};

// Rows run top to bottom, and a pattern erased by an earlier row no longer triggers its own. For a
// self-drawn kJiuLianBaoDeng, kBuQiuRen is erased first, so its row is skipped and does not remove
// kZiMo. Between kYiSeSanTongShun and kYiSeSanJiaGao, which exclude each other, the upper row
// wins.
const Exclusion kExclusions[] = {
    {kDaSiXi, {kSanFengKe, kPengPengHu, kYaoJiuKe}},
    {kDaSanYuan, {kJianKe, kShuangJianKe, kYaoJiuKe}},
    {kJiuLianBaoDeng, {kQingYiSe, kBuQiuRen, kMenQianQing, kYaoJiuKe}},
    {kSiGang, {kSanGang, kShuangAnGang, kShuangMingGang, kMingGang, kAnGang, kDanDaoJiang}},
    {kLianQiDui, {kQingYiSe, kBuQiuRen, kDanDaoJiang, kMenQianQing, kQiDui}},
    {kXiaoSiXi, {kSanFengKe, kYaoJiuKe}},
    {kXiaoSanYuan, {kJianKe, kShuangJianKe, kYaoJiuKe}},
    {kZiYiSe, {kPengPengHu, kHunYaoJiu, kQuanDaiYao, kYaoJiuKe}},
    {kSiAnKe, {kMenQianQing, kPengPengHu, kSanAnKe, kShuangAnKe, kBuQiuRen}},
    {kYiSeShuangLongHui, {kPingHu, kQiDui, kQingYiSe, kYiPanGao, kLaoShaoFu}},
    {kYiSeSiTongShun, {kYiSeSanJiaGao, kYiPanGao, kSiGuiYi, kYiSeSanTongShun, kQiDui}},
    {kYiSeSiJieGao, {kYiSeSanTongShun, kYiSeSanJiaGao, kPengPengHu}},
    {kYiSeSiBuGao, {kYiSeSanBuGao}},
    {kSanGang, {kShuangMingGang, kShuangAnGang, kMingGang, kAnGang}},
    {kHunYaoJiu, {kPengPengHu, kYaoJiuKe, kQuanDaiYao}},
    {kQiDui, {kDanDaoJiang, kMenQianQing}},
    {kYiSeSanTongShun, {kYiSeSanJiaGao, kYiPanGao}},
    {kYiSeSanJiaGao, {kYiSeSanTongShun}},
    {kQingLong, {kLianLiu, kLaoShaoFu}},
    {kSanAnKe, {kShuangAnKe}},
    {kMiaoShouHuiChun, {kZiMo}},
    {kGangShangKaiHua, {kZiMo}},
    {kQiangGangHu, {kHuJueZhang}},
    {kShuangAnGang, {kShuangAnKe}},
    {kQuanQiuRen, {kDanDaoJiang}},
    {kShuangJianKe, {kJianKe}},
    {kBuQiuRen, {kMenQianQing, kZiMo}},
    {kShuangMingGang, {kMingGang}},
};

}  // namespace

// Adds to `fan` without clearing it, so codes already in the set stay and take part in the
// exclusions. All tests must finish before the first exclusion, or a pattern could be inserted
// after the row that should remove it.
void MaJiangAlgorithm::JiFan(const JiFanParameter& all_info, std::set<int>& fan) {
  const FanContext context(all_info);
  for (const PatternTest& test : kPatternTests) {
    if (test.holds(context)) fan.insert(test.pattern);
  }
  for (const Exclusion& rule : kExclusions) {
    // Reads the set as it stands now, not as the tests left it; this is what makes the row order
    // count. Erasing a code that is absent does nothing.
    if (fan.count(rule.pattern) == 0) continue;
    for (int removed : rule.removes) fan.erase(removed);
  }
}
