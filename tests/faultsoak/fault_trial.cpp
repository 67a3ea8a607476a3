#include "faultsoak/fault_trial.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <thread>

#include "faultsoak/hundred_play.h"
#include "faultsoak/lottery_play.h"
#include "faultsoak/single_fault.h"
#include "faultsoak/soak_site.h"
#include "faultsoak/table_play.h"
#include "tools/stand_in_gateway.h"

namespace faultsoak {

namespace {

using Clock = std::chrono::steady_clock;

// How long the session goes on after a fault aimed at a moment of insurance: past the hand's
// settlement, when the premiums are collected, even when a flop's offer is followed by the
// turn's.
constexpr std::chrono::seconds kAfterAnAimedFault(8);

// More than all the chips a session's tables see.
constexpr double kInsurerFund = 100000;
// What the server logs when the creator's fund could not be debited for the outs of a round.
constexpr char kSystemInsures[] = "the creator's fund could not pay the insurance";

// The tables of a session: one or two, each opened by a member who plays at it, with one or two
// others; an insured table with two others is only watched by its creator, its insurer (all are
// insured when `insured`). Member 0 owns the club and only watches his fund.
std::vector<TableSpec> DrawTables(std::mt19937& rng, const SoakSite& site, bool insured) {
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
  first.insurance = chance(50) || insured;
  const bool two = chance(50);
  if (!two || chance(50) || first.insurance) first.players.push_back(site.member(3));
  first.creator_watches = first.insurance;
  tables.push_back(first);
  if (two) {
    TableSpec second;
    second.creator = site.member(4);
    second.players = {site.member(5)};
    second.fee_rate = fee();
    second.league = chance(30);
    second.insurance = chance(50) || insured;
    if (first.players.size() == 1) second.players.push_back(site.member(3));
    // With one other player the creator plays, and the table is dealt uninsured hands.
    second.creator_watches = second.insurance && second.players.size() == 2;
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
void Check(const Money& before, const Money& after, FeesKept league_fees, SoakSite& site,
           TrialResult* result) {
  auto problem = [result](const std::string& line) { result->problems.push_back(line); };
  if (after.Whole() != before.Whole()) {
    problem("club funds " + before.FundTotal().str(1) + " before, " + after.FundTotal().str(1) +
            " after the restart; pools " + before.pools.str(1) + " before, " +
            after.pools.str(1) + " after; " + (after.left - before.left).str(1) +
            " booked as gone to fees and system bankers");
  }
  const long most_due = before.CardTotal() - league_fees.least * SoakSite::kLeagueFee;
  const long least_due = before.CardTotal() - league_fees.most * SoakSite::kLeagueFee;
  if (after.CardTotal() < least_due || after.CardTotal() > most_due) {
    const auto range = [](long least, long most) {
      return std::to_string(least) + (least == most ? "" : " to " + std::to_string(most));
    };
    problem("room cards " + std::to_string(after.CardTotal()) + " after the restart, " +
            range(least_due, most_due) + " due (" + range(league_fees.least, league_fees.most) +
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

// The play of the session: the game drawn, with what it plays at; what the fault may aim at
// in *draw (the money statements of the game, whether a table is offered insurance).
std::unique_ptr<SessionPlay> DrawPlay(std::mt19937& rng, int play_type, SoakSite& site,
                                      bool insured, FaultDraw* draw, std::ostream& log) {
  draw->markers = MoneyStatements(play_type, false);
  std::vector<int> members;
  for (int i = 1; i < SoakSite::kMembers; ++i) members.push_back(site.member(i));
  if (play_type == kHundred) {
    const int fee = std::uniform_int_distribution<int>(0, 1)(rng) * 5;
    return std::make_unique<HundredPlay>(site.gateway(), site.club(), members, fee, rng(), log);
  }
  if (play_type == kLottery) {
    return std::make_unique<LotteryPlay>(site.gateway(), members, rng(), log);
  }
  const std::vector<TableSpec> tables = DrawTables(rng, site, insured);
  std::vector<int> creators;
  bool league = false;
  for (const TableSpec& table : tables) {
    creators.push_back(table.creator);
    league = league || table.league;
    if (table.creator_watches && draw->insurer == 0) {
      draw->insurer = table.creator;
      draw->club = site.club();
    }
    // The insurer of a round is the creator only when his fund covers what the round insures
    // (and the system when a store refuses his debit): the creator's rounds move money
    // between members, which is what the checks follow most closely.
    if (table.insurance) site.SetFund(table.creator, kInsurerFund);
  }
  draw->markers = MoneyStatements(play_type, league);
  site.SetTableCreators(creators);
  return std::make_unique<TablePlay>(site.gateway(), site.club(), play_type, members, tables,
                                     rng(), log);
}

// Once the server is up again: no record claims money and no credit is owed any more, or the
// time of `patience` ran out; the money then.
Money Settled(SoakSite& site, std::chrono::seconds patience) {
  const Clock::time_point until = Clock::now() + patience;
  Money money = site.Count();
  while ((!money.records.empty() || money.unpaid_credits != 0) && Clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    money = site.Count();
  }
  return money;
}

}  // namespace

double SessionSeconds(int play_type, const TrialOptions& options) {
  if (play_type == kHundred) return options.session_s * 6;
  if (play_type == kLottery) return options.session_s * 10;
  return options.session_s;
}

TrialResult RunTrial(unsigned seed, const TrialOptions& options) {
  TrialResult result;
  result.seed = seed;
  std::mt19937 rng(seed);
  const int games[] = {kHoldem, kOmaha, kHundred, kLottery};
  const int play_type = options.play_type != 0
                            ? options.play_type
                            : games[std::uniform_int_distribution<int>(0, 3)(rng)];
  result.play_type = play_type;
  const double session_s = SessionSeconds(play_type, options);
  std::ostringstream log;
  SoakSite site;
  std::string error;
  if (!site.Open(play_type, &error) || !site.StartServer(true, &error)) {
    result.problems.push_back("the trial could not begin: " + error);
    result.detail = site.ServerLogs();
    return result;
  }
  FaultDraw draw;
  draw.session_s = session_s;
  draw.kind = options.kind;
  draw.moment = options.moment;
  std::unique_ptr<SessionPlay> play =
      DrawPlay(rng, play_type, site, options.moment.has_value(), &draw, log);
  const Fault fault = DrawFault(rng, draw);
  log << "seed " << seed << ": play type " << play_type << ", " << session_s
      << " s; fault: " << fault.Describe() << "\n";
  const Money before = site.Count();

  FaultHand hand(site);
  const Clock::time_point start = Clock::now();
  const Clock::time_point strike_at =
      start + std::chrono::milliseconds(static_cast<int>(fault.at_s * 1000));
  const Clock::time_point end =
      start + std::chrono::milliseconds(static_cast<int>(session_s * 1000));
  std::vector<int> members;
  for (int i = 0; i < SoakSite::kMembers; ++i) members.push_back(site.member(i));
  // A fault aimed at a moment of insurance ends the session a little after it strikes.
  std::atomic<Clock::rep> play_until{end.time_since_epoch().count()};
  std::atomic<bool> moment_came{false};
  // Written by the striker, read once it has joined.
  std::optional<Undoing> undoing;
  // The fault comes at its moment whatever the session is doing then, opening tables included.
  std::thread striker([&] {
    if (fault.moment) {
      while (Clock::now() < strike_at && !moment_came) {
        moment_came = InsuranceMomentCame(site.gateway(), members, *fault.moment);
        if (!moment_came) std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(fault.after_ms));
      play_until = (Clock::now() + kAfterAnAimedFault).time_since_epoch().count();
    } else {
      std::this_thread::sleep_until(strike_at);
    }
    if (fault.kind != FaultKind::kRedisRefusesIntoRestart) return hand.Strike(fault);
    Undoing told;
    told.before = HandStartsSeen(site.gateway(), members);
    hand.Strike(fault);
    told.after = HandStartsSeen(site.gateway(), members);
    undoing = told;
  });
  play->Begin();
  std::uniform_int_distribution<int> percent(0, 99);
  while (Clock::now().time_since_epoch().count() < play_until &&
         site.server()->WaitExit(std::chrono::milliseconds(0)) == -1) {
    play->Step(percent(rng) < 10);
    hand.Tick();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  striker.join();
  result.play = play->Summary();
  hand.Lift();
  const int stopped = site.StopServer(30);
  result.fault = fault.Describe() + (fault.moment && !moment_came ? ", which never came" : "") +
                 hand.Reached();
  log << "stopped with " << stopped << "; restart\n";

  if (options.moment && !moment_came) {
    result.problems.push_back("the insurance moment the fault was aimed at never came");
  }
  if (!site.StartServer(false, &error)) {
    result.problems.push_back("the restart failed: " + error);
  } else {
    // A Redis fault lasting into the restart leaves what the start-up refund could not settle
    // to the retry, once Redis takes writes again.
    hand.Outlast();
    const Money after = Settled(site, std::chrono::seconds(LastsIntoRestart(fault.kind) ? 30 : 0));
    const int final_stop = site.StopServer(20);
    site.gateway().WaitForRecords(std::chrono::seconds(10));
    // Counted now: a hand start that a held store delayed may come after the session's end.
    const FeesKept league_fees = play->LeagueFeesKept(undoing ? &*undoing : nullptr);
    Check(before, after, league_fees, site, &result);
    if (!result.ok() && site.ServerLogs().find(kSystemInsures) != std::string::npos) {
      result.problems.push_back(
          "the system, not the creator, insured a round: counted as the rooms' summaries tell it");
    }
    if (final_stop != 0) {
      result.problems.push_back("the restarted server stopped with " + std::to_string(final_stop));
    }
  }
  if (!result.ok() || options.verbose) result.detail = log.str() + site.ServerLogs();
  return result;
}

}  // namespace faultsoak
