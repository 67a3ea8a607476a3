#pragma once
// The fund records' shared state and the writes that keep Redis in step with it, for the files
// of FundRecords and TableFundBooking alone: what each record is to be and what of that is due,
// the claims each table holds in it, the changes it names, and what Redis is known to hold.
// Everything runs on the event-loop thread; the containers live as long as the process.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Common/decimal_double.h"
#include "src/money/AccountStore.h"
#include "src/money/DueRecords.h"
#include "src/money/EarlierRecords.h"

namespace fund_records {

// What Redis holds of a record as this run last wrote it, where that is known: a write Redis
// confirmed (`confirmed`), or a settled write posted (PostTableFunds), naming no change. A posted
// write that is lost leaves the record naming a change found made beside the claim before it,
// which the start-up refund reads as the same claim. Known no more once a write of the record is
// not confirmed or names a change, never while it is due, and none once Redis may have lost what
// it held (until written again); so a record read for its claim (an addition, a payment, a
// booking) need not be read, and a record Redis confirmed holding what a table is to write need
// not be written again. Once every record under this server's keys is known
// (EarlierRecords::AllKnown), a record of this run's that it neither asked Redis to hold nor owes
// a write is known to be gone, and nothing is kept of it.
struct KnownRecord {
  bool present;
  fund_type claim;
  bool confirmed;
};

// What this run last asked Redis to hold of a record, whole: whether it is there, its claim and
// its pending field as that write left it (a write that leaves the field as it is keeps the one
// before; none when no write of this run set it: an earlier run's). Every write passes through
// Send or Post, which keep it, whether Redis confirmed it or not; a record settled and gone when
// this run takes it over is one asked to be gone; an earlier run's record the start-up refund
// read and could not settle is kept here as read (FundRecords::LeftoverRead). Should Redis lose
// what it held, this is what it is given again (DueAgainIfLost). Once every record under this
// server's keys is known, only the records this run asked to be there are kept: those asked to
// be gone are deleted again, with any other Redis brings back, by the sweep of its keys that
// follows a loss.
struct AskedRecord {
  bool present;
  fund_type claim;
  std::optional<std::string> pending;
};

// What is due for each record: written before any other record operation, and as soon as Redis
// is back (FundRecords::CatchUp, FundRecordDue.cpp).
DueRecords& Due();
// Payments waiting until nothing is due, oldest first (FundRecords::PayWhenWritten).
std::vector<std::function<void()>>& Waiting();
// Records that name a change of this process whose outcome is not known yet.
std::map<RecordId, std::string>& Naming();
// What Redis is known to hold of each record (see KnownRecord).
std::map<RecordId, KnownRecord>& Known();
// What this run last asked Redis to hold of each record it wrote (see AskedRecord).
std::map<RecordId, AskedRecord>& Asked();

// Set, from any thread, when Redis may have lost what it held (FundRecords::RedisMayHaveLost);
// cleared once the records are due again. While it is set nothing Known says is trusted.
std::atomic<bool>& Lost();
// When a loss is noted: Known is forgotten, every record this run holds is to be written again
// as it asked Redis to hold it, whole (Rewrite; a record due already keeps its write, an
// addition or a fold due made whole on top of what was asked), and a sweep of this server's keys
// is due; records of an earlier run it has not taken over are left alone. Run by CatchUp before
// it writes, and before anything waits for what is due.
void DueAgainIfLost();

// The records this run holds (Asked), written again whole after a loss, in the order of their
// ids from `next` on, a slice at a time beside what is due, so that a loss costs nothing per
// record held before the catch-up reaches it.
struct Rewrite {
  bool pending = false;
  RecordId next{};  // the first record not written again yet
};
Rewrite& Rewriting();
// Whether the record is still to be written again after a loss: this run's (or an earlier run's
// the start-up refund read and keeps), asked, not due (what is due for it is its write) and not
// reached yet.
bool ToRewrite(const RecordId& id);
// The record as this run asked Redis to hold it, whole, for writing it again.
Wanted AsAsked(const AskedRecord& asked);
// Whether nothing is due: no record owes a write, none is still to be written again.
bool NothingDue();

// The sweep of this server's keys after a loss: Redis may have brought back records this run
// settled, which claim what they did before. Once every record under its keys is known
// (EarlierRecords::AllKnown), each one this run neither holds nor owes a write (Stale) is
// deleted: the listing (AccountStore::ListTableFunds) goes a page a round trip, and the stale
// records a page found are deleted in the next.
struct Sweep {
  bool pending = false;      // a loss was noted since the last sweep ended
  std::string cursor = "0";  // where the listing goes on
  bool listed = false;       // the listing reached its end
  std::set<RecordId> found;  // stale records the last page found, to be deleted
  size_t deleted = 0;        // stale records deleted by this sweep so far
};
Sweep& Sweeping();
// Whether the sweep can and must run now.
bool SweepDue();
// What of the catch-up is queued on the event loop and has not run yet: its next slice of what
// is due, its sweep's next round trip.
struct Queue {
  bool slice = false;
  bool sweep = false;
};
Queue& Queued();
// Set once the catch-up found Redis out of reach and said so; cleared once it reaches it again.
bool& Unreached();
// Whether a record Redis holds under this server's keys is stale: this run's, and neither held
// (asked to be there, claimed by a table, naming a change) nor owed a write.
bool Stale(const RecordId& id);
// The record is this run's, and not in Redis: an earlier run's settled now, or none was there.
void Taken(const RecordId& id);

// Writes `writes` in one round trip, Known and Asked kept in step: true when Redis carried out
// every one.
bool Send(const std::vector<AccountStore::TableFund>& writes);
// Sends `writes` without waiting (kept in Asked): only writes whose loss leaves the records
// right.
void Post(const std::vector<AccountStore::TableFund>& writes);
// What the record claims: 1 with `*claim`, 0 when there is no record, -1 when Redis could not
// tell.
int ReadClaim(const RecordId& id, fund_type* claim);
// What every table claims in the record.
fund_type Held(const RecordId& id);
// What `table` claims in the record.
fund_type ShareOf(const RecordId& id, int64_t table);
// `table` claims `amount` in the record from now on; answers what the record is to claim.
fund_type Claim(const RecordId& id, int64_t table, fund_type amount);
// A write of the record holding `amount`.
AccountStore::TableFund Record(const RecordId& id, fund_type amount);
// What `wanted`, an addition or a fold, makes of a record holding `held` (`found`: there is
// one) and naming `pending`: what the record is to be; none when nothing is left to fold.
std::optional<Wanted> Resolved(const Wanted& wanted, bool found, fund_type held,
                               const std::string& pending);
// What `*wanted` writes to the record, in `*write` (none: nothing is left to fold); false when
// Redis could not be read. An addition or a fold is made what the record is to hold.
bool Resolve(const RecordId& id, Wanted* wanted, std::optional<AccountStore::TableFund>* write);
// One write or delete of what `*wanted` asks; true when Redis carried it out.
bool Apply(const RecordId& id, Wanted* wanted);
// A write Redis did not confirm: the record is to be `wanted_now` once Redis answers again, on
// top of what is due for it already (an addition adds to it, a fold moves it, a pending field
// left as it is stays as the due write sets it).
void MarkDue(const RecordId& id, const Wanted& wanted_now);
// `amount` is due on top of what the record is to hold.
void DueBeside(const RecordId& id, fund_type amount);
// Sets the record to `wanted` after what is due; due itself when that cannot be done now.
bool Put(const RecordId& id, Wanted wanted);
// Writes `funds` in one round trip after what is due (see the definition for `remove_empty`).
bool PutAll(std::vector<AccountStore::TableFund> funds, bool remove_empty);
// The record names a change found applied and claims `claim` as the start-up refund reads it:
// the plain write is posted.
void WriteSettled(const RecordId& id, fund_type claim);
// The record no longer names change `change`: its claim moves by `delta`.
void Fold(const RecordId& id, const std::string& change, fund_type delta);

}  // namespace fund_records
