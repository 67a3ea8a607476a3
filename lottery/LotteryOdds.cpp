// The odds engine. Pre-flop odds come from the start tables; flop and turn odds are
// exact: every completion of the board is classified, none sampled or stored. The
// arithmetic keeps its single-precision steps on purpose: the offered odds are the
// truncated tenths of those single-precision values, and players see them.

#include <glog/logging.h>

#include "Common/func_log.h"
#include "lottery/CardGeneratorLottery.h"
#include "lottery/LotteryCard.h"
#include "lottery/LotteryCardTypeDB.h"
#include "poker/HandKey.h"

namespace {

typedef CardGeneratorLottery Lottery;

// Writes every combination of `choose` items of `pool` to out[0 .. choose) in turn, in
// lexicographic order of positions, and calls `visit` after each.
template <typename T, typename Visit>
void ForEachCombination(const T* pool, int pool_size, int choose, T* out, const Visit& visit) {
  if (choose == 0) {
    visit();
    return;
  }
  for (int i = 0; i + choose <= pool_size; ++i) {
    out[0] = pool[i];
    ForEachCombination(pool + i + 1, pool_size - i - 1, choose - 1, out + 1, visit);
  }
}

bool IsDeckCard(const CardInterface& card) {
  return card.getFace() >= CardInterface::Ace && card.getFace() <= CardInterface::King &&
         card.getSuit() >= CardInterface::Diamonds && card.getSuit() <= CardInterface::Spades;
}

// The card indices of `cards` into `indices` and their set into `held`; false when a
// card is not one of the 52 or comes twice.
bool ToDistinctIndices(const Cards& cards, uint8_t* indices, uint64_t* held) {
  for (size_t i = 0; i < cards.size(); ++i) {
    if (!IsDeckCard(*cards[i])) return false;
    indices[i] = CardIndex(*cards[i]);
    if (*held >> indices[i] & 1) return false;
    *held |= uint64_t{1} << indices[i];
  }
  return true;
}

void PreflopOdds(const Cards& start, int mid, const LotteryCardTypeDB& tables, LotteryOdds& odds,
                 std::vector<int>& enabled) {
  const std::string key = PrintCards(start);
  const LotteryCardTypeDB::TypeRows& rows = tables.FindCardType(key);
  if (rows.empty()) {
    FLOG_AS(ERROR, "GetOdds") << "key:" << key << " cardtype error";
    return;
  }
  for (const auto& [type, row] : rows) {
    const float ratio = static_cast<float>(tables.GetOddsRatio(type, mid));
    // A count of 0 has no finite odds; a count above the total or a negative ratio would
    // offer negative odds. Such rows are not offered.
    if (row.count <= 0 || row.count > row.sumcount || ratio < 0) {
      FLOG_AS(ERROR, "GetOdds") << "key:" << key << ",cardtype:" << type << ",count:" << row.count
                                << ",sum_count:" << row.sumcount << ",ratio:" << ratio
                                << " gives no odds";
      odds[type] = 0;
      continue;
    }
    const float count = static_cast<float>(row.count);
    const float sumcount = static_cast<float>(row.sumcount);
    const float od = (sumcount - count) / count * ratio / 10000;
    odds[type] = static_cast<int>(static_cast<double>(od) * 10);
  }
  // A pocket pair cannot end as a high card.
  const int first =
      start[0]->getFace() == start[1]->getFace() ? Lottery::OnePair : Lottery::HighCard;
  for (int type = first; type <= Lottery::StraightFlush; ++type) {
    if (odds[type] > 0) enabled.push_back(type);
  }
}

void DrawOdds(const Cards& board, int mid, const LotteryCardTypeDB& tables, LotteryOdds& odds,
              std::vector<int>& enabled) {
  const Lottery::TypeCounts counts = Lottery::CountCompletions(board);
  for (int type = Lottery::HighCard; type < Lottery::MaxValue; ++type) {
    const int64_t cnt = counts.by_type[type];
    if (cnt == 0) continue;
    const float ratio = static_cast<float>(tables.GetOddsRatio(type, mid));
    const float fair = static_cast<float>(counts.total - cnt) / static_cast<float>(cnt);
    float od = static_cast<float>(ratio / 10000.0 * fair);
    // Odds just under a tenth would truncate to nothing; they are offered at a tenth.
    if (od > 0.08 && od < 0.1) od = 0.1f;
    if (od >= 0.1) {
      odds[type] = static_cast<int>(od * 10.0);
      enabled.push_back(type);
    }
  }
}

}  // namespace

CardGeneratorLottery::TypeCounts CardGeneratorLottery::CountCompletions(const Cards& known) {
  const int n = static_cast<int>(known.size());
  CHECK(n >= 2 && n <= 7) << "known cards:" << n;
  TypeCounts counts;
  uint8_t hand[7];
  uint64_t held = 0;
  if (ToDistinctIndices(known, hand, &held)) {
    uint8_t unseen[52];
    int unseen_count = 0;
    for (uint8_t card = 0; card < 52; ++card) {
      if ((held >> card & 1) == 0) unseen[unseen_count++] = card;
    }
    ForEachCombination(unseen, unseen_count, 7 - n, hand + n, [&] {
      ++counts.by_type[HandTypeOfKey(HoldemKey(hand, 7))];
      ++counts.total;
    });
    return counts;
  }
  Cards unseen;
  ResetMaskCards(unseen, known);
  Cards seven(known);
  seven.resize(7);
  Cards ordered, rank;
  ForEachCombination(unseen.data(), static_cast<int>(unseen.size()), 7 - n, seven.data() + n, [&] {
    ordered = seven;
    rank.clear();
    ++counts.by_type[CheckCardType(ordered, rank)];
    ++counts.total;
  });
  return counts;
}

LotteryOdds CardGeneratorLottery::GetOdds(const Cards& current, std::vector<int>& enabled, int mid,
                                          const LotteryCardTypeDB& tables) {
  enabled.clear();
  LotteryOdds odds;
  for (int type = HighCard; type <= StraightFlush; ++type) odds[type] = 0;
  switch (current.size()) {
    case 2:
      PreflopOdds(current, mid, tables, odds, enabled);
      break;
    case 5:
    case 6:
      DrawOdds(current, mid, tables, odds, enabled);
      break;
    case 7:
      FLOG(ERROR) << "current_cards.size == 7 error";
      break;
    default:
      FLOG(ERROR) << "current_cards.size:" << current.size() << " error";
      break;
  }
  return odds;
}
