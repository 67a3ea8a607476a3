// Many hold'em tables at once on one server program. For 10, 100 and 1000 tables the real
// vantor-game-server runs as a child process on the private services behind the stand-in
// gateway, which plays every client (TableClients): six club members per table buy in, the
// table's creator (a seventh, who hosts without playing) starts, and every player checks or
// calls the moment the turn is his, hand after hand. The tables open all at once (second
// argument 0), so that their hands settle in the same moments, or spread over the length of a
// hand (1), as tables open on a live server.
// Once every table played a hand the run is measured for a minute: hands settled per second
// (hands_per_s), each action's round trip from the call sent to the room's notice of it
// (p50_us, p90_us, p99_us, p999_us, max_us), tables that settled no hand (idle_tables), the
// server's processor time as a share of one core (server_cpu_pct), its resident memory at the
// end of the minute, its growth during it and its growth since before the tables opened per
// table (rss_mb, rss_growth_mb, mb_per_table). From the server's "loop figures" lines: the
// MySQL and Redis round trips its event loop waited for per hand settled (mysql_per_hand,
// redis_per_hand, waits_per_hand) and the share of the loop's time spent waiting
// (blocked_pct).
//
// Then the server is stopped gracefully, which closes every room after its running hand and
// pays every stack back; the run fails when a room keeps the server from exiting, when the
// club's funds do not add up to what they were (the fees go to the creators, members of the
// club too) or when a record the server wrote was no valid SQL. Needs the private
// services (scripts/services start).
#include <benchmark/benchmark.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>

#include "e2esupport/loop_samples.h"
#include "e2esupport/server_rig.h"
#include "table_clients.h"

namespace {

using std::chrono::seconds;

constexpr int kSeats = 6;
constexpr int kFirstMid = 600000;
constexpr int kClub = 64001;
constexpr int kFund = 100000;  // each member's club fund before the run
constexpr auto kWindow = seconds(60);
constexpr auto kPlayingLimit = seconds(300);  // for every table to start and settle a hand
constexpr auto kStopLimit = seconds(300);     // a graceful stop waits for the minute alarm
constexpr auto kHandLength = seconds(20);     // a hand of checks and calls, pauses included

// The members and their club, written afresh.
std::string Members(e2e::ServerSite& site, int members) {
  const std::string first = std::to_string(kFirstMid);
  const std::string last = std::to_string(kFirstMid + members - 1);
  const std::string club = std::to_string(kClub);
  std::string users = "INSERT INTO `user` (`Id`, `Nike`, `NumsCard2`) VALUES ";
  std::string rows =
      "INSERT INTO `club_members` (`club_id`, `mid`, `position`, `club_fund`) VALUES ";
  for (int n = 0; n < members; ++n) {
    const std::string mid = std::to_string(kFirstMid + n);
    users += std::string(n == 0 ? "" : ", ") + "(" + mid + ", 'load" + mid + "', 0)";
    rows += std::string(n == 0 ? "" : ", ") + "(" + club + ", " + mid + ", 0, " +
            std::to_string(kFund) + ")";
  }
  return site.Sql("DELETE FROM `user` WHERE `Id` BETWEEN " + first + " AND " + last + "; " + users +
                  "; DELETE FROM `club_members` WHERE `club_id` = " + club + "; " + rows +
                  "; REPLACE INTO `club` (`club_id`, `club_name`, `creater_mid`, "
                  "`allow_other_create`, `club_stat`, `club_type`) VALUES (" +
                  club + ", 'load', " + first + ", 1, 0, 0);");
}

// The club's funds now less what they were before the run.
std::string FundDrift(e2e::ServerSite& site, int members) {
  return site.Scalar("SELECT ROUND(SUM(`club_fund`) - " +
                     std::to_string(static_cast<int64_t>(members) * kFund) +
                     ", 1) FROM `club_members` WHERE `club_id` = " + std::to_string(kClub) + ";");
}

// What a process has used: its resident memory now and its processor time so far.
struct ProcessUse {
  double rss_mib = 0;
  double cpu_seconds = 0;
};

// Read from /proc; zeros when it cannot be read.
ProcessUse UseOf(pid_t pid) {
  ProcessUse use;
  const std::string proc = "/proc/" + std::to_string(pid);
  std::ifstream status(proc + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) use.rss_mib = std::stod(line.substr(6)) / 1024;
  }
  // utime and stime are the 14th and 15th fields, after the command in parentheses.
  std::ifstream stat(proc + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const size_t after_command = text.rfind(')');
  if (after_command == std::string::npos) return use;
  std::istringstream fields(text.substr(after_command + 2));
  std::string field;
  double ticks = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n >= 14) ticks += std::stod(field);
  }
  use.cpu_seconds = ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
  return use;
}

// Ends a failed run: the server's log is kept for the post-mortem.
void Fail(benchmark::State& state, e2e::ServerRig& rig, const std::string& error) {
  if (rig.process() != nullptr) std::ofstream("holdem_load_server.log") << rig.process()->Log();
  state.SkipWithError(error.c_str());
}

// Waits until `done` or `limit`; false on the limit.
template <typename Done>
bool WaitUntil(Done done, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return true;
}

// Hands that settled within the span.
int64_t HandsWithin(const std::vector<std::chrono::steady_clock::time_point>& settled,
                    const LoopSpan& span) {
  int64_t hands = 0;
  for (const auto& at : settled) hands += at >= span.first.at && at <= span.last.at ? 1 : 0;
  return hands;
}

// The loop's waits per hand and its share of time blocked, over the window.
void CountLoopWaits(benchmark::State& state, e2e::ServerRig& rig,
                    const TableClients::Figures& figures,
                    std::chrono::steady_clock::time_point from,
                    std::chrono::steady_clock::time_point to) {
  const LoopSpan span = SpanWithin(LoopSamples(rig.process()->Log()), from, to);
  const int64_t hands = span.found ? HandsWithin(figures.settled, span) : 0;
  if (hands == 0) return;
  const double mysql = static_cast<double>(span.last.mysql - span.first.mysql);
  const double redis = static_cast<double>(span.last.redis - span.first.redis);
  state.counters["mysql_per_hand"] = mysql / static_cast<double>(hands);
  state.counters["redis_per_hand"] = redis / static_cast<double>(hands);
  state.counters["waits_per_hand"] = (mysql + redis) / static_cast<double>(hands);
  state.counters["blocked_pct"] =
      100 * static_cast<double>(span.last.blocked_us - span.first.blocked_us) / 1e6 /
      span.seconds();
}

void BM_HoldemTables(benchmark::State& state) {
  const int tables = static_cast<int>(state.range(0));
  const bool spread = state.range(1) != 0;
  const int members = tables * (kSeats + 1);
  e2e::ServerRig::Options options;
  options.program = e2e::GameServer();
  options.room_count = tables;
  options.seats = 9;
  e2e::ServerRig rig(options);
  std::string error = rig.error();
  if (error.empty()) error = Members(rig.site(), members);
  if (!error.empty()) return Fail(state, rig, error);

  TableClients::Layout layout;
  layout.tables = tables;
  layout.seats = kSeats;
  layout.first_mid = kFirstMid;
  layout.club = kClub;
  TableClients clients(&rig.gateway(), layout);
  const ProcessUse empty = UseOf(rig.process()->pid());
  clients.Open(spread ? std::chrono::duration_cast<std::chrono::milliseconds>(kHandLength)
                      : std::chrono::milliseconds(0));
  // Every table started and, on the whole, one hand each behind them.
  const bool playing = WaitUntil(
      [&] {
        return !clients.Failure().empty() ||
               (clients.Started() == tables && clients.Hands() >= tables);
      },
      kPlayingLimit);
  if (!clients.Failure().empty() || !playing) {
    error = clients.Failure().empty() ? std::to_string(clients.Started()) + " of " +
                                            std::to_string(tables) + " tables playing"
                                      : clients.Failure();
    return Fail(state, rig, error);
  }

  const pid_t pid = rig.process()->pid();
  TableClients::Figures figures;
  ProcessUse before;
  ProcessUse after;
  std::chrono::steady_clock::time_point from;
  for (auto _ : state) {
    before = UseOf(pid);
    from = std::chrono::steady_clock::now();
    clients.StartMeasuring();
    std::this_thread::sleep_for(kWindow);
    figures = clients.Measured();
    after = UseOf(pid);
    state.SetIterationTime(figures.seconds);
  }
  const auto to = std::chrono::steady_clock::now();
  state.counters["tables"] = tables;
  state.counters["hands_per_s"] = static_cast<double>(figures.hands) / figures.seconds;
  state.counters["p50_us"] = e2e::Percentile(figures.round_trips, 0.50);
  state.counters["p90_us"] = e2e::Percentile(figures.round_trips, 0.90);
  state.counters["p99_us"] = e2e::Percentile(figures.round_trips, 0.99);
  state.counters["p999_us"] = e2e::Percentile(figures.round_trips, 0.999);
  state.counters["max_us"] = e2e::Percentile(figures.round_trips, 1.0);
  state.counters["actions"] = static_cast<double>(figures.round_trips.size());
  state.counters["idle_tables"] = figures.idle_tables;
  state.counters["server_cpu_pct"] =
      100 * (after.cpu_seconds - before.cpu_seconds) / figures.seconds;
  state.counters["rss_mb"] = after.rss_mib;
  state.counters["rss_growth_mb"] = after.rss_mib - before.rss_mib;
  state.counters["mb_per_table"] = (after.rss_mib - empty.rss_mib) / tables;
  CountLoopWaits(state, rig, figures, from, to);

  rig.process()->Signal(SIGUSR1);
  if (rig.process()->WaitExit(kStopLimit) != 0) {
    error = "the server did not close its rooms and exit after a graceful stop";
  } else if (const std::string drift = FundDrift(rig.site(), members); drift != "0.0") {
    error = "the club's funds changed by " + drift;
  } else if (!rig.gateway().WaitForRecords(kStopLimit)) {
    error = "the logger did not run the server's records";
  } else if (!rig.gateway().SqlErrors().empty()) {
    error = "invalid SQL record: " + rig.gateway().SqlErrors().front();
  }
  if (!error.empty()) Fail(state, rig, error);
}
BENCHMARK(BM_HoldemTables)
    ->ArgNames({"tables", "spread"})
    ->ArgsProduct({{10, 100, 1000}, {0, 1}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
