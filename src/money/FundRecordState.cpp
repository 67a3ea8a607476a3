#include "src/money/FundRecordState.h"

#include <algorithm>
#include <utility>

#include "src/money/FundRecords.h"

namespace fund_records {

DueRecords& Due() {
  static DueRecords due;
  return due;
}

std::vector<std::function<void()>>& Waiting() {
  static std::vector<std::function<void()>> waiting;
  return waiting;
}

// Records that name a change of this process whose outcome is not known yet: their claim stays
// a record (at 0 rather than deleted) until it is.
std::map<RecordId, std::string>& Naming() {
  static std::map<RecordId, std::string> naming;
  return naming;
}

// What each table of this process claims in a record (table serial -> amount, none at 0): the
// record claims their sum.
static std::map<RecordId, std::map<int64_t, fund_type>>& Shares() {
  static std::map<RecordId, std::map<int64_t, fund_type>> shares;
  return shares;
}

std::map<RecordId, KnownRecord>& Known() {
  static std::map<RecordId, KnownRecord> known;
  return known;
}

std::map<RecordId, AskedRecord>& Asked() {
  static std::map<RecordId, AskedRecord> asked;
  return asked;
}

std::atomic<bool>& Lost() {
  static std::atomic<bool> lost{false};
  return lost;
}

Sweep& Sweeping() {
  static Sweep sweep;
  return sweep;
}

bool SweepDue() { return Sweeping().pending && EarlierRecords::AllKnown(); }

Queue& Queued() {
  static Queue queued;
  return queued;
}

bool& Unreached() {
  static bool unreached = false;
  return unreached;
}

// Whether this run has nothing of the record in Redis, as far as it asked: it holds no claim in
// it, names no change in it and owes it no write.
static bool NothingHeld(const RecordId& id) {
  return Asked().count(id) == 0 && Due().count(id) == 0 && Naming().count(id) == 0 &&
         Shares().count(id) == 0;
}

bool Stale(const RecordId& id) { return EarlierRecords::Ours(id) && NothingHeld(id); }

// Whether records gone from Redis are forgotten: once every record under this server's keys is
// known, one this run does not hold is known to be gone.
static bool ForgetsGone() { return EarlierRecords::AllKnown(); }

void Taken(const RecordId& id) {
  EarlierRecords::MakeOurs(id);
  if (ForgetsGone()) {
    Asked().erase(id);
    Known().erase(id);
    return;
  }
  if (Due().count(id) == 0) Known()[id] = KnownRecord{false, 0, true};
  Asked()[id] = AskedRecord{false, 0, std::string()};
}

static RecordId IdOf(const AccountStore::TableFund& f) { return RecordId{f.club_id, f.mid, f.gold_type}; }

// What Redis is known to hold of the record; none when that is not known, or when Redis may
// have lost it.
static const KnownRecord* KnownOf(const RecordId& id) {
  if (Lost() || Due().count(id) != 0) return nullptr;
  const auto known = Known().find(id);
  if (known != Known().end()) return &known->second;
  // Once every record under this server's keys is known, a record of this run's that it does not
  // hold is not there, or is a stale one Redis brought back, which claims nothing.
  static const KnownRecord kGone{false, 0, true};
  return ForgetsGone() && Stale(id) ? &kGone : nullptr;
}

// Redis holds `write` now (`confirmed`), or will, in order with the other commands.
static void Remember(const AccountStore::TableFund& write, bool confirmed) {
  if (Due().count(IdOf(write)) != 0) {
    Known().erase(IdOf(write));  // to be written again
  } else if (write.remove && ForgetsGone()) {
    Known().erase(IdOf(write));
  } else if (write.remove) {
    Known()[IdOf(write)] = KnownRecord{false, 0, confirmed};
  } else if (write.pending && write.pending->empty()) {
    Known()[IdOf(write)] = KnownRecord{true, write.fund, confirmed};
  } else {
    Known().erase(IdOf(write));  // it names a change, or keeps a name it may carry
  }
}

// Whether Redis confirmed holding `write` already.
static bool Holds(const AccountStore::TableFund& write) {
  const KnownRecord* known = KnownOf(IdOf(write));
  if (known == nullptr || !known->confirmed || !write.pending || !write.pending->empty()) {
    return false;
  }
  return write.remove ? !known->present : known->present && known->claim == write.fund;
}

// This run asked Redis to hold `write` (see AskedRecord).
static void Ask(const AccountStore::TableFund& write) {
  const RecordId id = IdOf(write);
  if (write.remove && ForgetsGone()) {
    Asked().erase(id);
    return;
  }
  const auto before = Asked().find(id);
  std::optional<std::string> pending = write.pending;
  if (write.remove) {
    pending = "";  // a record gone names nothing
  } else if (!pending && before != Asked().end()) {
    pending = before->second.pending;
  }
  Asked()[id] = AskedRecord{!write.remove, write.remove ? fund_type(0) : write.fund, pending};
}

// Writes `writes` in one round trip (AccountStore::WriteTableFunds), Known and Asked kept in
// step: true when Redis confirmed every one. One not confirmed may still be carried out: it is
// known no more.
bool Send(const std::vector<AccountStore::TableFund>& writes) {
  for (const AccountStore::TableFund& write : writes) {
    Known().erase(IdOf(write));
    Ask(write);
  }
  if (AccountStore::Get().WriteTableFunds(writes) != 0) return false;
  for (const AccountStore::TableFund& write : writes) Remember(write, true);
  return true;
}

// Sends `writes` without waiting (AccountStore::PostTableFunds): writes whose loss leaves the
// records claiming the same.
void Post(const std::vector<AccountStore::TableFund>& writes) {
  AccountStore::Get().PostTableFunds(writes);
  for (const AccountStore::TableFund& write : writes) {
    Ask(write);
    Remember(write, false);
  }
}

// What the record claims, as Known holds it, or else as Redis does: 1 with `*claim`, 0 when
// there is no record, -1 when Redis did not answer.
int ReadClaim(const RecordId& id, fund_type* claim) {
  if (const KnownRecord* known = KnownOf(id)) {
    *claim = known->present ? known->claim : fund_type(0);
    return known->present ? 1 : 0;
  }
  return AccountStore::Get().ReadTableFund(id.club_id, id.mid, id.gold_type, claim);
}

// What every table claims in the record.
fund_type Held(const RecordId& id) {
  fund_type held = 0;
  const auto shares = Shares().find(id);
  if (shares == Shares().end()) return held;
  for (const auto& [table, amount] : shares->second) held += amount;
  return held;
}

fund_type ShareOf(const RecordId& id, int64_t table) {
  const auto shares = Shares().find(id);
  if (shares == Shares().end()) return 0;
  const auto share = shares->second.find(table);
  return share == shares->second.end() ? fund_type(0) : share->second;
}

// `table` claims `amount` in the record from now on; answers what the record is to claim. No
// table (0) claims the record's whole amount and keeps nothing: no table writes such a record.
fund_type Claim(const RecordId& id, int64_t table, fund_type amount) {
  if (table == 0) return amount;
  std::map<int64_t, fund_type>& shares = Shares()[id];
  if (amount > fund_type(0)) {
    shares[table] = amount;
  } else {
    shares.erase(table);
  }
  if (shares.empty()) Shares().erase(id);
  return Held(id);
}

AccountStore::TableFund Record(const RecordId& id, fund_type amount) {
  return {id.club_id, id.mid, amount, id.gold_type};
}

// The pending field of a claim written alone. A table writes what it holds now: a change the
// record names that was found out is part of that (a write settling it may have been lost), so
// the name goes; one not found out yet stays named.
static std::optional<std::string> Unnamed(bool named) {
  return named ? std::nullopt : std::optional<std::string>(std::string());
}

std::optional<Wanted> Resolved(const Wanted& wanted, bool found, fund_type held,
                               const std::string& pending) {
  if (!found) held = 0;
  if (wanted.add) return Wanted{true, held + wanted.amount};
  std::string named;
  fund_type delta = 0;
  if (found && FundRecords::ParsePending(pending, &named, &delta) && named == wanted.fold) {
    const fund_type folded = held + wanted.amount + wanted.beside;
    return Wanted{folded > fund_type(0), folded, false, std::string()};
  }
  // Settled already (or never written): only what was added beside is left to write.
  if (wanted.beside != fund_type(0)) return Wanted{true, held + wanted.beside};
  return std::nullopt;
}

// What `*wanted_in` writes to the record (a deletion being a removal), or nothing (a change to
// fold that the record no longer names); false when Redis could not be read. An addition or a
// fold becomes, once the record is read, what the record is to hold (`*wanted_in` is updated):
// a write whose answer comes late may still be carried out, and writing that again is harmless
// where adding is not.
bool Resolve(const RecordId& id, Wanted* wanted_in,
             std::optional<AccountStore::TableFund>* write) {
  write->reset();
  if (wanted_in->add || !wanted_in->fold.empty()) {
    fund_type held = 0;
    std::string pending;
    const int found =
        wanted_in->add ? ReadClaim(id, &held)
                       : AccountStore::Get().ReadTableFund(id.club_id, id.mid, id.gold_type,
                                                           &held, &pending);
    if (found < 0) return false;
    const std::optional<Wanted> resolved = Resolved(*wanted_in, found == 1, held, pending);
    if (!resolved) return true;  // nothing is left to fold
    const uint64_t together = wanted_in->together;
    *wanted_in = *resolved;
    wanted_in->together = together;  // still written with the same records
  }
  const Wanted& wanted = *wanted_in;
  const bool named = Naming().count(id) != 0;
  // A record of an earlier run this run has not taken over keeps the change it names: an
  // addition on top of it leaves its claim as it was.
  const bool earlier = !EarlierRecords::Ours(id);
  AccountStore::TableFund record = Record(id, wanted.present ? wanted.amount : fund_type(0));
  record.remove = !wanted.present && !named;
  if (!record.remove) record.pending = wanted.pending ? wanted.pending : Unnamed(named || earlier);
  *write = record;
  return true;
}

// One write or delete; true when Redis carried it out.
bool Apply(const RecordId& id, Wanted* wanted) {
  std::optional<AccountStore::TableFund> write;
  if (!Resolve(id, wanted, &write)) return false;
  return !write || Send({*write});
}

// Sets the record to `wanted` after what is due; due itself when that cannot be done now.
bool Put(const RecordId& id, Wanted wanted) {
  if (FundRecords::CatchUp() && Apply(id, &wanted)) return true;
  MarkDue(id, wanted);
  return false;
}

// Writes `funds` in one round trip after what is due; with `remove_empty`, a record of an
// amount not above zero is removed instead (kept at 0 while it names a change not found out).
// A record Redis is known to hold as it is to be written already is left out. When Redis did
// not do every one, all are due: which of them it took is not known, and doing one again is
// harmless. Claims added beside what their record holds (FundRecords::kAddedClaim) go in the
// same round trip once their records are read: when one cannot be read, none is written now,
// and they are all due together.
bool PutAll(std::vector<AccountStore::TableFund> funds, bool remove_empty) {
  std::vector<AccountStore::TableFund> added;
  for (const AccountStore::TableFund& f : funds) {
    if (f.table == FundRecords::kAddedClaim) added.push_back(f);
  }
  funds.erase(std::remove_if(funds.begin(), funds.end(),
                             [](const AccountStore::TableFund& f) {
                               return f.table == FundRecords::kAddedClaim;
                             }),
              funds.end());
  // Every table's claim first: a record listed twice claims the same sum both times. A table
  // whose record is not taken over keeps its claim for its next write.
  for (AccountStore::TableFund& f : funds) {
    f.fund = Claim(RecordId{f.club_id, f.mid, f.gold_type}, f.table, f.fund);
  }
  for (AccountStore::TableFund& f : funds) {
    if (f.table != 0) f.fund = Held(RecordId{f.club_id, f.mid, f.gold_type});
  }
  const size_t asked = funds.size();
  funds.erase(std::remove_if(funds.begin(), funds.end(),
                             [](const AccountStore::TableFund& f) {
                               return !FundRecords::TakeOver(f.club_id, f.mid, f.gold_type);
                             }),
              funds.end());
  const bool all = funds.size() == asked;
  for (AccountStore::TableFund& f : funds) {
    const bool named_here = Naming().count(RecordId{f.club_id, f.mid, f.gold_type}) != 0;
    f.remove = remove_empty && !(f.fund > fund_type(0)) && !named_here;
    f.pending = Unnamed(named_here);
  }
  bool read = FundRecords::CatchUp();
  std::vector<AccountStore::TableFund> writes;
  for (const AccountStore::TableFund& f : funds) {
    if (!Holds(f)) writes.push_back(f);
  }
  std::vector<Wanted> sums;  // what each added claim makes of its record, once read
  for (const AccountStore::TableFund& a : added) {
    // As Add: what an earlier run's record claims (and the change it names) stays beside it.
    FundRecords::TakeOver(a.club_id, a.mid, a.gold_type);
    sums.push_back(Wanted{true, a.fund, true});
    std::optional<AccountStore::TableFund> write;
    read = read && Resolve(RecordId{a.club_id, a.mid, a.gold_type}, &sums.back(), &write);
    if (!read) break;
    writes.push_back(*write);
  }
  if (writes.empty()) return all;
  if (read && Send(writes)) return all;
  const uint64_t together = NewGroup();
  for (const AccountStore::TableFund& f : funds) {
    Wanted wanted{!f.remove, f.fund};
    wanted.together = together;
    MarkDue(RecordId{f.club_id, f.mid, f.gold_type}, wanted);
  }
  for (size_t n = 0; n < added.size(); ++n) {
    const RecordId id{added[n].club_id, added[n].mid, added[n].gold_type};
    // Read, the record is to hold the sum (nothing was due for it, or the read would not be).
    Wanted wanted = read ? sums[n] : Wanted{true, added[n].fund, true};
    wanted.together = together;
    MarkDue(id, wanted);
  }
  return false;
}

// The record names a change found applied, so it already claims `claim` as the start-up refund
// reads it: the write that says so plainly is sent without waiting (removed at 0). When it is
// lost, the next claim written alone clears the name (Unnamed).
void WriteSettled(const RecordId& id, fund_type claim) {
  AccountStore::TableFund record = Record(id, claim);
  record.remove = !(claim > fund_type(0));
  record.pending = "";
  Post({record});
}

// The record no longer names change `change`: its claim moves by `delta` (0 when the change was
// not applied), now or as soon as Redis answers.
void Fold(const RecordId& id, const std::string& change, fund_type delta) {
  Naming().erase(id);
  Put(id, Wanted{true, delta, false, std::nullopt, change});
}

}  // namespace fund_records

using namespace fund_records;

void FundRecords::ForgetDue() {
  Due().Clear();
  Waiting().clear();
  Naming().clear();
  Shares().clear();
  Known().clear();
  Asked().clear();
  Lost() = false;
  Sweeping() = Sweep();
  Rewriting() = Rewrite();
  Queued() = Queue();
  Unreached() = false;
  EarlierRecords::Forget();
}
