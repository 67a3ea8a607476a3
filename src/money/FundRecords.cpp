#include "src/money/FundRecords.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <tuple>
#include <utility>

#include "Common/func_log.h"
#include "src/money/AccountStore.h"

namespace {

struct RecordId {
  int club_id;
  int mid;
  int gold_type;
  bool operator<(const RecordId& other) const {
    return std::tie(club_id, mid, gold_type) < std::tie(other.club_id, other.mid, other.gold_type);
  }
};

// What a record is to be: holding an amount, or gone; or, with `add`, holding `amount` more than
// it holds (a claim added while Redis could not tell what the record held; Resolve makes it the
// sum as soon as Redis tells); or, with `fold`, no longer naming change `fold`, its claim moved by
// `amount` (0 when the change was not applied).
struct Wanted {
  bool present;
  fund_type amount;
  bool add = false;
  // Written beside the claim ("" clears it); none: the record's pending field stays as it is.
  std::optional<std::string> pending = std::nullopt;
  std::string fold = "";
  // Added on top once the fold is resolved: claims added while the fold was due.
  fund_type beside = 0;
};

std::map<RecordId, Wanted>& Due() {
  static std::map<RecordId, Wanted> due;
  return due;
}

// Payments waiting until nothing is due, oldest first.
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

// How a record of an earlier run is settled (ParkedFunds), and the records this run may write:
// those it checked for one, or wrote.
std::function<bool(const std::string&)>& Leftovers() {
  static std::function<bool(const std::string&)> settle;
  return settle;
}

std::set<RecordId>& Ours() {
  static std::set<RecordId> ours;
  return ours;
}

// What each table of this process claims in a record (table serial -> amount, none at 0): the
// record claims their sum.
std::map<RecordId, std::map<int64_t, fund_type>>& Shares() {
  static std::map<RecordId, std::map<int64_t, fund_type>> shares;
  return shares;
}

// What Redis holds of a record as this run last wrote it, where that is known: a write Redis
// confirmed (`confirmed`), or a settled write posted (PostTableFunds), naming no change. A posted
// write that is lost leaves the record naming a change found made beside the claim before it,
// which the start-up refund reads as the same claim. Known no more once a write of the record is
// not confirmed or names a change, and never while it is due; so a record read for its claim (an
// addition, a payment, a booking) need not be read, and a record Redis confirmed holding what a
// table is to write need not be written again.
struct KnownRecord {
  bool present;
  fund_type claim;
  bool confirmed;
};

std::map<RecordId, KnownRecord>& Known() {
  static std::map<RecordId, KnownRecord> known;
  return known;
}

RecordId IdOf(const AccountStore::TableFund& f) { return RecordId{f.club_id, f.mid, f.gold_type}; }

// What Redis is known to hold of the record; none when that is not known.
const KnownRecord* KnownOf(const RecordId& id) {
  const auto known = Known().find(id);
  return known == Known().end() || Due().count(id) != 0 ? nullptr : &known->second;
}

// Redis holds `write` now (`confirmed`), or will, in order with the other commands.
void Remember(const AccountStore::TableFund& write, bool confirmed) {
  if (Due().count(IdOf(write)) != 0) {
    Known().erase(IdOf(write));  // to be written again
  } else if (write.remove) {
    Known()[IdOf(write)] = KnownRecord{false, 0, confirmed};
  } else if (write.pending && write.pending->empty()) {
    Known()[IdOf(write)] = KnownRecord{true, write.fund, confirmed};
  } else {
    Known().erase(IdOf(write));  // it names a change, or keeps a name it may carry
  }
}

// Whether Redis confirmed holding `write` already.
bool Holds(const AccountStore::TableFund& write) {
  const KnownRecord* known = KnownOf(IdOf(write));
  if (known == nullptr || !known->confirmed || !write.pending || !write.pending->empty()) {
    return false;
  }
  return write.remove ? !known->present : known->present && known->claim == write.fund;
}

// Writes `writes` in one round trip (AccountStore::WriteTableFunds), Known kept in step: true
// when Redis confirmed every one. One not confirmed may still be carried out: it is known no
// more.
bool Send(const std::vector<AccountStore::TableFund>& writes) {
  for (const AccountStore::TableFund& write : writes) Known().erase(IdOf(write));
  if (AccountStore::Get().WriteTableFunds(writes) != 0) return false;
  for (const AccountStore::TableFund& write : writes) Remember(write, true);
  return true;
}

// Sends `writes` without waiting (AccountStore::PostTableFunds): writes whose loss leaves the
// records claiming the same.
void Post(const std::vector<AccountStore::TableFund>& writes) {
  AccountStore::Get().PostTableFunds(writes);
  for (const AccountStore::TableFund& write : writes) Remember(write, false);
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
std::optional<std::string> Unnamed(bool named) {
  return named ? std::nullopt : std::optional<std::string>(std::string());
}

// What `*wanted_in` writes to the record (a deletion being a removal), or nothing (a change to
// fold that the record no longer names); false when Redis could not be read. An addition or a
// fold becomes, once the record is read, what the record is to hold (`*wanted_in` is updated):
// a write whose answer comes late may still be carried out, and writing that again is harmless
// where adding is not.
bool Resolve(const RecordId& id, Wanted* wanted_in, std::optional<AccountStore::TableFund>* write) {
  write->reset();
  if (wanted_in->add || !wanted_in->fold.empty()) {
    const Wanted wanted = *wanted_in;
    fund_type held = 0;
    std::string pending;
    const int found =
        wanted.add ? ReadClaim(id, &held)
                   : AccountStore::Get().ReadTableFund(id.club_id, id.mid, id.gold_type, &held,
                                                       &pending);
    if (found < 0) return false;
    std::string named;
    fund_type delta = 0;
    if (wanted.add) {
      *wanted_in = Wanted{true, held + wanted.amount};
    } else if (found == 1 && FundRecords::ParsePending(pending, &named, &delta) &&
               named == wanted.fold) {
      const fund_type folded = held + wanted.amount + wanted.beside;
      *wanted_in = Wanted{folded > fund_type(0), folded, false, std::string()};
    } else if (wanted.beside != fund_type(0)) {
      // Settled already (or never written): only what was added beside is left to write.
      *wanted_in = Wanted{true, held + wanted.beside};
    } else {
      return true;  // nothing is left to fold
    }
  }
  const Wanted& wanted = *wanted_in;
  const bool named = Naming().count(id) != 0;
  // A record of an earlier run this run has not taken over keeps the change it names: an
  // addition on top of it leaves its claim as it was.
  const bool earlier = Leftovers() && Ours().count(id) == 0;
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

// A change's outcome (`fold`) found while the record's claim is due: that claim was to be written
// while the record named the change, so the outcome moves it, not what Redis holds, which the due
// write has not reached (or may have). Folded on top of an addition, the addition is kept.
Wanted OnTopOfDue(const RecordId& id, Wanted fold) {
  const auto due = Due().find(id);
  if (fold.fold.empty() || due == Due().end() || !due->second.fold.empty()) return fold;
  const Wanted& claim = due->second;
  if (claim.add) {
    fold.beside += claim.amount;
    return fold;
  }
  const fund_type moved = (claim.present ? claim.amount : fund_type(0)) + fold.amount + fold.beside;
  return Wanted{moved > fund_type(0), moved};
}

// A write Redis did not confirm may still have been carried out: either way the record is to be
// `wanted` once Redis answers again.
void MarkDue(const RecordId& id, const Wanted& wanted_now) {
  const Wanted wanted = OnTopOfDue(id, wanted_now);
  Due()[id] = wanted;
  Known().erase(id);
  // Written by the next record operation, or by the money retry when none comes (a table that
  // plays no more hands): the payments waiting for them (PayWhenWritten) wait no longer.
  MoneyChanges::Retry("fund records due", [] { return FundRecords::CatchUp(); });
  FLOG(ERROR) << "fund record due, mid:" << id.mid << ",clubid:" << id.club_id
              << ",gold_type:" << id.gold_type
              << (!wanted.fold.empty() ? ",settling:" + wanted.fold
                  : wanted.present     ? (wanted.add ? ",added:" : ",fund:") + wanted.amount.str(1)
                                       : std::string(",deleted"));
}

// `amount` is due on top of what the record is to hold, whatever is due for it already.
void DueBeside(const RecordId& id, fund_type amount) {
  const auto due = Due().find(id);
  if (due == Due().end()) {
    MarkDue(id, Wanted{true, amount, true});
    return;
  }
  Wanted& wanted = due->second;
  if (!wanted.fold.empty()) {
    wanted.beside += amount;
  } else {
    wanted = Wanted{true, (wanted.present ? wanted.amount : fund_type(0)) + amount, wanted.add};
  }
  MarkDue(id, wanted);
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
  for (const AccountStore::TableFund& f : funds) {
    MarkDue(RecordId{f.club_id, f.mid, f.gold_type}, Wanted{!f.remove, f.fund});
  }
  for (size_t n = 0; n < added.size(); ++n) {
    const RecordId id{added[n].club_id, added[n].mid, added[n].gold_type};
    // Read, the record is to hold the sum (nothing was due for it, or the read would not be).
    if (read) {
      MarkDue(id, sums[n]);
    } else {
      DueBeside(id, added[n].fund);
    }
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

// A payment whose credit's answer was lost: what PayOut left to finish.
struct Payment {
  RecordId record;
  int64_t table;
  fund_type amount;
  FundRecords::Credit credit;
  FundRecords::Settled settled;
};

void Attempt(const Payment& payment);

// Finishes `payment` once its credit `change` is found out.
void Watch(const Payment& payment, const std::string& change) {
  Naming()[payment.record] = change;
  MoneyChanges::Also(change, [payment, change](MoneyOutcome found) {
    if (found == MoneyOutcome::kApplied) {
      const RecordId& id = payment.record;
      Claim(id, payment.table, ShareOf(id, payment.table) - payment.amount);
      Fold(id, change, -payment.amount);
      if (payment.settled) payment.settled(FundRecords::Payout::kPaid);
      return;
    }
    Fold(payment.record, change, 0);
    Attempt(payment);  // not made: made now, under a new name
  });
}

// Makes `payment`'s credit again, under a new id named first in its record beside the claim the
// record holds now (its table may have written it since). A record that cannot be read or named
// leaves the claim standing: nothing is paid.
void Attempt(const Payment& payment) {
  const std::string change = MoneyChanges::NewId();
  const RecordId& id = payment.record;
  AccountStore::TableFund named = Record(id, 0);
  named.pending = FundRecords::PendingField(change, -payment.amount);
  if (!FundRecords::CatchUp() ||
      ReadClaim(id, &named.fund) != 1 || !Send({named})) {
    MarkDue(id, Wanted{true, 0, false, std::nullopt, change});  // a name it may carry goes
    FLOG(ERROR) << "fund record not set, payment not made again, mid:" << id.mid
                << ",clubid:" << id.club_id << ",amount:" << payment.amount.str(1);
    if (payment.settled) payment.settled(FundRecords::Payout::kCreditRefused);
    return;
  }
  const MoneyOutcome outcome = payment.credit(change);
  if (outcome == MoneyOutcome::kUnknown) {
    Watch(payment, change);
    return;
  }
  const bool paid = outcome == MoneyOutcome::kApplied;
  if (paid) Claim(id, payment.table, ShareOf(id, payment.table) - payment.amount);
  Fold(id, change, paid ? -payment.amount : fund_type(0));
  if (payment.settled) {
    payment.settled(paid ? FundRecords::Payout::kPaid : FundRecords::Payout::kCreditRefused);
  }
}

// What a record of a table's claims moved by one change (SetAllIfMade) claims now (every
// table's claim) and once the change is made; `share` is the table's claim then.
struct Move {
  RecordId record;
  int64_t table;
  fund_type share;
  fund_type now;
  fund_type then;
};

// The record as Redis holds it while it names change `id`: what it claims now, and how the change
// moves that.
AccountStore::TableFund NamingRecord(const Move& move, const std::string& id) {
  AccountStore::TableFund named = Record(move.record, Held(move.record));
  named.pending = FundRecords::PendingField(id, move.then - move.now);
  return named;
}

// The records claim what they did before change `id` (not applied) or what it makes them claim
// (applied) once it is found out, and go on naming it meanwhile: their accounts wait for it, and
// a claim this process writes of them leaves the name as it is. `found` is told the outcome
// after the records.
void AwaitChange(const std::vector<Move>& moves, const std::string& id, MoneyChanges::Then found) {
  for (const Move& m : moves) {
    Naming()[m.record] = id;
    MoneyChanges::Gate(id,
                       MoneyAccount::OfRecord(m.record.club_id, m.record.mid, m.record.gold_type));
  }
  MoneyChanges::Also(id, [moves, id, found](MoneyOutcome outcome) {
    const bool made = outcome == MoneyOutcome::kApplied;
    for (const Move& m : moves) {
      const fund_type delta = made ? m.then - m.now : fund_type(0);
      Claim(m.record, m.table, ShareOf(m.record, m.table) + delta);
      Fold(m.record, id, delta);
    }
    found(outcome);
  });
}

// Whether Redis holds every record of `moves` naming change `id`; those it does not are named
// again, and true once Redis takes that. False when Redis does not answer: the write that named
// them may still be on its way, and a later read finds out. Everything due is written first, so
// that the answer also tells that the earlier writes were carried out, or never will be.
bool NamedAll(const std::vector<Move>& moves, const std::string& id) {
  if (!FundRecords::CatchUp()) return false;
  AccountStore& store = AccountStore::Get();
  std::vector<AccountStore::TableFund> unnamed;
  for (const Move& m : moves) {
    fund_type held = 0;
    std::string pending;
    const int found =
        store.ReadTableFund(m.record.club_id, m.record.mid, m.record.gold_type, &held, &pending);
    if (found < 0) return false;
    std::string named;
    fund_type delta = 0;
    if (found == 1 && FundRecords::ParsePending(pending, &named, &delta) && named == id) continue;
    unnamed.push_back(NamingRecord(m, id));
  }
  return unnamed.empty() || Send(unnamed);
}

// Change `id`, which the records of `moves` were to name first but Redis did not confirm that
// they do, is tracked, their accounts waiting for it, until the records are seen to name it;
// then it is made, once: `make`'s answer is its outcome, and an unknown one `make` tracks under
// `id` itself (its look-up takes this one's place). A process that stops first never makes it,
// and the next start finds it not made.
void MakeOnceNamed(const std::vector<Move>& moves, const std::string& id,
                   std::function<MoneyOutcome()> make) {
  const RecordId& first = moves.front().record;
  const auto sent = std::make_shared<bool>(false);
  MoneyChanges::Track(id, MoneyAccount::OfRecord(first.club_id, first.mid, first.gold_type),
                      nullptr, [moves, make, sent](const std::string& change) {
                        if (*sent || !NamedAll(moves, change)) return MoneyOutcome::kUnknown;
                        *sent = true;
                        return make();
                      });
}

}  // namespace

FundRecords::Credit FundRecords::CreditOf(const FundChange& c, std::shared_ptr<fund_type> after) {
  if (after == nullptr) after = std::make_shared<fund_type>(0);
  return [c, after](const std::string& id) {
    FundChange change = c;
    change.id = id;
    return AccountStore::Get().ChangeClubFund(change, after.get());
  };
}

FundRecords::Credit FundRecords::CreditOf(const CardChange& c, std::shared_ptr<int> count) {
  if (count == nullptr) count = std::make_shared<int>(0);
  return [c, count](const std::string& id) {
    CardChange change = c;
    change.id = id;
    return AccountStore::Get().ChangeCards(change, count.get());
  };
}

std::string FundRecords::PendingField(const std::string& id, fund_type delta) {
  return id + ":" + delta.str(1);
}

bool FundRecords::ParsePending(const std::string& field, std::string* id, fund_type* delta) {
  const size_t colon = field.rfind(':');
  if (field.empty() || colon == std::string::npos || colon == 0) return false;
  char* end = nullptr;
  const double value = std::strtod(field.c_str() + colon + 1, &end);
  if (end == field.c_str() + colon + 1 || *end != '\0') return false;
  *id = field.substr(0, colon);
  *delta = fund_type(value);
  return true;
}

void FundRecords::SettleLeftoversWith(std::function<bool(const std::string& key)> settle) {
  Leftovers() = std::move(settle);
}

int64_t FundRecords::NewTable() {
  static int64_t last = 0;
  return ++last;
}

bool FundRecords::TakeOver(int club_id, int mid, int gold_type) {
  const RecordId id{club_id, mid, gold_type};
  if (!Leftovers() || Ours().count(id) != 0) return true;
  fund_type held = 0;
  const int found = AccountStore::Get().ReadTableFund(club_id, mid, gold_type, &held);
  if (found < 0) return false;
  if (found == 1 && !Leftovers()(AccountStore::TableFundKey(club_id, mid, gold_type))) {
    FLOG(ERROR) << "a fund record of an earlier run is not settled yet, not written over, mid:"
                << mid << ",clubid:" << club_id << ",gold_type:" << gold_type
                << ",fund:" << held.str(1);
    return false;
  }
  Ours().insert(id);
  if (Due().count(id) == 0) Known()[id] = KnownRecord{false, 0, true};  // none, or settled
  return true;
}

bool FundRecords::Store(int club_id, int mid, fund_type amount, int gold_type, int64_t table) {
  const RecordId id{club_id, mid, gold_type};
  const fund_type whole = Claim(id, table, amount);
  if (!TakeOver(club_id, mid, gold_type)) return false;
  return Put(id, Wanted{true, whole});
}

bool FundRecords::Add(int club_id, int mid, fund_type amount, int gold_type) {
  // An addition keeps what an earlier run's record claims (and the change it names), so it is
  // made even when that record cannot be settled now.
  TakeOver(club_id, mid, gold_type);
  const RecordId id{club_id, mid, gold_type};
  if (Due().count(id) == 0) return Put(id, Wanted{true, amount, true});
  DueBeside(id, amount);
  return CatchUp();
}

bool FundRecords::StoreAll(const std::vector<AccountStore::TableFund>& funds) {
  return PutAll(funds, false);
}

bool FundRecords::SetAll(const std::vector<AccountStore::TableFund>& funds) {
  return PutAll(funds, true);
}

bool FundRecords::Drop(int club_id, int mid, int gold_type, int64_t table) {
  const RecordId id{club_id, mid, gold_type};
  const fund_type left = Claim(id, table, 0);
  if (!TakeOver(club_id, mid, gold_type)) return false;
  return Put(id, Wanted{left > fund_type(0), left});
}

bool FundRecords::Set(int club_id, int mid, int gold_type, fund_type amount, int64_t table) {
  return amount > fund_type(0) ? Store(club_id, mid, amount, gold_type, table)
                               : Drop(club_id, mid, gold_type, table);
}

int FundRecords::Claimed(int club_id, int mid, int gold_type, fund_type* claim) {
  return ReadClaim(RecordId{club_id, mid, gold_type}, claim);
}

fund_type FundRecords::ClaimOf(const Holder& holder) {
  return ShareOf(RecordId{holder.club_id, holder.mid, holder.gold_type}, holder.table);
}

FundRecords::Payout FundRecords::PayOut(const Holder& holder, fund_type claim, fund_type amount,
                                        const Credit& credit, Settled settled,
                                        std::string* change_id) {
  const int club_id = holder.club_id;
  const int mid = holder.mid;
  const RecordId id{club_id, mid, holder.gold_type};
  // The record while the payment is under way: every table's claim, this one's whole.
  fund_type whole = Claim(id, holder.table, claim);
  if (!TakeOver(club_id, mid, holder.gold_type)) return Payout::kClaimKept;
  if (!(amount > fund_type(0))) {
    Put(id, Wanted{whole > fund_type(0), whole});
    return Payout::kPaid;
  }
  const MoneyAccount account = MoneyAccount::OfRecord(club_id, mid, holder.gold_type);
  const bool found_out = MoneyChanges::Settle(account);
  // A change found out just now moved the table's claim as it moved the record (a payment of it
  // found made is claimed no more), and what the record claims beside it: both are read again,
  // or the record would claim what was just paid.
  if (holder.table != 0) {
    claim = ShareOf(id, holder.table);
    whole = Held(id);
  }
  if (!found_out) {
    // An earlier change of the account is not found out: the money stays where it is.
    Put(id, Wanted{true, whole});
    FLOG(ERROR) << "an earlier change is not found out yet, nothing paid, mid:" << mid
                << ",clubid:" << club_id << ",amount:" << amount.str(1);
    return Payout::kClaimKept;
  }
  const std::string change = MoneyChanges::NewId();
  Wanted named{true, whole, false, PendingField(change, -amount)};
  if (!CatchUp() || !Apply(id, &named)) {
    // The money stays where it is, so the record must go on claiming it; the name it may carry,
    // of a credit never made, goes.
    MarkDue(id, Wanted{true, whole, false, std::string()});
    FLOG(ERROR) << "fund record not set, nothing paid, mid:" << mid << ",clubid:" << club_id
                << ",amount:" << amount.str(1);
    return Payout::kClaimKept;
  }
  const MoneyOutcome outcome = credit(change);
  if (outcome == MoneyOutcome::kUnknown) {
    FLOG(ERROR) << "credit's outcome unknown, the fund record names it, mid:" << mid
                << ",clubid:" << club_id << ",claim:" << claim.str(1) << ",paying:" << amount.str(1)
                << ",id:" << change;
    Watch(Payment{id, holder.table, amount, credit, std::move(settled)}, change);
    if (change_id != nullptr) *change_id = change;
    return Payout::kPending;
  }
  if (outcome == MoneyOutcome::kRefused) {
    Put(id, Wanted{whole > fund_type(0), whole, false, std::string()});
    return Payout::kCreditRefused;
  }
  // Paid: the record that names the credit already owes only the rest, so the write that says
  // so plainly need not be waited for.
  WriteSettled(id, Claim(id, holder.table, claim - amount));
  return Payout::kPaid;
}

void FundRecords::RetryClaim(const Holder& holder,
                             std::function<Credit(fund_type amount)> credit_of) {
  const std::string key = "claim " + AccountStore::TableFundKey(holder.club_id, holder.mid,
                                                                holder.gold_type) +
                          " of table " + std::to_string(holder.table);
  MoneyChanges::Retry(key, [holder, credit_of] {
    // A payment of it under way is found out first: what it paid is no longer claimed.
    if (!MoneyChanges::Settle(MoneyAccount::OfRecord(holder.club_id, holder.mid,
                                                     holder.gold_type))) {
      return false;
    }
    const fund_type claim =
        ShareOf(RecordId{holder.club_id, holder.mid, holder.gold_type}, holder.table);
    if (!(claim > fund_type(0))) return true;
    const Payout payout =
        PayOut(holder, claim, claim, credit_of(claim), [holder, credit_of](Payout end) {
          if (end != Payout::kPaid) RetryClaim(holder, credit_of);
        });
    if (payout == Payout::kPaid || payout == Payout::kPending) return true;
    FLOG(ERROR) << "claim of a table that let its player go not paid now, tried again later, mid:"
                << holder.mid << ",clubid:" << holder.club_id
                << ",gold_type:" << holder.gold_type << ",claim:" << claim.str(1);
    return false;
  });
}

MoneyOutcome FundRecords::PayIn(int club_id, int gold_type, int64_t table,
                                const std::map<int, fund_type>& shares, const std::string& id,
                                const std::function<MoneyOutcome()>& debit) {
  std::vector<AccountStore::TableFund> funds;
  for (const auto& [mid, share] : shares) {
    if (!(share > fund_type(0))) continue;
    const fund_type claim = ShareOf(RecordId{club_id, mid, gold_type}, table) + share;
    AccountStore::TableFund f{club_id, mid, claim, gold_type};
    f.table = table;
    funds.push_back(f);
  }
  return SetAllIfMade(funds, id, debit);
}

MoneyOutcome FundRecords::SetAllIfMade(const std::vector<AccountStore::TableFund>& funds,
                                       const std::string& id,
                                       const std::function<MoneyOutcome()>& make,
                                       MoneyChanges::Then found) {
  std::vector<Move> moves;
  std::vector<AccountStore::TableFund> named;
  if (!CatchUp()) return MoneyOutcome::kRefused;
  for (const AccountStore::TableFund& f : funds) {
    const RecordId record{f.club_id, f.mid, f.gold_type};
    // A record names one change at a time, and an earlier run's claim is not this table's.
    if (!MoneyChanges::Settle(MoneyAccount::OfRecord(f.club_id, f.mid, f.gold_type)) ||
        Naming().count(record) != 0 || !TakeOver(f.club_id, f.mid, f.gold_type)) {
      return MoneyOutcome::kRefused;
    }
    const fund_type now = Held(record);
    moves.push_back(Move{record, f.table, f.fund, now, now - ShareOf(record, f.table) + f.fund});
    named.push_back(NamingRecord(moves.back(), id));
  }
  const auto plain = [&moves](bool made) {
    std::vector<AccountStore::TableFund> records;
    for (const Move& m : moves) {
      records.push_back(Record(m.record, made ? m.then : m.now));
      records.back().remove = !(records.back().fund > fund_type(0));
      records.back().pending = "";
    }
    return records;
  };
  const auto put_back = [&] {
    // The named write may have been carried out unanswered: the records claim what they did.
    if (Send(plain(false))) return;
    for (const Move& m : moves) {
      MarkDue(m.record, Wanted{m.now > fund_type(0), m.now, false, std::string()});
    }
  };
  if (!named.empty() && !Send(named)) {
    if (!found) {
      put_back();
      return MoneyOutcome::kRefused;
    }
    // Redis may carry the write out yet: whether it did is known once it answers a later
    // command, and the change is made only once the records are seen to name it.
    MakeOnceNamed(moves, id, make);
    AwaitChange(moves, id, std::move(found));
    return MoneyOutcome::kUnknown;
  }
  const MoneyOutcome outcome = make();
  if (outcome == MoneyOutcome::kApplied) {
    for (const Move& m : moves) Claim(m.record, m.table, m.share);
    if (!moves.empty()) Post(plain(true));
  } else if (outcome == MoneyOutcome::kRefused) {
    put_back();
  } else if (found) {
    AwaitChange(moves, id, std::move(found));
  }
  return outcome;
}

bool FundRecords::CatchUp() {
  // Each write goes through Redis, whose first command after a reconnection runs the
  // catch-up: that one is this, already under way.
  static bool running = false;
  if (running) return true;
  running = true;
  // Every due record in one round trip: a hand's records fell due together, and a stop between
  // two of them would refund one seat as before the hand and another as after it.
  std::map<RecordId, Wanted>& due = Due();
  std::vector<AccountStore::TableFund> writes;
  bool caught_up = true;
  for (auto& [id, wanted] : due) {
    std::optional<AccountStore::TableFund> write;
    caught_up = Resolve(id, &wanted, &write);
    if (!caught_up) break;
    if (write) writes.push_back(*write);
  }
  if (caught_up && !writes.empty()) caught_up = Send(writes);
  if (caught_up) due.clear();
  running = false;
  if (!caught_up) return false;
  // Taken out first: a payment that writes a record comes back here.
  std::vector<std::function<void()>> waiting;
  waiting.swap(Waiting());
  for (const std::function<void()>& pay : waiting) pay();
  return Due().empty();
}

void FundRecords::PayWhenWritten(std::function<void()> pay) {
  if (Due().empty() && Waiting().empty()) {
    pay();
    return;
  }
  Waiting().push_back(std::move(pay));
  CatchUp();
}

size_t FundRecords::DueCount() { return Due().size(); }

void FundRecords::ForgetDue() {
  Due().clear();
  Waiting().clear();
  Naming().clear();
  Shares().clear();
  Ours().clear();
  Known().clear();
  Leftovers() = nullptr;
}

template <typename ClaimOf>
bool TableFundBooking::Name(ClaimOf claim_of, const std::string& change_id) {
  if (!MoneyChanges::Settle(MoneyAccount::OfRecord(club_id_, mid_, gold_type_))) return false;
  if (!FundRecords::CatchUp() || !FundRecords::TakeOver(club_id_, mid_, gold_type_)) return false;
  const int found = ReadClaim(RecordId{club_id_, mid_, gold_type_}, &previous_);
  if (found < 0) return false;
  existed_ = found == 1;
  if (!existed_) previous_ = 0;
  // A record of no table is its whole claim; a table's claim is its share of it.
  mine_ = table_ == 0 ? previous_ : ShareOf(RecordId{club_id_, mid_, gold_type_}, table_);
  fund_ = claim_of(mine_);
  change_id_ = change_id;
  AccountStore::TableFund named{club_id_, mid_, previous_, gold_type_};
  named.pending = FundRecords::PendingField(change_id, fund_ - mine_);
  if (Send({named})) return true;
  PutBack();  // the write may have been carried out unanswered
  return false;
}

bool TableFundBooking::Write(fund_type fund, const std::string& change_id) {
  return Name([fund](fund_type) { return fund; }, change_id);
}

bool TableFundBooking::WriteBeside(fund_type amount, const std::string& change_id) {
  return Name([amount](fund_type held) { return held + amount; }, change_id);
}

void TableFundBooking::PutBack() {
  Put(RecordId{club_id_, mid_, gold_type_}, Wanted{existed_, previous_, false, std::string()});
}

void TableFundBooking::Settle(MoneyOutcome outcome, const FundRecords::Credit& give_back) {
  const RecordId id{club_id_, mid_, gold_type_};
  const fund_type taken = fund_ - mine_;
  if (outcome == MoneyOutcome::kApplied) {
    Claim(id, table_, fund_);
    WriteSettled(id, previous_ + taken);  // the record naming the debit already claims it
    return;
  }
  if (outcome == MoneyOutcome::kRefused) {
    PutBack();
    return;
  }
  Naming()[id] = change_id_;
  const std::string change = change_id_;
  const int64_t table = table_;
  MoneyChanges::Also(change, [id, table, change, taken, give_back](MoneyOutcome found) {
    if (found != MoneyOutcome::kApplied) {
      Fold(id, change, 0);
      return;
    }
    if (table != 0) {
      // Taken, though nothing came of it: owed back, claimed in his record apart from what the
      // table claims of him (its own writes of his seat know nothing of it), and paid back
      // through the record; by the money retry when a store does not take it now.
      const FundRecords::Holder owed{id.club_id, id.mid, id.gold_type, FundRecords::NewTable()};
      Claim(id, owed.table, taken);
      Fold(id, change, taken);
      const FundRecords::Payout payout = FundRecords::PayBack(owed, taken, give_back);
      if (payout == FundRecords::Payout::kPaid || payout == FundRecords::Payout::kPending) return;
      FLOG(ERROR) << "debit taken for nothing, claimed in the fund record, paid back by the retry,"
                  << " mid:" << id.mid << ",clubid:" << id.club_id << ",amount:" << taken.str(1);
      FundRecords::RetryClaim(owed, [give_back](fund_type) { return give_back; });
      return;
    }
    // No table's claim is the record's whole, as Redis holds it once the debit is in it. While
    // Redis is away it stays there, for the start-up refund.
    Fold(id, change, taken);
    fund_type claim = 0;
    if (!FundRecords::CatchUp() ||
        AccountStore::Get().ReadTableFund(id.club_id, id.mid, id.gold_type, &claim) != 1) {
      FLOG(ERROR) << "debit taken for nothing, left claimed in the fund record, mid:" << id.mid
                  << ",clubid:" << id.club_id << ",amount:" << taken.str(1);
      return;
    }
    FundRecords::PayOut(FundRecords::Holder{id.club_id, id.mid, id.gold_type, 0}, claim, taken,
                        give_back);
  });
}
