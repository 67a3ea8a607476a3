#pragma once
// Prunes the bookkeeping rows of money changes once nothing can ask for them any more, so that
// `money_changes` (a row per change) and `owed_credits` (a row per credit owed while Redis was
// away) do not grow for ever. Every row is kept for the retention the operator sets (cfg.xml
// `money_rows` `retention_days`, 7 by default; below 1 nothing is pruned) and, past it, for as
// long as something may still read it:
// - A change's row that says applied is what a look-up of its id answers
//   (AccountStore::ResolveChange); once it is gone, a look-up voids the id and answers "not
//   applied", which would pay or refund that money again. So it goes only once its record went
//   out (`recorded`: an unrecorded one is what the next start records, RecordLeftChanges), and
//   only while no fund record of this server names it (its "pending" field: the start-up refund
//   and a table taking the record over look that id up, FundRecords) and no unpaid credit owed
//   names it as the change that pays it (OwedCredits looks that one up before paying).
// - A voided row (`applied` 0) is the fence that keeps a late copy of its change from
//   committing. Past the retention no copy is on its way any more (a statement in flight
//   reaches the server within the links' time-outs, or never), and a later look-up of the id
//   voids it again with the same answer; the rows named as above stay all the same.
// - A row of `owed_credits` is money owed until it is paid: only paid rows go.
// A server prunes its own rows only (change ids "<server id>-...", `server_id`), and only while
// its money layer holds nothing in hand (MoneyChanges::Count() is 0: no change being found out,
// no credit owed in memory, no payment, fund record, mark or record an earlier run left waiting
// for the money retry), which is never before the start-up refund has settled the records an
// earlier run left.
//
// A pass reads the changes the fund records name on the event loop (one SCAN, one round trip),
// then deletes on the record worker in batches of kBatch rows, each statement a transaction of
// its own so that none holds its locks long; a backlog goes kBatchesPerJob batches at a time,
// the worker running the jobs posted meanwhile in between, each next job after the same checks.
//
// Event-loop thread only.

#include <boost/asio/io_service.hpp>
#include <boost/asio/steady_timer.hpp>
#include <chrono>
#include <functional>

class MoneyRowsPruner {
 public:
  static constexpr int kBatch = 500;
  static constexpr int kBatchesPerJob = 20;
  static constexpr std::chrono::minutes kPassEvery{10};

  // Passes on `ios`, which must outlive this.
  explicit MoneyRowsPruner(boost::asio::io_service& ios) : timer_(ios) {}
  MoneyRowsPruner(const MoneyRowsPruner&) = delete;
  MoneyRowsPruner& operator=(const MoneyRowsPruner&) = delete;

  // Runs a pass every kPassEvery from now on, over the retention `retention_days` answers then
  // (the operator's setting as the last load of the configuration left it). Destroying this
  // ends them (a job already posted to the worker finishes its batches).
  void Start(std::function<int()> retention_days);

  // One pass now over the rows older than `retention_days` days: true when it began, false when
  // it did not (a retention below 1, something in the money layer's hands, the fund records not
  // read). The deletions run on the record worker, at once while it is not started.
  static bool Pass(int retention_days);

 private:
  void Arm();

  boost::asio::steady_timer timer_;
  std::function<int()> retention_days_;
};
