// The outs of an insurance offer at a three-way Omaha pot on the flop: every unseen card is put
// on the board in turn and the leader's hand is compared with both opponents', as the room does
// before each offer. Reports offers per second on one core.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "dezhou/InsuranceMath.h"
#include "poker/CardFactory.h"
#include "poker/EvaluatorFactory.h"

namespace {

constexpr int kOmaha = 24;

void BM_OmahaThreeWayFlopOuts(benchmark::State& state) {
  // The leader holds the top set; one opponent draws to a flush, the other to a straight.
  const std::map<int, Cards> holes = {
      {1, CardFactory::MakePokerCards("Ks Kd 4c 3d")},
      {2, CardFactory::MakePokerCards("Ah 5h Qc 2s")},
      {3, CardFactory::MakePokerCards("Jc Ts 8d 8c")},
  };
  const Cards board = CardFactory::MakePokerCards("Kh 9h 7s");
  Cards unseen;
  for (int suit = 1; suit <= 4; ++suit) {
    for (int face = 1; face <= 13; ++face) {
      CardPtr card = CardFactory::MakePokerCard(static_cast<CardInterface::Face>(face),
                                                static_cast<CardInterface::Suit>(suit));
      bool seen = false;
      for (const Cards* cards : {&holes.at(1), &holes.at(2), &holes.at(3), &board}) {
        for (const CardPtr& known : *cards) seen = seen || known->getName() == card->getName();
      }
      if (!seen) unseen.push_back(card);
    }
  }
  const GameLogicBase& logic = *GameLogicFactory::GetLogic(kOmaha);
  size_t outs = 0;
  for (auto _ : state) {
    const insurance::Outs counted = insurance::CountOuts(logic, 1, holes, board, unseen);
    outs = counted.cards.size();
    benchmark::DoNotOptimize(outs);
  }
  state.counters["outs"] = static_cast<double>(outs);
  state.counters["offers/s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                  benchmark::Counter::kIsRate);
}
BENCHMARK(BM_OmahaThreeWayFlopOuts)->Unit(benchmark::kMicrosecond);

}  // namespace
