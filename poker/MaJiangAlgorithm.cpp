/*
 * Splits mahjong hands into melds by backtracking and answers questions about a hand from those
 * splits. The searches share one pattern: a meld moves from the sorted hand to the meld list, the
 * rest is searched, and a failed try is moved back before the next. CanHu and CanTing use the
 * strict search, which must use up all tiles with a fitting pair count; CanTing repeats it for
 * each candidate tile, and ParserHuPai repeats CanTing for each discard. MaxParser and ParserEx
 * report partial splits instead, one in a list and the other through a handler. Scoring and claim
 * checks need no search.
 */
#include "poker/MaJiangAlgorithm.h"

#include <algorithm>

#include "vantor2/time_tracer.h"

namespace {

const size_t kNotFound = static_cast<size_t>(-1);

// Searches slower than this (in microseconds) leave a trace line in the log.
const int kSlowSearchMicros = 100000;

vantor2::DumpHelper* SlowSearchTrace(const char* name) {
  return new vantor2::SimpleDumpHelper(name, kSlowSearchMicros);
}

// Index of the first two neighbouring equal tiles of a sorted hand.
size_t FindPair(const Cards_type& cards) {
  // Written as i + 1 < size because size() - 1 would wrap around to a huge number for an empty
  // hand.
  for (size_t i = 0; i + 1 < cards.size(); ++i) {
    if (cards[i] == cards[i + 1]) return i;
  }
  return kNotFound;
}

// Index of the first three neighbours of a sorted hand whose first and third tiles are equal.
size_t FindPung(const Cards_type& cards) {
  for (size_t i = 0; i + 2 < cards.size(); ++i) {
    // Sorting puts equal tiles side by side, so the middle tile must be equal too.
    if (cards[i] == cards[i + 2]) return i;
  }
  return kNotFound;
}

// The tiles must all be in the hand: RemoveAll skips a missing tile, but the bucket would still
// list it and PutBack would then add it to the hand.
void TakeMeld(Cards_type& cards, Buckets& buckets, int32_t kind, const Cards_type& tiles) {
  RemoveAll(cards, tiles);
  buckets.push_back(Bucket(kind, tiles));
}

// Undoes the last TakeMeld and keeps the hand sorted.
void PutBack(Cards_type& cards, Buckets& buckets) {
  const Cards_type& tiles = buckets.back().GetCards();
  // The reference points into the last bucket, so the tiles must be copied back before pop_back
  // destroys it.
  cards.insert(cards.end(), tiles.begin(), tiles.end());
  buckets.pop_back();
  std::sort(cards.begin(), cards.end());
}

// No tile left is checked by the caller; the pairs, with the caller's, are one or seven.
bool PairsFit(const Buckets& buckets, size_t jiang_count) {
  // Pairs already in the list when the search began count as well. The number of sets is not
  // checked, so a hand shortened by melds laid on the table can still fit, down to a lone pair.
  size_t pairs = jiang_count;
  for (const Bucket& bucket : buckets) {
    if (bucket.GetCardType() == majiang::kBucketDuiZi) ++pairs;
  }
  return pairs == 1 || pairs == 7;
}

enum class SetOutcome { kComplete, kDeadEnd, kTryOthers };

// Goes on after a set was taken: complete when no tile is left and the pairs fit or when the
// rest splits; otherwise the set is put back, and the search ends there (the set used the
// last tiles) or tries other sets.
SetOutcome AfterSet(Cards_type& cards, Buckets& buckets, size_t jiang_count) {
  if (cards.empty()) {
    if (PairsFit(buckets, jiang_count)) return SetOutcome::kComplete;
    PutBack(cards, buckets);
    // The set was the last three tiles. Three equal tiles hold no run and a run holds no pung, so
    // there is nothing else to try.
    return SetOutcome::kDeadEnd;
  }
  if (MaJiangAlgorithm::Parser_(cards, buckets, majiang::kBucketDuiZi, jiang_count) == 0) {
    return SetOutcome::kComplete;
  }
  PutBack(cards, buckets);
  return SetOutcome::kTryOthers;
}

// Both values are checked because consecutive numbers may not both be tiles: 19 and 20 differ by
// one, but 20 has face 0.
bool IsSuitedStep(const Card& low, const Card& high) {
  return IsCardValueValid(low.getValue()) && high.getValue() == low.getValue() + 1 &&
         IsCardValueValid(high.getValue());
}

size_t CountOf(const Cards_type& cards, const Card& card) {
  return static_cast<size_t>(std::count(cards.begin(), cards.end(), card));
}

bool Holds(const Cards_type& cards, int value) { return CountOf(cards, Card(value)) > 0; }

// Matches every element of `theirs` to a distinct equal element of `ours`.
template <typename T>
bool SameMultiset(const std::vector<T>& ours, const std::vector<T>& theirs) {
  if (ours.size() != theirs.size()) return false;
  // Marking used elements keeps repeats honest: 11 11 12 against 11 12 12 fails because the second
  // 12 finds no unused partner.
  std::vector<bool> used(ours.size(), false);
  for (const T& wanted : theirs) {
    size_t i = 0;
    while (i < ours.size() && (used[i] || !(ours[i] == wanted))) ++i;
    if (i == ours.size()) return false;
    used[i] = true;
  }
  return true;
}

}  // namespace

bool MaJiangAlgorithm::PaserItem::operator==(const PaserItem& item) const {
  return SameMultiset(cards_, item.cards_) && SameMultiset(buckets_, item.buckets_);
}

// Compares neighbours, so the tiles should be sorted. Among equal tiles the last copy starts the
// run: 11 11 12 13 gives offset 1. A gap drops the run begun so far, so 14 15 17 18 19 gives 17 18
// 19 with offset 2. `shunzi` must come in empty, and after -1 it may still hold a partial run.
int ParserShunZi(const Cards_type& cards, Cards_type& shunzi, size_t& offset) {
  for (size_t i = 0; i + 1 < cards.size(); ++i) {
    const Card& current = cards[i];
    const Card& next = cards[i + 1];
    if (next == current) continue;
    if (!IsSuitedStep(current, next)) {
      shunzi.clear();
      continue;
    }
    if (shunzi.empty()) {
      offset = i;
      shunzi.push_back(current);
    }
    shunzi.push_back(next);
    if (shunzi.size() == 3) return 0;
  }
  return -1;
}

int32_t MaJiangAlgorithm::Parser(const Cards_type& cards, Buckets& buckets, size_t jiang_count) {
  vantor2::TimeTracer trace(SlowSearchTrace("MaJiangAlgorithm::Parser"));
  // The search empties its hand on success, so it works on a copy.
  Cards_type hand(cards);
  return Parser_(hand, buckets, majiang::kBucketDuiZi, jiang_count);
}

// Tries a pair, then a pung, then runs, and starts again from pairs after each meld taken. On 0
// the hand is empty and the melds stay in `buckets`; on -1 both hold what they came with, the hand
// now sorted. Callers further up the recursion rely on this to undo their own meld. An empty hand
// gives -1.
int32_t MaJiangAlgorithm::Parser_(Cards_type& cards, Buckets& buckets, int32_t top_card_type,
                                  size_t jiang_count) {
  std::sort(cards.begin(), cards.end());
  switch (top_card_type) {
    case majiang::kBucketDuiZi: {
      const size_t at = FindPair(cards);
      if (at == kNotFound) return Parser_(cards, buckets, majiang::kBucketKe, jiang_count);
      TakeMeld(cards, buckets, majiang::kBucketDuiZi, Cards_type(2, cards[at]));
      if (cards.empty() ? PairsFit(buckets, jiang_count)
                        : Parser_(cards, buckets, majiang::kBucketDuiZi, jiang_count) == 0) {
        return 0;
      }
      // The pair may have taken tiles that a pung needs. With 11 11 11 12 12, taking 11 11 first
      // leaves 11 12 12, which does not split; after the pair is put back, the pung 11 11 11
      // leaves 12 12, and the hand is complete.
      PutBack(cards, buckets);
      return Parser_(cards, buckets, majiang::kBucketKe, jiang_count);
    }
    case majiang::kBucketKe: {
      const size_t at = FindPung(cards);
      if (at == kNotFound) return Parser_(cards, buckets, majiang::kBucketShunZi, jiang_count);
      TakeMeld(cards, buckets, majiang::kBucketKe, Cards_type(3, cards[at]));
      switch (AfterSet(cards, buckets, jiang_count)) {
        case SetOutcome::kComplete:
          return 0;
        case SetOutcome::kDeadEnd:
          return -1;
        case SetOutcome::kTryOthers:
          return Parser_(cards, buckets, majiang::kBucketShunZi, jiang_count);
      }
      return -1;
    }
    case majiang::kBucketShunZi:
      for (size_t i = 0; i + 2 < cards.size(); ++i) {
        Cards_type run;
        size_t offset = 0;
        // The search covers everything from i on, so a miss here rules out all later starts too.
        if (ParserShunZi(Cards_type(cards.begin() + i, cards.end()), run, offset) != 0) return -1;
        TakeMeld(cards, buckets, majiang::kBucketShunZi, run);
        const SetOutcome outcome = AfterSet(cards, buckets, jiang_count);
        if (outcome != SetOutcome::kTryOthers) return outcome == SetOutcome::kComplete ? 0 : -1;
      }
      return -1;
    default:
      return -1;
  }
}

// An empty `table_last_card` means that the hand already holds the winning tile. Pairs already in
// `inside_buckets` count towards the one or seven.
int32_t MaJiangAlgorithm::CanHu(const Cards_type& inside_cards, const Card& table_last_card,
                                Buckets& inside_buckets) {
  vantor2::TimeTracer trace(SlowSearchTrace("MaJiangAlgorithm::CanHu"));
  Cards_type hand(inside_cards);
  if (!table_last_card.IsEmpty()) hand.push_back(table_last_card);
  return Parser_(hand, inside_buckets, majiang::kBucketDuiZi, 0);
}

int32_t MaJiangAlgorithm::CanTing(const Cards_type& cards, std::set<Card>* hu_pai) {
  vantor2::TimeTracer trace(SlowSearchTrace("MaJiangAlgorithm::CanTingEx"));
  // A completing tile must join a pair, pung or run, so it equals a tile of the hand or is next to
  // one. Holding 11 and 13 makes 12 a candidate. The face checks keep out 10, 20 and the like, and
  // the set has each candidate parsed only once.
  std::set<Card> candidates;
  for (const Card& card : cards) {
    candidates.insert(card);
    if (!IsCardValueValid(card.getValue())) continue;
    if (card.getFace() != Card::ONE) candidates.insert(Card(card.getValue() - 1));
    if (card.getFace() != Card::NINE) candidates.insert(Card(card.getValue() + 1));
  }
  int32_t result = -1;
  for (const Card& candidate : candidates) {
    if (CountOf(cards, candidate) >= 4) continue;  // no fifth copy exists
    Cards_type hand(cards);
    hand.push_back(candidate);
    // The list must be new for each candidate, since a successful parse leaves its pair there and
    // PairsFit would count it again.
    Buckets melds;
    if (Parser(hand, melds, 0) != 0) continue;
    result = 0;
    // Without a set to fill, the first completing tile settles the answer.
    if (hu_pai == nullptr) break;
    hu_pai->insert(candidate);
  }
  return result;
}

int32_t ParserHuPai(const Cards_type& holdcards, const Cards_type& cards,
                    std::vector<MaJiangAlgorithm::HuPaiTracer>& hupai_list) {
  std::set<Card> tried;
  for (const Card& discard : cards) {
    // Equal tiles leave the same rest, so one copy of each is enough.
    if (!tried.insert(discard).second) continue;
    Cards_type rest(holdcards);
    RemoveAll(rest, Cards_type{discard});
    std::set<Card> hu_pai;
    if (MaJiangAlgorithm::CanTing(rest, &hu_pai) == 0) {
      // The weight starts at 0, so these entries compare as equal until a caller sets `count_`.
      hupai_list.push_back(MaJiangAlgorithm::HuPaiTracer(discard, hu_pai, 0));
    }
  }
  return hupai_list.empty() ? -1 : 0;
}

int32_t MaJiangAlgorithm::CanTing_(const Cards_type& cards, const PaserItem& item,
                                   std::vector<HuPaiTracer>& hupai_list) {
  vantor2::TimeTracer trace(SlowSearchTrace("MaJiangAlgorithm::CanTing"));
  if (item.cards_.size() >= 4) return -1;
  // The split only narrows the discards to try. The waiting test still gets the whole hand, so the
  // remaining tiles may group differently from the split. With no loose tile, a meld has to be
  // broken and every tile is tried.
  return ParserHuPai(cards, item.cards_.empty() ? cards : item.cards_, hupai_list);
}

// Goes from pungs to runs to pairs. A result of 0 means only that no tile is left: the melds are
// then in `buckets`, that split is not added to `items`, and the number of pairs is not checked.
// On -1 the hand and `buckets` are as before, apart from sorting.
int32_t MaJiangAlgorithm::MaxParser(Cards_type& cards, Buckets& buckets, int32_t top_card_type,
                                    int32_t ignore, PaserItems& items) {
  std::sort(cards.begin(), cards.end());
  if (top_card_type == majiang::kBucketShunZi && ignore != majiang::kBucketShunZi) {
    size_t i = 0;
    while (i + 2 < cards.size()) {
      if (IsZiCard(cards[i]) || IsZiCard(cards[i + 2])) {
        i += 2;
        continue;
      }
      Cards_type run;
      size_t offset = 0;
      if (ParserShunZi(Cards_type(cards.begin() + i, cards.end()), run, offset) != 0) {
        // No run starts at i or later, so the search moves on to pairs with runs switched off.
        return MaxParser(cards, buckets, majiang::kBucketDuiZi, majiang::kBucketShunZi, items) == 0
                   ? 0
                   : -1;
      }
      TakeMeld(cards, buckets, majiang::kBucketShunZi, run);
      if (MaxParser(cards, buckets, majiang::kBucketAnKe, ignore, items) == 0) return 0;
      PutBack(cards, buckets);
      // The offset counts from i, so this moves just past the run's first tile. In 11 11 12 13 14
      // the run 11 12 13 has offset 1, and the next search starts at index 2 and finds 12 13 14.
      i += offset + 1;
    }
    return MaxParser(cards, buckets, majiang::kBucketDuiZi, majiang::kBucketShunZi, items);
  }
  if (top_card_type == majiang::kBucketAnKe) {
    const size_t at = FindPung(cards);
    // With no pung left the search goes on with runs, so that such hands record splits too.
    if (at == kNotFound) {
      return cards.empty() ? 0 : MaxParser(cards, buckets, majiang::kBucketShunZi, ignore, items);
    }
    TakeMeld(cards, buckets, majiang::kBucketAnKe, Cards_type(3, cards[at]));
    if (cards.empty()) return 0;
    if (MaxParser(cards, buckets, majiang::kBucketAnKe, ignore, items) == 0) return 0;
    PutBack(cards, buckets);
    return MaxParser(cards, buckets, majiang::kBucketShunZi, ignore, items);
  }
  if (top_card_type == majiang::kBucketDuiZi) {
    if (cards.empty()) return 0;
    const size_t at = FindPair(cards);
    if (at != kNotFound) {
      TakeMeld(cards, buckets, majiang::kBucketDuiZi, Cards_type(2, cards[at]));
      if (MaxParser(cards, buckets, majiang::kBucketAnKe, ignore, items) == 0) return 0;
      PutBack(cards, buckets);
    }
    // A split is kept only if it has at least as many melds as the last one kept, so meld counts
    // never fall along the entries added here.
    if (items.empty() || buckets.size() >= items.back().buckets_.size()) {
      items.push_back(PaserItem(buckets, cards));
    }
    return -1;
  }
  return -1;
}

int32_t MaJiangAlgorithm::MaxParserEx(Cards_type& cards, Buckets& buckets, PaserItems& items) {
  // The -1 matches no meld kind, so runs are allowed from the start.
  return MaxParser(cards, buckets, majiang::kBucketAnKe, -1, items);
}

// Each level has its own copy of the hand, but `buckets` is shared by all levels, so each meld
// taken must be put back before another is tried.
int32_t ParserEx(Cards_type cards, Buckets& buckets, int32_t top_card_type,
                 const ParserResultHandler& handler) {
  std::sort(cards.begin(), cards.end());
  switch (top_card_type) {
    case majiang::kBucketShunZi: {
      bool found_run = false;
      size_t i = 0;
      while (i + 2 < cards.size()) {
        Cards_type run;
        size_t offset = 0;
        if (ParserShunZi(Cards_type(cards.begin() + i, cards.end()), run, offset) != 0) break;
        found_run = true;
        TakeMeld(cards, buckets, majiang::kBucketShunZi, run);
        // Fewer than two tiles cannot form another meld, so the split goes straight to the
        // handler.
        const int32_t result = cards.size() < 2
                                   ? handler(buckets, cards)
                                   : ParserEx(cards, buckets, majiang::kBucketShunZi, handler);
        if (result == 0) return 0;
        PutBack(cards, buckets);
        i += offset + 1;
      }
      // Each split offered from here already holds a run; pungs and pairs beside it were tried in
      // the recursion.
      if (found_run) return -1;
      return ParserEx(cards, buckets, majiang::kBucketAnKe, handler);
    }
    case majiang::kBucketAnKe: {
      const size_t at = FindPung(cards);
      if (at == kNotFound) return ParserEx(cards, buckets, majiang::kBucketDuiZi, handler);
      TakeMeld(cards, buckets, majiang::kBucketAnKe, Cards_type(3, cards[at]));
      if (cards.size() < 2) {
        if (handler(buckets, cards) == 0) return 0;
        PutBack(cards, buckets);
        return -1;
      }
      if (ParserEx(cards, buckets, majiang::kBucketShunZi, handler) == 0) return 0;
      PutBack(cards, buckets);
      // The three tiles are also tried as a pair and a loose tile: 11 11 11 15 17 is offered first
      // as a pung with 15 17 left, then as a pair with 11 15 17 left.
      return ParserEx(cards, buckets, majiang::kBucketDuiZi, handler);
    }
    case majiang::kBucketDuiZi: {
      const size_t at = FindPair(cards);
      if (at == kNotFound) {
        handler(buckets, cards);
        return -1;
      }
      TakeMeld(cards, buckets, majiang::kBucketDuiZi, Cards_type(2, cards[at]));
      const int32_t result = cards.size() < 2
                                 ? handler(buckets, cards)
                                 : ParserEx(cards, buckets, majiang::kBucketShunZi, handler);
      if (result == 0) return 0;
      PutBack(cards, buckets);
      return -1;
    }
    default:
      return -1;
  }
}

int32_t MaJiangAlgorithm::ParserEx(Cards_type cards, ParserResultHandler& handler) {
  // The melds are gone on return, so a handler must copy whatever it wants to keep.
  Buckets buckets;
  return ::ParserEx(cards, buckets, majiang::kBucketShunZi, handler);
}

int MaJiangAlgorithm::HuPaiHandler(const Buckets& inside_buckets, Cards_type& cards) {
  if (!cards.empty()) return -1;
  // ParserEx stops only on 0, so it searches on after -2 just as after -1.
  return PairsFit(inside_buckets, 0) ? 0 : -2;
}

bool MaJiangAlgorithm::Compare(const PaserItem& left, const PaserItem& right) {
  if (left.buckets_.size() != right.buckets_.size()) {
    return left.buckets_.size() > right.buckets_.size();
  }
  return left.cards_.size() < right.cards_.size();
}

// With none shown on the table, a lone honour scores 0, a lone one or nine 5 and any other lone
// suited tile 6, so lone honours go first. A 15 with 13 in the hand and 16 both in the hand and
// loose scores 6 + 5 + 1 = 12.
int32_t MaJiangAlgorithm::FindWorst(const Cards_type& table_cards, const Cards_type& inside_cards,
                                    const Cards_type& bad_cards, const Card& card) {
  const int32_t shown = static_cast<int32_t>(CountOf(table_cards, card));
  if (IsZiCard(card)) {
    const size_t held = CountOf(inside_cards, card);
    if (held == 1) return shown;
    if (held == 2) return shown + 5;
    return 0;
  }
  const int value = card.getValue();
  const int face = card.getFace();
  int32_t live = shown + 6;
  auto neighbour_score = [&](int neighbour) {
    return (Holds(inside_cards, neighbour) ? 2 : 0) + (Holds(bad_cards, neighbour) ? 3 : 0);
  };
  live += face == Card::ONE ? -1 : neighbour_score(value - 1);
  live += face == Card::NINE ? -1 : neighbour_score(value + 1);
  // The face limits keep the search inside the suit: 21 - 2 would be 19, a nine of another suit.
  if (face > 2 && Holds(inside_cards, value - 2)) ++live;
  if (face < 8 && Holds(inside_cards, value + 2)) ++live;
  return live;
}

Card MaJiangAlgorithm::FindWorst(const Cards_type& table_cards, const Cards_type& inside_cards,
                                 const Cards_type& cards) {
  std::vector<CardLive> lives;
  for (const Card& card : cards) {
    // The candidates also serve as the loose tiles, so neighbours among them raise each other's
    // score.
    lives.push_back(CardLive{card, FindWorst(table_cards, inside_cards, cards, card)});
  }
  // A stable sort is needed for the earliest of equally scored tiles to win.
  std::stable_sort(lives.begin(), lives.end());
  return lives.front().card_;
}

// `cards` must be exactly the hand's tiles used in the move, not the whole hand. A chow of 12 with
// 11 and 13 is sorted to 11 12 13 and passes. A concealed kong takes no target tile, while the
// other moves need one.
bool MaJiangAlgorithm::CheckAction(int32_t action, const Buckets& /*outside_buckets*/,
                                   const Cards_type& cards, const Card& target_card) {
  Cards_type tiles(cards);
  if (action != majiang::action::kAnGang) {
    if (target_card.IsEmpty()) return false;
    tiles.push_back(target_card);
  } else if (!target_card.IsEmpty()) {
    return false;
  }
  std::sort(tiles.begin(), tiles.end());
  const bool all_equal = !tiles.empty() && tiles.front() == tiles.back();
  switch (action) {
    case majiang::action::kAnGang:
    case majiang::action::kMingGang:
      return tiles.size() == 4 && all_equal;
    case majiang::action::kPeng:
      return tiles.size() == 3 && all_equal;
    case majiang::action::kChi:
      return tiles.size() == 3 && IsSuitedStep(tiles[0], tiles[1]) &&
             IsSuitedStep(tiles[1], tiles[2]);
    default:
      return false;
  }
}

std::ostream& operator<<(std::ostream& os, const MaJiangAlgorithm::PaserItem& item) {
  return os << "buckets_:=" << item.buckets_ << ", cards_:=" << item.cards_;
}
