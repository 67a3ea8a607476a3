#pragma once
// The records of money changes (gold_log for club funds, card_log for room cards) as an operator
// reconciles them with the accounts: the logger service stands in here (SqlCapture), running
// every record the server sends against the real schema of the application log database (a
// copy of its tables of this process's own), and the rows are summed per player and unit. Between
// two quiet moments the rows of a player's account changes must add up to exactly what his account
// moved: a change that did not commit has no row, one that did has exactly one, whoever found it
// made.
//
//   MoneyRecords records(&money, {Tracer::emGameWin});
//   const MoneyRecords::Mark from = records.Now();
//   ... changes ...
//   records.Logged({{from, records.Now()}})  // "fund <mid>", "cards <mid>" of every account

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Common/decimal_double.h"
#include "harness/money_faults.h"
#include "harness/sql_capture.h"

namespace roomtest {

class MoneyRecords {
 public:
  // The last row of each record table at a moment.
  struct Mark {
    long long funds = 0;
    long long cards = 0;
  };
  // The rows after one mark up to another.
  using Span = std::pair<Mark, Mark>;

  // Records of the accounts opened on `money` (not owned; it must outlive this). A room records
  // beside its account changes what happens to the chips at its tables: rows of the types in
  // `table_results` (a hand's result in the poker rooms) tell no change of an account, and
  // neither do a fee taken from a winner's chips or shared out to a hand's losers (a negative
  // change of type 17) nor an insurance payout onto the buyer's chips (a positive one of 19).
  MoneyRecords(MoneyFaults* money, std::set<int> table_results);
  ~MoneyRecords();
  MoneyRecords(const MoneyRecords&) = delete;
  MoneyRecords& operator=(const MoneyRecords&) = delete;

  // Whether the stand-in logger reached the database; error() says why not.
  bool Started() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  Mark Now();
  // What the rows in `spans` record as changed, by "fund <mid>" and "cards <mid>", for every
  // account opened on the MoneyFaults (0 where nothing is recorded).
  std::map<std::string, fund_type> Logged(const std::vector<Span>& spans);
  // The records the database refused, one line each ("" when every one ran).
  std::string Failures() const { return logger_.Failures(); }

 private:
  // The sum of `table`'s `change` column in `spans` by player, rows that tell a table's result
  // left out.
  std::map<int, fund_type> Sums(const std::string& table, const std::vector<Span>& spans,
                                bool funds);

  MoneyFaults* money_;
  std::set<int> table_results_;
  std::string database_;  // this process's copy of the log tables
  SqlCapture logger_;
  std::string error_;
};

}  // namespace roomtest
