#pragma once
// A money path stopped between each pair of its steps, on the players' real accounts
// (MoneyFaults): a store laid over the installed one takes what a kill -9 would leave just
// before and just after every step (each change of a fund or of room cards, each round trip of
// fund records written, each record deleted); the test then puts each of those back in turn,
// as if the process had died there, and runs the next start's refund.
//
//   MoneySteps steps(&money, [&] { return PoolsAsTheyAre(); });
//   steps.Begin();  ... the path ...  steps.End();
//   for (size_t step = 0; step < steps.size(); ++step) {
//     SCOPED_TRACE(steps.Name(step));
//     steps.DiedAt(step);
//     money.Restart();  ... the accounts ...
//   }

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/money_faults.h"

namespace roomtest {

class MoneySteps {
 public:
  // Statements that put back, as it is at the moment they are made, what else holds money
  // beside the players' accounts and records (a room's pools), run on `money`'s database.
  using Others = std::function<std::vector<std::string>()>;

  // `money` (not owned) must outlive this. The store is laid over the installed one from now
  // until the destructor, which puts that one back; it watches nothing before Begin.
  explicit MoneySteps(MoneyFaults* money, Others others = nullptr);
  ~MoneySteps();
  MoneySteps(const MoneySteps&) = delete;
  MoneySteps& operator=(const MoneySteps&) = delete;

  // Takes the first stop (before the path's first step), then one before and one after each
  // step until End, which takes the last (after the path).
  void Begin();
  void End();

  // How many stops were taken, and what each came before or after ("after fund -20.0 of 4001").
  size_t size() const { return stops_.size(); }
  const std::string& Name(size_t stop) const { return stops_.at(stop).name; }
  // The process died at stop `stop`: the accounts, the records, the applied changes' rows and
  // the others are put back as they were then, and what it kept in memory is gone.
  void DiedAt(size_t stop);

 private:
  class Watch;
  struct Stop {
    std::string name;
    MoneyFaults::Image image;
    size_t changes = 0;  // how many of changes_ were made by then
    std::vector<std::string> others;
  };
  // Takes a stop named `name`.
  void Take(std::string name);

  MoneyFaults* money_;
  Others others_;
  std::unique_ptr<Watch> watch_;
  AccountStore* previous_ = nullptr;
  std::vector<Stop> stops_;
  // The ids of the changes the path made, in order, and whether each was applied.
  std::vector<std::pair<std::string, bool>> changes_;
};

}  // namespace roomtest
