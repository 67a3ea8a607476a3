#pragma once
// The records of money changes (gold_log for club funds, card_log for room cards) as an operator
// reconciles them with the accounts: the logger service stands in here (SqlCapture), running
// every record the server sends against the real schema of the application log database (a
// copy of its tables of this process's own, on the services' MariaDB, whatever server the
// accounts live on), and the rows are summed per player and unit. Between
// two quiet moments the rows of a player's account changes must add up to exactly what his account
// moved: a change that did not commit has no row, one that did has exactly one, whoever found it
// made.
//
//   MoneyRecords records(&money, MoneyRecords::Reading::PokerTables(creator));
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
#include "tools/mariadb_runner.h"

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

  // How an operator tells a player's account changes from the rows a room writes beside them
  // about the chips at its tables, under the same occasion codes and in the same form:
  // - a hand's result (type 15) moves chips in the poker rooms, the account in the hundred
  //   room: by the kind of room;
  // - a service fee (type 17) credited to its receiver moves his account; one taken from a
  //   winner's chips or shared out to a hand's losers is a negative row that moves none: by sign;
  // - insurance (type 19) moves the account of the table's insurer, its creator, who pays the
  //   payouts and receives the premiums; the buyer's rows tell his premium leaving and his
  //   payout reaching his chips: by player (a creator never buys insurance at his own table).
  // Money held outside the players' accounts (a room's pools) is told by the rows of one id
  // under its own occasion codes: the system's (0) as the hundred room books its jackpot (63)
  // and reservoir (62).
  struct Holding {
    int mid = 0;
    std::set<int> occasions;
  };
  struct Reading {
    std::set<int> table_results;  // occasion codes whose rows tell a result at the table
    std::set<int> insurers;       // players whose insurance rows are their account's
    // By name, the other holdings whose gold_log rows tell how they moved.
    std::map<std::string, Holding> holdings;
    // The tables of hold'em, Omaha and Big Pineapple created by `creator`.
    static Reading PokerTables(int creator);
    // The hundred room's pools in club fund: "jackpot" and "reservoir".
    static Reading HundredPools();
  };

  // Records of the accounts opened on `money` (not owned; it must outlive this), read as
  // `reading` says.
  MoneyRecords(MoneyFaults* money, Reading reading);
  ~MoneyRecords();
  MoneyRecords(const MoneyRecords&) = delete;
  MoneyRecords& operator=(const MoneyRecords&) = delete;

  // Whether the stand-in logger reached the database; error() says why not.
  bool Started() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // The copy of the log tables the records run on: a next start in a process of its own logs
  // there too (MoneyFaults::RestartInANewProcess).
  const std::string& database() const { return database_; }

  Mark Now();
  // What the rows in `spans` record as changed, by "fund <mid>" and "cards <mid>", for every
  // account opened on the MoneyFaults, and by "fund <name>" for every holding the reading names
  // (0 where nothing is recorded).
  std::map<std::string, fund_type> Logged(const std::vector<Span>& spans);
  // The gold_log rows in `spans` that `where` (a condition on the table's columns) selects, one
  // "mid <mid> type <type> change <change>" line each; "" when there are none.
  std::string FundRows(const std::vector<Span>& spans, const std::string& where);
  // The same of the card_log rows.
  std::string CardRows(const std::vector<Span>& spans, const std::string& where);
  // The records sent since `from` tell exactly how every account opened on the MoneyFaults moved
  // since `before` (the accounts then; one opened later, from what it was opened with), and how
  // each holding of `holdings_moved` (by name) moved where the records name it: one record for
  // each change made, none for one that was not, and none for a change of nothing
  // (expectations of the running test).
  void ExpectLoggedAsMoved(const Mark& from, const std::map<int, MoneyFaults::Account>& before,
                           const std::map<std::string, fund_type>& holdings_moved = {});
  // The records the database refused, one line each ("" when every one ran).
  std::string Failures() const { return logger_.Failures(); }

 private:
  // The sum of `table`'s `change` column in `spans` by player, over the rows of account changes
  // alone (reading_).
  std::map<int, fund_type> Sums(const std::string& table, const std::vector<Span>& spans,
                                bool funds);
  // The sum of the gold_log rows of `holding` in `spans`.
  fund_type HoldingSum(const Holding& holding, const std::vector<Span>& spans);
  // The rows of `table` (gold_log or card_log) in `spans` that `where` selects, as FundRows.
  std::string Rows(const std::string& table, const std::vector<Span>& spans,
                   const std::string& where);
  // The condition on `id` that selects the rows in `spans` of a table of funds or of cards.
  static std::string Within(const std::vector<Span>& spans, bool funds);

  MoneyFaults* money_;
  Reading reading_;
  std::string database_;  // this process's copy of the log tables
  standin::MariaDbRunner admin_;  // on the services' MariaDB, where the copy is
  SqlCapture logger_;
  std::string error_;
};

}  // namespace roomtest
