// The lottery's odds per street, with the example tables of the private MariaDB: the
// pre-flop lookup, the flop (1,081 completions classified) and the turn (46); and, for
// scale, one seven-card hand through the rule classifier instead of HoldemKey. One core.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "db/DataLayerImpl.h"
#include "lottery/CardGeneratorLottery.h"
#include "lottery/LotteryCard.h"
#include "lottery/LotteryCardTypeDB.h"
#include "support/service_endpoints.h"
#include "support/temp_dir.h"
#include "vantor2/configure.h"

namespace {

Cards CardsOf(const std::string& names) {
  Cards cards;
  std::istringstream in(names);
  for (std::string name; in >> name;) cards.push_back(LotteryCard::MakePokerCard(name));
  return cards;
}

// The tables of the services' game database, loaded once; null (and the benchmark
// skipped) when the services are not running.
const LotteryCardTypeDB* ExampleTables(benchmark::State& state) {
  static const LotteryCardTypeDB* tables = []() -> const LotteryCardTypeDB* {
    testsupport::ServiceEndpoints ep;
    std::string error;
    if (!testsupport::ServiceEndpoints::Load(&ep, &error)) return nullptr;
    testsupport::TempDir dir;
    Configure cfg;
    cfg.Load(
        dir.Write("cfg.xml",
                  "<config><DB host=\"" + ep.mysql_host + "\" port=\"" +
                      std::to_string(ep.mysql_port) + "\" user=\"" + ep.mysql_user +
                      "\" passwd=\"" + ep.mysql_password + "\" game_db=\"" + ep.mysql_database +
                      "\" play_log_db=\"vantor_play_log\" office_db=\"vantor_office\"/></config>"));
    static DataLayerImpl layer;
    if (layer.Init(nullptr, cfg) != 0) return nullptr;
    static LotteryCardTypeDB loaded;
    loaded.Load(layer);
    return &loaded;
  }();
  if (tables == nullptr) state.SkipWithError("services not running (bash scripts/services start)");
  return tables;
}

void BenchOdds(benchmark::State& state, const char* cards) {
  const LotteryCardTypeDB* tables = ExampleTables(state);
  if (tables == nullptr) return;
  const Cards known = CardsOf(cards);
  std::vector<int> enabled;
  for (auto _ : state) {
    benchmark::DoNotOptimize(CardGeneratorLottery::GetOdds(known, enabled, 0, *tables));
  }
}

void BM_PreflopOdds(benchmark::State& state) { BenchOdds(state, "Ah Kd"); }
BENCHMARK(BM_PreflopOdds);

void BM_FlopOdds(benchmark::State& state) { BenchOdds(state, "Ah Kh Qh Jh 2c"); }
BENCHMARK(BM_FlopOdds)->Unit(benchmark::kMicrosecond);

void BM_TurnOdds(benchmark::State& state) { BenchOdds(state, "Ah Kh Qh Jh 2c 7d"); }
BENCHMARK(BM_TurnOdds)->Unit(benchmark::kMicrosecond);

void BM_CheckCardType7(benchmark::State& state) {
  const Cards hand = CardsOf("Ah Kh Qh Jh 2c 7d 9s");
  Cards cards, rank;
  for (auto _ : state) {
    cards = hand;
    rank.clear();
    benchmark::DoNotOptimize(CardGeneratorLottery::CheckCardType(cards, rank));
  }
}
BENCHMARK(BM_CheckCardType7);

}  // namespace
