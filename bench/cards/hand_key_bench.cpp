// Hand evaluation speed on random deals: the integer keys against the full evaluators
// that build rank and kicker lists. One core; items/s is evaluations per second.
#include <benchmark/benchmark.h>

#include <vector>

#include "poker/CardFactory.h"
#include "poker/EvaluatorFactory.h"
#include "poker/HandKey.h"
#include "poker/RandomSource.h"

namespace {

constexpr int kDeals = 1 << 14;  // deals per table, cycled through

// kDeals deals of `count` distinct card indices each, from a fixed seed.
std::vector<uint8_t> RandomDeals(int count) {
  SeededRandom random(12345);
  std::vector<uint8_t> deck(52), deals;
  for (int i = 0; i < 52; ++i) deck[i] = static_cast<uint8_t>(i);
  for (int deal = 0; deal < kDeals; ++deal) {
    for (int i = 0; i < count; ++i) {
      std::swap(deck[i], deck[i + random.Uniform(52 - i)]);
      deals.push_back(deck[i]);
    }
  }
  return deals;
}

Cards ToCards(const uint8_t* indices, int count) {
  Cards cards;
  for (int i = 0; i < count; ++i) {
    const int rank = indices[i] >> 2;
    cards.push_back(
        CardFactory::MakePokerCard(static_cast<CardInterface::Face>(rank == 12 ? 1 : rank + 2),
                                   static_cast<CardInterface::Suit>((indices[i] & 3) + 1)));
  }
  return cards;
}

void BM_HoldemKey7(benchmark::State& state) {
  const std::vector<uint8_t> deals = RandomDeals(7);
  size_t deal = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(HoldemKey(&deals[deal * 7], 7));
    deal = (deal + 1) & (kDeals - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HoldemKey7);

void BM_OmahaKey4Plus5(benchmark::State& state) {
  const std::vector<uint8_t> deals = RandomDeals(9);
  size_t deal = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(OmahaKey(&deals[deal * 9], 4, &deals[deal * 9 + 4], 5));
    deal = (deal + 1) & (kDeals - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OmahaKey4Plus5);

// kDeals deals as card lists: `hole_count` hole cards and a five-card board.
struct CardDeals {
  explicit CardDeals(int hole_count) {
    const int count = hole_count + 5;
    const std::vector<uint8_t> deals = RandomDeals(count);
    for (int deal = 0; deal < kDeals; ++deal) {
      holes.push_back(ToCards(&deals[deal * count], hole_count));
      boards.push_back(ToCards(&deals[deal * count + hole_count], 5));
    }
  }
  std::vector<Cards> holes, boards;
};

// The keys from card lists, as a room calls them (checks and conversion included).
void BM_StrengthKeyFromCards(benchmark::State& state, int play_type, int hole_count) {
  const CardDeals deals(hole_count);
  const GameLogicBase* logic = GameLogicFactory::GetLogic(play_type);
  size_t deal = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(logic->StrengthKey(&deals.holes[deal], &deals.boards[deal]));
    deal = (deal + 1) & (kDeals - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_StrengthKeyFromCards, holdem, 23, 2);
BENCHMARK_CAPTURE(BM_StrengthKeyFromCards, omaha, 24, 4);

// The full evaluators, which fill rank and kicker lists for display and records.
void BM_FullEvaluator(benchmark::State& state, int play_type, int hole_count) {
  const CardDeals deals(hole_count);
  const GameLogicBase* logic = GameLogicFactory::GetLogic(play_type);
  size_t deal = 0;
  for (auto _ : state) {
    HsBasePtr hs = HsFactory::Create(play_type);
    logic->getStrength(&deals.holes[deal], &deals.boards[deal], hs);
    benchmark::DoNotOptimize(hs->getRanking());
    deal = (deal + 1) & (kDeals - 1);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(BM_FullEvaluator, holdem, 23, 2);
BENCHMARK_CAPTURE(BM_FullEvaluator, omaha, 24, 4);

}  // namespace

