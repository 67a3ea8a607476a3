#pragma once
// A money path stopped between each pair of its steps, on the players' real accounts
// (MoneyFaults): a store laid over the installed one takes what a kill -9 would leave just
// before and just after every step (each change of a fund or of room cards, each round trip of
// fund records written, each record deleted), and the test marks the quiet moments between its
// requests. Each stop is then put back in turn, as if the process had died there, and the next
// start's refund runs: every stop must leave no record, pay nothing twice, and leave every
// account and pool exactly as a stop at the nearest quiet moment before or after it does. The
// records of money changes the process sent up to the stop, with those of the next start, must
// add up to what each account moved from the path's start (MoneyRecords), and at a quiet stop
// to what each other holding the records' reading names moved as well.
//
//   MoneySteps steps(&money, {[&] { return PoolsPutBack(); }, [&] { return Pools(); }});
//   steps.Begin();  ... a request ...  steps.Mark("dealt");  ... more ...  steps.End();
//   steps.ExpectEachStopAsAQuietOne(MoneySteps::Total::kKept);
//   ... the accounts as the path's end leaves them ...

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "harness/money_faults.h"
#include "harness/money_records.h"

namespace roomtest {

class MoneySteps {
 public:
  // What the next start leaves, by name: "fund <mid>" and "cards <mid>" of every account opened
  // on the MoneyFaults, and "fund <name>" of every other holding.
  using Holdings = std::map<std::string, fund_type>;

  // What else holds money beside the players' accounts and records (a room's pools).
  struct Others {
    // Statements that put it back, run on the test's database, as it is at the moment they are
    // made.
    std::function<std::vector<std::string>()> put_back;
    // What it holds now, by name.
    std::function<std::map<std::string, fund_type>()> held;
  };

  // `money` (not owned) must outlive this. The store is laid over the installed one from now
  // until the destructor, which puts that one back; it watches nothing before Begin. The
  // records are read as `reading` says for the room's kind (MoneyRecords).
  explicit MoneySteps(MoneyFaults* money, Others others = {}, MoneyRecords::Reading reading = {});
  ~MoneySteps();
  MoneySteps(const MoneySteps&) = delete;
  MoneySteps& operator=(const MoneySteps&) = delete;

  // Takes the first quiet stop (before the path's first step), then one before and one after
  // each step until End, which takes the last quiet one (after the path).
  void Begin();
  void End();
  // Takes a quiet stop now, between two requests of the path, named `what`.
  void Mark(const std::string& what);

  // How many stops were taken, and what each came before or after ("after fund -20.0 of 4001").
  size_t size() const { return stops_.size(); }
  const std::string& Name(size_t stop) const { return stops_.at(stop).name; }
  // The process died at stop `stop`: the accounts, the records, the applied changes' rows and
  // the others are put back as they were then, and what it kept in memory is gone.
  void DiedAt(size_t stop);
  // The quiet stops a process dying at `stop` may be taken for: the last quiet one at or before
  // it and the first at or after it (one when `stop` is quiet).
  std::vector<size_t> QuietAround(size_t stop) const;

  // Whether every unit (fund, cards) adds up, at every stop, to what it does at the first:
  // kKept for a path whose money never leaves the accounts and pools (a table's); kMayChange
  // where the house wins or pays (a system banker).
  enum class Total { kMayChange, kKept };
  // Replays every stop in order (DiedAt, then the next start) and expects each to settle every
  // record, leave nothing to pay twice, and leave the holdings exactly as one of its quiet
  // stops does; the first (before the path) leaves every account as it was opened. The last
  // one replayed is the path's end, so the accounts then stand as the path leaves them.
  void ExpectEachStopAsAQuietOne(Total total);

 private:
  class Watch;
  struct Stop {
    std::string name;
    bool quiet = false;
    MoneyFaults::Image image;
    std::vector<std::string> others;
    MoneyRecords::Mark records;  // the records sent by then
  };
  // Takes a stop named `name`.
  void Take(std::string name, bool quiet);
  // The process died at `stop` and started again: what it holds after the refund. Expects the
  // records sent up to the stop and by the start to tell how every account moved since Begin,
  // and at a quiet stop every other holding the records' reading names.
  Holdings StoppedAt(size_t stop);

  MoneyFaults* money_;
  Others others_;
  std::map<std::string, fund_type> others_began_;  // what the others held at Begin
  MoneyRecords records_;
  std::unique_ptr<Watch> watch_;
  AccountStore* previous_ = nullptr;
  std::vector<Stop> stops_;
};

}  // namespace roomtest
