/*
 * Chooses moves for a mahjong hand: whether to claim a tile and which tile to discard. Both
 * decisions start from SortedSplits, which parses the hand into melds and loose tiles and puts the
 * best split first. CanMove holds the offered tile against the melds and then the loose tiles.
 * PushCard first looks for a discard that leaves the hand waiting and otherwise gives up the worst
 * tile, listing the tiles that would help next. Nothing is kept between calls; results go out
 * through the reference parameters.
 */
#include "poker/MaJiangAi.h"

#include <algorithm>

namespace majiang {
namespace ai {

namespace {

// Every distinct split of the hand, the best first.
MaJiangAlgorithm::PaserItems SortedSplits(const Cards_type& hand) {
  MaJiangAlgorithm::PaserItems items;
  ParserResultHandler collect = [&items](const Buckets& buckets, Cards_type& cards) {
    return ParserAll(buckets, cards, items);
  };
  MaJiangAlgorithm::ParserEx(hand, collect);
  // The stable sort keeps equally good splits in the order they were parsed, so the choice between
  // them is repeatable.
  std::stable_sort(items.begin(), items.end(), MaJiangAlgorithm::Compare);
  return items;
}

size_t CountPairs(const Buckets& buckets) {
  return static_cast<size_t>(std::count_if(buckets.begin(), buckets.end(), [](const Bucket& b) {
    return b.GetCardType() == majiang::kBucketDuiZi;
  }));
}

void RemoveFirst(Cards_type& cards, const Card& card) {
  auto it = std::find(cards.begin(), cards.end(), card);
  if (it != cards.end()) cards.erase(it);
}

}  // namespace

int ParserAll(const Buckets& buckets, const Cards_type& cards,
              MaJiangAlgorithm::PaserItems& items) {
  MaJiangAlgorithm::PaserItem item(buckets, cards);
  if (std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
  return -1;
}

// Returns 0 with `action` set and the hand's own tiles for the claim appended to `out_cards`, or
// -1 for no claim. `action` must come in as kNone: the run check and the return value both test
// it, so an old value would pass for a claim.
int CanMove(const Cards_type& holecards, int card, int& action, Cards_type& out_cards) {
  const Card target(card);
  Cards_type hand(holecards);
  std::sort(hand.begin(), hand.end());

  if (target.IsEmpty()) {
    // In the sorted hand equal tiles are adjacent, so comparing the first and last of four
    // positions is enough. Writing `i + 3 < size` also copes with hands of fewer than four tiles.
    for (size_t i = 0; i + 3 < hand.size(); ++i) {
      if (hand[i] == hand[i + 3]) {
        out_cards.insert(out_cards.end(), 4, hand[i]);
        action = majiang::action::kAnGang;
        return 0;
      }
    }
    return action == majiang::action::kNone ? -1 : 0;  // nothing offered: no claim to make
  }

  const MaJiangAlgorithm::PaserItem best = SortedSplits(hand).front();
  const size_t pairs = CountPairs(best.buckets_);
  for (const Bucket& meld : best.buckets_) {
    if (meld.GetCards().front() != target) continue;
    // Claiming the only pair would break the hand's eyes.
    if (meld.GetCardType() == majiang::kBucketDuiZi && pairs > 1) {
      out_cards.insert(out_cards.end(), meld.GetCards().begin(), meld.GetCards().end());
      action = majiang::action::kPeng;
      break;
    }
    if (meld.GetCardType() == majiang::kBucketAnKe) {
      out_cards.insert(out_cards.end(), meld.GetCards().begin(), meld.GetCards().end());
      action = majiang::action::kMingGang;
      break;
    }
  }

  if (action == majiang::action::kNone && !IsZiCard(target)) {
    Cards_type loose;
    for (const Card& tile : best.cards_) {
      if (!IsZiCard(tile)) loose.push_back(tile);
    }
    loose.push_back(target);  // last, so only loose tiles before it can lead into it
    Cards_type run;
    size_t offset = 0;
    // A run needs two loose tiles besides the target, and it must contain the target, since the
    // loose tiles may form a run of their own. The target is then taken out: for a run 3-4-5
    // claimed with the 5, `out_cards` gets 3 and 4.
    if (loose.size() > 2 && ParserShunZi(loose, run, offset) == 0 &&
        std::find(run.begin(), run.end(), target) != run.end()) {
      RemoveFirst(run, target);
      out_cards.insert(out_cards.end(), run.begin(), run.end());
      action = majiang::action::kChi;
    }
  }
  return action == majiang::action::kNone ? -1 : 0;
}

void ParserHopeCards(const Buckets& buckets, const Cards_type& bad_cards, Cards_type& hope_cards) {
  Cards_type sorted(bad_cards);
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i + 1 < sorted.size(); ++i) {
    const Card& low = sorted[i];
    const Card& high = sorted[i + 1];
    if (IsZiCard(low)) continue;
    // Neighbours 4 and 5 hope for 3 and 6, while 1 and 2 hope only for 3, as nothing lies below
    // the ONE. With a gap, as in 4 and 6, only the middle tile 5 helps.
    const int distance = high.getValue() - low.getValue();
    if (distance == 1) {
      if (low.getFace() != Card::ONE) hope_cards.push_back(Card(low.getValue() - 1));
      if (high.getFace() != Card::NINE) hope_cards.push_back(Card(high.getValue() + 1));
    } else if (distance == 2 && low.getSuit() == high.getSuit()) {
      hope_cards.push_back(Card(low.getValue() + 1));
    }
  }
  for (const Bucket& meld : buckets) {
    if (meld.GetCardType() == majiang::kBucketDuiZi) hope_cards.push_back(meld.GetCards().front());
  }
  hope_cards.erase(std::unique(hope_cards.begin(), hope_cards.end()), hope_cards.end());
}

void PushCard(const Cards_type& holecards, const Cards_type& card_wall, Card& push_card, int& ting,
              Cards_type& hope_cards) {
  hope_cards.clear();
  const MaJiangAlgorithm::PaserItem best = SortedSplits(holecards).front();

  std::vector<MaJiangAlgorithm::HuPaiTracer> waits;
  if (MaJiangAlgorithm::CanTing_(holecards, best, waits) == 0) {
    for (MaJiangAlgorithm::HuPaiTracer& wait : waits) {
      for (const Card& tile : wait.hu_pai_) {
        // Adds up the copies over all winning tiles: two copies of one and one of another in
        // `card_wall` add 3.
        wait.count_ += static_cast<size_t>(std::count(card_wall.begin(), card_wall.end(), tile));
      }
    }
    std::stable_sort(waits.begin(), waits.end());
    // The first wait is accepted only with a count above 1; otherwise the discard is chosen as for
    // a hand that is not waiting, and `ting` ends as 0.
    if (waits.front().count_ > 1) {
      push_card = waits.front().push_card_;
      ting = 1;
      hope_cards.assign(waits.front().hu_pai_.begin(), waits.front().hu_pai_.end());
      return;
    }
  }

  if (!best.cards_.empty()) {
    Cards_type loose(best.cards_);
    push_card = MaJiangAlgorithm::FindWorst(card_wall, holecards, loose);
    // The discard leaves the loose tiles first, so that no hope is built on a tile about to be
    // thrown away.
    RemoveFirst(loose, push_card);
    ParserHopeCards(best.buckets_, loose, hope_cards);
  } else {
    // Every tile is in a meld: give up a pair's tile, or with no pair the least live tile.
    Cards_type candidates;
    for (const Bucket& meld : best.buckets_) {
      if (meld.GetCardType() == majiang::kBucketDuiZi)
        candidates.push_back(meld.GetCards().front());
    }
    if (candidates.empty()) candidates = holecards;
    if (candidates.empty()) {
      push_card = Card();
    } else {
      push_card = MaJiangAlgorithm::FindWorst(card_wall, holecards, candidates);
      // Here the candidates are pair tiles, and a third copy would turn each remaining pair into a
      // triplet. When the candidates are the whole hand instead, `hope_cards` stays empty.
      if (CountPairs(best.buckets_) > 0) {
        RemoveFirst(candidates, push_card);
        hope_cards = candidates;
      }
    }
  }
  ting = 0;
}

}  // namespace ai
}  // namespace majiang
