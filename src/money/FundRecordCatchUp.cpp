// The catch-up of the fund records: what is due written before any other record operation, a
// bounded round trip at a time, and the sweep a loss calls for. Most catch-ups are one round
// trip (a few records that fell due while Redis was away, written before anything else); one that
// is more (a loss noted with many records held, a long outage) goes on a round trip per turn of
// the event loop, so that the loop never waits for more than one bounded round trip of it at
// once, while the money paths that need a record wait for the catch-up, as for a Redis that is
// away. The sweep goes on the same way beside them: the records it deletes are nobody's claim.
// While Redis cannot be reached (its link down, the connection refused, or taken for away by its
// watch) neither tries: every try would fail at once, and a step queued on the loop would queue
// the next as fast as the loop turns. They wait for the server to run the catch-up again once
// Redis answers.
#include "src/money/FundRecords.h"

#include <utility>
#include <vector>

#include "Common/func_log.h"
#include "src/money/FundRecordState.h"
#include "src/money/MoneyChanges.h"

using namespace fund_records;

namespace {

// What one round trip of the catch-up may carry: records written (one unit each) and records read
// first (kReadCost each: an addition or a fold is made whole on what the record holds, one read
// apiece). About 10 ms of the loop's time on a loopback Redis.
constexpr size_t kStepUnits = 2000;
constexpr size_t kReadCost = 32;

enum class Step { kDone, kMore, kFailed };

size_t CostOf(const Wanted& wanted) {
  return wanted.add || !wanted.fold.empty() ? kReadCost : 1;
}

// The due records the next step writes: every one when they fit in it; else records written
// together as a whole, oldest first, then records due on their own, up to what a step carries (a
// group larger than that goes alone). Taken from the front of the catch-up's order: what it
// costs is what the step writes, and at most one group more.
std::vector<RecordId> NextSlice() {
  const DueRecords::Order& order = Due().order();
  std::vector<RecordId> slice;
  size_t units = 0;
  auto next = order.begin();
  while (next != order.end() && next->first != DueRecords::kAlone) {
    auto group_end = next;
    size_t cost = 0;
    for (; group_end != order.end() && group_end->first == next->first; ++group_end) {
      cost += CostOf(Due().at(group_end->second));
    }
    if (!slice.empty() && units + cost > kStepUnits) return slice;
    for (; next != group_end; ++next) slice.push_back(next->second);
    units += cost;
  }
  for (; next != order.end(); ++next) {
    if (!slice.empty() && units >= kStepUnits) break;
    slice.push_back(next->second);
    units += CostOf(Due().at(next->second));
  }
  return slice;
}

// Whether Redis can be reached to write what is due or sweep. When it cannot, the catch-up waits
// for the server to run it again once Redis is back (CRedisWrapper::SetCatchUp: after a
// reconnection, or once its watch sees Redis answer), and says so once an outage.
bool Reached() {
  if (AccountStore::Get().RecordsReachable()) {
    Unreached() = false;
    return true;
  }
  if (!Unreached()) {
    FLOG(ERROR) << "fund records wait for Redis to be reached again, records due:" << Due().size()
                << (Rewriting().pending ? ", every record of this run to be written again" : "")
                << (SweepDue() ? ", the others to be swept" : "");
  }
  Unreached() = true;
  return false;
}

// Writes the next slice of what is due in one round trip, and with it, after a loss, as many of
// the records still to be written again as the round trip has room for.
Step WriteDue() {
  const std::vector<RecordId> slice = Due().empty() ? std::vector<RecordId>() : NextSlice();
  size_t units = 0;
  for (const RecordId& id : slice) units += CostOf(Due().at(id));
  std::vector<RecordId> again;
  Rewrite next = Rewriting();
  if (next.pending) {
    auto asked = Asked().lower_bound(next.next);
    for (; asked != Asked().end() && units < kStepUnits; ++asked) {
      if (!ToRewrite(asked->first)) continue;
      again.push_back(asked->first);
      ++units;
    }
    next.pending = asked != Asked().end();
    if (next.pending) next.next = asked->first;
  }
  std::vector<AccountStore::TableFund> writes;
  for (const RecordId& id : slice) {
    // An addition or a fold read is due from now on as the whole write it makes.
    Wanted due = Due().at(id);
    std::optional<AccountStore::TableFund> write;
    const bool read = Resolve(id, &due, &write);
    Due().Set(id, due);
    if (!read) return Step::kFailed;
    if (write) writes.push_back(*write);
  }
  for (const RecordId& id : again) {
    Wanted whole = AsAsked(Asked().at(id));
    std::optional<AccountStore::TableFund> write;
    if (!Resolve(id, &whole, &write)) return Step::kFailed;
    if (write) writes.push_back(*write);
  }
  if (!writes.empty() && !Send(writes)) return Step::kFailed;
  for (const RecordId& id : slice) Due().Erase(id);
  Rewriting() = next;
  return NothingDue() ? Step::kDone : Step::kMore;
}

// One round trip of the sweep: the stale records the last page found deleted (those still
// stale: a table may have written one since), or else the next page listed.
Step SweepStep() {
  Sweep& sweep = Sweeping();
  if (!sweep.found.empty()) {
    std::vector<AccountStore::TableFund> deletes;
    for (const RecordId& id : sweep.found) {
      if (!Stale(id)) continue;
      deletes.push_back(Record(id, 0));
      deletes.back().remove = true;
    }
    if (!deletes.empty() && !Send(deletes)) return Step::kFailed;
    sweep.deleted += deletes.size();
    sweep.found.clear();
  } else {
    std::string cursor = sweep.cursor;
    std::vector<std::string> keys;
    if (AccountStore::Get().ListTableFunds(&cursor, &keys) != 0) return Step::kFailed;
    for (const std::string& key : keys) {
      RecordId id{};
      // Only a key exactly as this server writes it, which the pattern alone does not ensure.
      if (RecordIdOf(key, &id) && Stale(id)) sweep.found.insert(id);
    }
    sweep.cursor = cursor;
    sweep.listed = cursor == "0";
  }
  if (!sweep.listed || !sweep.found.empty()) return Step::kMore;
  sweep.pending = false;
  FLOG(INFO) << "fund records swept after Redis may have lost them, stale records deleted:"
             << sweep.deleted;
  return Step::kDone;
}

// Starts the sweep when it is due, not under way and Redis can be reached: a round trip a turn of
// the event loop (all now when there is no loop), until it is done or a round trip fails (the
// next catch-up starts it again where it stopped).
void SweepWhenDue() {
  if (!SweepDue() || Queued().sweep || !Reached()) return;
  Queued().sweep = MoneyChanges::Soon([] {
    // Queued until its round trip is over: the catch-up that Redis runs before it must not queue
    // another step meanwhile.
    const Step step = SweepStep();
    Queued().sweep = false;
    if (step == Step::kMore) SweepWhenDue();
  });
  if (Queued().sweep) return;
  while (SweepStep() == Step::kMore) {
  }
}

// The catch-up, from a turn of the event loop queued for its next slice (`queued`), or from a
// caller, which writes at most one slice and only when what is due fits in it: what does not is
// left to the loop from the first slice.
bool CatchUpNow(bool queued) {
  // Each write goes through Redis, whose commands run the catch-up first while it is due: that
  // one is this, already under way, and not done yet.
  static bool running = false;
  if (running) return false;
  // The next slice is the loop's to write; until then the catch-up is not done.
  if (!queued && Queued().slice) return false;
  running = true;
  DueAgainIfLost();
  const size_t work = Due().size() + (Rewriting().pending ? Asked().size() : 0);
  Step step = NothingDue()                     ? Step::kDone
              : !Reached()                     ? Step::kFailed
              : queued || work <= kStepUnits ? WriteDue()
                                               : Step::kMore;
  while (step == Step::kMore) {
    Queued().slice = MoneyChanges::Soon([] {
      Queued().slice = false;
      CatchUpNow(true);
    });
    if (Queued().slice) break;
    step = WriteDue();  // no event loop to go on from: the rest now
  }
  running = false;
  // Stale records are nobody's claim: deleting them holds nothing up.
  SweepWhenDue();
  if (step != Step::kDone) return false;
  // Taken out first: a payment that writes a record comes back here.
  std::vector<std::function<void()>> waiting;
  waiting.swap(Waiting());
  for (const std::function<void()>& pay : waiting) pay();
  return NothingDue();
}

}  // namespace

bool FundRecords::CatchUp() { return CatchUpNow(false); }

void FundRecords::PayWhenWritten(std::function<void()> pay) {
  DueAgainIfLost();
  if (NothingDue() && Waiting().empty()) {
    pay();
    return;
  }
  Waiting().push_back(std::move(pay));
  CatchUp();
}

size_t FundRecords::DueCount() { return Due().size(); }
