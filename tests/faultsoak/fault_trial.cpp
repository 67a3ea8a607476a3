#include "faultsoak/fault_trial.h"

#include <chrono>
#include <random>
#include <sstream>
#include <thread>

#include "faultsoak/single_fault.h"
#include "faultsoak/soak_site.h"
#include "faultsoak/table_play.h"
#include "tools/stand_in_gateway.h"

namespace faultsoak {

namespace {

using Clock = std::chrono::steady_clock;

// The tables of a session: one or two, each opened by a member who plays at it, with one or two
// others; member 0 owns the club and only watches his fund.
std::vector<TableSpec> DrawTables(std::mt19937& rng, const SoakSite& site) {
  auto chance = [&rng](int percent) {
    return std::uniform_int_distribution<int>(0, 99)(rng) < percent;
  };
  const int fees[] = {0, 3, 5, 10};
  auto fee = [&] { return fees[std::uniform_int_distribution<int>(0, 3)(rng)]; };
  std::vector<TableSpec> tables;
  TableSpec first;
  first.creator = site.member(1);
  first.players = {site.member(2)};
  first.fee_rate = fee();
  first.league = chance(40);
  const bool two = chance(50);
  if (!two || chance(50)) first.players.push_back(site.member(3));
  tables.push_back(first);
  if (two) {
    TableSpec second;
    second.creator = site.member(4);
    second.players = {site.member(5)};
    second.fee_rate = fee();
    second.league = chance(30);
    if (first.players.size() == 1) second.players.push_back(site.member(3));
    tables.push_back(second);
  }
  return tables;
}

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

// The checks of the money after the restart against the money before the session.
void Check(const Money& before, const Money& after, int league_fees_kept, SoakSite& site,
           TrialResult* result) {
  auto problem = [result](const std::string& line) { result->problems.push_back(line); };
  if (after.FundTotal() != before.FundTotal()) {
    problem("club funds " + before.FundTotal().str(1) + " before, " + after.FundTotal().str(1) +
            " after the restart");
  }
  const long cards_due = before.CardTotal() - league_fees_kept * SoakSite::kLeagueFee;
  if (after.CardTotal() != cards_due) {
    problem("room cards " + std::to_string(after.CardTotal()) + " after the restart, " +
            std::to_string(cards_due) + " due (" + std::to_string(league_fees_kept) +
            " league fees kept)");
  }
  if (!after.records.empty()) problem("records still claim money: " + Join(after.records));
  if (after.unpaid_credits != 0) {
    problem(std::to_string(after.unpaid_credits) + " credits owed still unpaid");
  }
  // What each member holds at the end is what the logger last booked for him (nothing booked:
  // he holds what he began with).
  const std::vector<std::string> funds = site.LastBookedFunds();
  const std::vector<std::string> cards = site.LastBookedCards();
  for (size_t i = 0; i < before.funds.size(); ++i) {
    const decimal_double booked_fund = funds[i].empty() ? before.funds[i] : std::stod(funds[i]);
    if (after.funds[i] != booked_fund) {
      problem("member " + std::to_string(i) + " holds fund " + after.funds[i].str(1) +
              ", the log last booked " + booked_fund.str(1));
    }
    const long booked_cards = cards[i].empty() ? before.cards[i] : std::stol(cards[i]);
    if (after.cards[i] != booked_cards) {
      problem("member " + std::to_string(i) + " holds " + std::to_string(after.cards[i]) +
              " cards, the log last booked " + std::to_string(booked_cards));
    }
  }
  const std::vector<std::string> sql_errors = site.gateway().SqlErrors();
  if (!sql_errors.empty()) problem("a record did not run: " + sql_errors.front());
}

}  // namespace

TrialResult RunTrial(const testsupport::ServiceEndpoints& ep, unsigned seed, int slot,
                     const TrialOptions& options) {
  TrialResult result;
  result.seed = seed;
  std::mt19937 rng(seed);
  const int play_type = std::uniform_int_distribution<int>(0, 1)(rng) == 0 ? 23 : 24;
  std::ostringstream log;
  SoakSite site(ep, slot);
  std::string error;
  if (!site.Open(play_type, &error) || !site.StartServer(true, &error)) {
    result.problems.push_back("the trial could not begin: " + error);
    result.detail = site.ServerLogs();
    return result;
  }
  const std::vector<TableSpec> tables = DrawTables(rng, site);
  Fault fault = DrawFault(rng, options.session_s);
  if (options.kind) fault.kind = *options.kind;
  log << "seed " << seed << ": play type " << play_type << ", " << tables.size()
      << " tables; fault: " << fault.Describe() << "\n";
  const Money before = site.Count();

  TablePlay play(site.gateway(), site.club(), play_type, rng(), log);
  FaultHand hand(site);
  const Clock::time_point start = Clock::now();
  const Clock::time_point strike_at =
      start + std::chrono::milliseconds(static_cast<int>(fault.at_s * 1000));
  const Clock::time_point end =
      start + std::chrono::milliseconds(static_cast<int>(options.session_s * 1000));
  // The fault comes at its moment whatever the session is doing then, opening tables included.
  std::thread striker([&] {
    std::this_thread::sleep_until(strike_at);
    hand.Strike(fault);
  });
  std::vector<int> members;
  for (int i = 1; i < SoakSite::kMembers; ++i) members.push_back(site.member(i));
  play.LogIn(members);
  for (const TableSpec& table : tables) play.Open(table);
  std::uniform_int_distribution<int> percent(0, 99);
  while (Clock::now() < end &&
         site.server()->WaitExit(std::chrono::milliseconds(0)) == -1) {
    play.Step(percent(rng) < 10);
    hand.Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  striker.join();
  const int league_fees_kept = play.LeagueTablesPastTheirFirstHand();
  hand.Lift();
  const int stopped = site.StopServer(30);
  result.fault = fault.Describe() + (hand.Landed() ? "" : " (it never reached the server)");
  log << "stopped with " << stopped << "; restart\n";

  if (!site.StartServer(false, &error)) {
    result.problems.push_back("the restart failed: " + error);
  } else {
    const Money after = site.Count();
    const int final_stop = site.StopServer(20);
    site.gateway().WaitForRecords(std::chrono::seconds(10));
    Check(before, after, league_fees_kept, site, &result);
    if (final_stop != 0) {
      result.problems.push_back("the restarted server stopped with " + std::to_string(final_stop));
    }
  }
  if (!result.ok()) result.detail = log.str() + site.ServerLogs();
  return result;
}

}  // namespace faultsoak
