// A long run's fund records, then a loss of Redis noted: what the run keeps for its records, and
// what the catch-up costs the event loop. The run writes and settles `written` records, a
// table's seats at a time (each table's claims written together, then given up), keeps `held`
// of them at its tables, and Redis holds besides `stale` records of this server that the run
// settled long ago (an older copy of its data). The tables write `due` more while Redis refuses
// connections (a long outage): those are due, a table's seats together, when the loss is noted.
// Then the catch-up runs as the server runs it, a queued task per turn of the event loop: the
// longest turn and the total, the turns, and the memory the run keeps for its records once they
// are settled.
//
// Needs the private Redis (scripts/services start); writes under a server id of its own and
// deletes what it wrote.
#include <benchmark/benchmark.h>
#include <glog/logging.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "Common/RedisWrapper.h"
#include "src/ServerGlobals.h"
#include "src/money/AccountStore.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "support/port_lease.h"
#include "support/service_endpoints.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSeats = 9;
constexpr int kClub = 1;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

size_t HeapInUse() { return mallinfo2().uordblks; }

// The claims of one table of kSeats players from `first_mid` on.
std::vector<AccountStore::TableFund> Table(int first_mid, fund_type claim) {
  std::vector<AccountStore::TableFund> seats;
  const int64_t table = FundRecords::NewTable();
  for (int seat = 0; seat < kSeats; ++seat) {
    seats.push_back(AccountStore::TableFund::Of(kClub, first_mid + seat, claim, 0, table));
  }
  return seats;
}

bool DeleteAll() {
  std::vector<std::string> keys;
  if (CRedisWrapper::getInstance()->scan(AccountStore::TableFundPattern(), keys) != 0) return false;
  bool deleted = false;
  for (size_t n = 0; n < keys.size(); n += 1000) {
    const std::vector<std::string> some(keys.begin() + n,
                                        keys.begin() + std::min(keys.size(), n + 1000));
    CRedisWrapper::getInstance()->del(some, deleted);
  }
  return true;
}

// The tables write `count` records, a table's seats at a time from `*mid` on, while Redis refuses
// connections (the wrapper pointed at a port nobody listens on): every one is left due. The
// wrapper is then on `cfg`'s Redis again. A line is logged for each record due; they are left
// out here.
void WrittenWhileRedisRefuses(int count, int* mid, redis_cfg cfg) {
  if (count == 0) return;
  const int level = FLAGS_minloglevel;
  FLAGS_minloglevel = google::GLOG_FATAL;
  testsupport::PortLease closed;
  redis_cfg refusing = cfg;
  refusing.port_ = closed.port();
  CRedisWrapper::getInstance()->Init(refusing);
  for (int n = 0; n < count; n += kSeats, *mid += kSeats) FundRecords::StoreAll(Table(*mid, 50));
  CRedisWrapper::getInstance()->Init(cfg);
  FLAGS_minloglevel = level;
}

int InTables(int records) { return (records + kSeats - 1) / kSeats * kSeats; }

// Args: records written and settled over the run, records held at the loss, stale records,
// records due at the loss.
void BM_LossAfterALongRun(benchmark::State& state) {
  testsupport::ServiceEndpoints ep;
  std::string error;
  if (!testsupport::ServiceEndpoints::Load(&ep, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  g_server_id = 900000 + getpid() % 10000;
  redis_cfg cfg;
  cfg.host_ = ep.redis_host;
  cfg.port_ = ep.redis_port;
  cfg.password_ = ep.redis_password;
  CRedisWrapper::getInstance()->Init(cfg);
  const int written = static_cast<int>(state.range(0));
  const int held = static_cast<int>(state.range(1));
  const int stale = static_cast<int>(state.range(2));
  const int due = static_cast<int>(state.range(3));

  for (auto _ : state) {
    FundRecords::ForgetDue();
    if (!DeleteAll()) {
      state.SkipWithError("Redis does not answer");
      return;
    }
    // The run's start-up refund found nothing: every record is this run's.
    FundRecords::SettleLeftoversWith([](const std::string&) { return true; });
    FundRecords::LeftoversListed({});
    const size_t heap_at_start = HeapInUse();
    int mid = 1;
    for (int n = 0; n < written; n += kSeats, mid += kSeats) {
      std::vector<AccountStore::TableFund> table = Table(mid, 100);
      FundRecords::StoreAll(table);
      for (AccountStore::TableFund& seat : table) seat.fund = 0;
      FundRecords::SetAll(table);
    }
    const size_t heap_settled = HeapInUse();
    for (int n = 0; n < held; n += kSeats, mid += kSeats) FundRecords::StoreAll(Table(mid, 50));
    for (int n = 0; n < stale; ++n, ++mid) {
      bool stored = false;
      CRedisWrapper::getInstance()->hmset(AccountStore::TableFundKey(kClub, mid, 0),
                                          {{"player", std::to_string(mid)}, {"fund", "10.0"}},
                                          stored);
    }
    // The event loop: what the catch-up queued while Redis refused runs after the loss is noted.
    std::deque<std::function<void()>> loop;
    MoneyChanges::SetLater([&loop](int, std::function<void()> task) { loop.push_back(task); });
    WrittenWhileRedisRefuses(due, &mid, cfg);
    if (static_cast<int>(FundRecords::DueCount()) != InTables(due)) {
      state.SkipWithError("the records written while Redis refused are not all due");
      return;
    }

    FundRecords::RedisMayHaveLost();
    Clock::time_point start = Clock::now();
    FundRecords::CatchUp();
    Clock::duration longest = Clock::now() - start;
    Clock::duration total = longest;
    int turns = 1;
    while (!loop.empty()) {
      std::function<void()> task = loop.front();
      loop.pop_front();
      start = Clock::now();
      task();
      const Clock::duration took = Clock::now() - start;
      longest = std::max(longest, took);
      total += took;
      ++turns;
    }
    MoneyChanges::SetLater(nullptr);

    std::vector<std::string> left;
    CRedisWrapper::getInstance()->scan(AccountStore::TableFundPattern(), left);
    state.counters["longest_turn_ms"] = Ms(longest);
    state.counters["total_ms"] = Ms(total);
    state.counters["turns"] = turns;
    state.counters["kept_after_settling_kB"] =
        (static_cast<double>(heap_settled) - static_cast<double>(heap_at_start)) / 1024;
    state.counters["records_after"] = static_cast<double>(left.size());
    if (static_cast<int>(left.size()) != InTables(held) + InTables(due)) {
      state.SkipWithError("the records Redis holds after the catch-up are not the held ones");
    }
  }
  FundRecords::ForgetDue();
  DeleteAll();
}

BENCHMARK(BM_LossAfterALongRun)
    ->Args({200000, 0, 0, 0})
    ->Args({200000, 9000, 0, 0})
    ->Args({200000, 9000, 20000, 0})
    ->Args({10000, 100000, 0, 0})
    ->Args({0, 200000, 0, 0})
    ->Args({0, 0, 0, 100000})
    ->Args({0, 0, 0, 200000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
