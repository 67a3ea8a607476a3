/*
 * Keeps the record of each player equal to the sum of what the tables claim of him, and decides
 * whether this run may write it at all. A table's write updates its share in memory (Claim), makes
 * sure no unsettled record of an earlier run is there (TakeOver), then hands the new sum to Put,
 * which writes it or leaves it due. The start-up refund reports what it found through the Leftover
 * functions, which decide what TakeOver and later writes may rely on.
 */
#include "src/money/FundRecords.h"

#include <cstdlib>
#include <iterator>
#include <memory>
#include <utility>

#include "Common/func_log.h"
#include "src/money/FundRecordState.h"
#include "src/money/MoneyChanges.h"

using namespace fund_records;

// Each call stamps its id on a fresh copy of the change, so the credit can be repeated under a new
// id. Without an `after`, the closure owns one, so the pointer given to the store stays valid
// however late it runs.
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
  // The last colon splits the field, so an id may hold colons itself: "ab:12:-50" gives id "ab:12"
  // and delta -50.
  const size_t colon = field.rfind(':');
  if (field.empty() || colon == std::string::npos || colon == 0) return false;
  char* end = nullptr;
  const double value = std::strtod(field.c_str() + colon + 1, &end);
  // The number must be there and reach the end of the field: "x:" and "x:5a" both fail. The
  // outputs are set only after this, so a failure leaves them untouched.
  if (end == field.c_str() + colon + 1 || *end != '\0') return false;
  *id = field.substr(0, colon);
  *delta = fund_type(value);
  return true;
}

void FundRecords::SettleLeftoversWith(std::function<bool(const std::string& key)> settle) {
  EarlierRecords::Install(std::move(settle));
}

void FundRecords::LeftoversListed(const std::vector<std::string>& left) {
  EarlierRecords::Listed(left);
  if (!EarlierRecords::AllKnown()) return;
  // What was kept of records gone from Redis is known without it from now on.
  for (auto asked = Asked().begin(); asked != Asked().end();) {
    asked = asked->second.present ? std::next(asked) : Asked().erase(asked);
  }
  for (auto known = Known().begin(); known != Known().end();) {
    known = known->second.present ? std::next(known) : Known().erase(known);
  }
}

void FundRecords::LeftoverSettled(const std::string& key, bool deleted) {
  RecordId id{};
  if (!RecordIdOf(key, &id)) return;
  Taken(id);
  // Comes after Taken, which notes the record as gone: here Redis may still hold it.
  if (!deleted) MarkDue(id, Wanted{false, 0});
}

void FundRecords::LeftoverRead(const std::string& key, fund_type claim,
                               const std::string& pending) {
  RecordId id{};
  if (!RecordIdOf(key, &id)) return;
  EarlierRecords::Keep(id);
  if (!EarlierRecords::Kept(id)) return;  // this run's
  // Kept as what this run asked Redis to hold of it, so that this run's additions go on top and a
  // loss writes it again; the refund wrote it apart from this run's writes.
  Asked()[id] = AskedRecord{true, claim, pending};
  // Otherwise a claim noted before the refund's own write could still be answered from memory.
  Known().erase(id);
}

bool FundRecords::LeftoverAsRead(const std::string& key, fund_type* claim, std::string* pending) {
  RecordId id{};
  if (!RecordIdOf(key, &id) || !EarlierRecords::Kept(id)) return false;
  const auto asked = Asked().find(id);
  if (asked == Asked().end()) return false;
  *claim = asked->second.present ? asked->second.claim : fund_type(0);
  *pending = asked->second.pending.value_or("");
  return true;
}

// Starts at 1, which keeps 0 (no table) and kAddedClaim (-1) apart from every serial.
int64_t FundRecords::NewTable() {
  static int64_t last = 0;
  return ++last;
}

bool FundRecords::TakeOver(int club_id, int mid, int gold_type) {
  const RecordId id{club_id, mid, gold_type};
  if (EarlierRecords::Ours(id)) return true;
  const std::string key = AccountStore::TableFundKey(club_id, mid, gold_type);
  fund_type held = 0;
  std::string pending;
  // A record read before is owed as read, whatever Redis holds of it now.
  const int found = LeftoverAsRead(key, &held, &pending)
                        ? 1
                        : AccountStore::Get().ReadTableFund(club_id, mid, gold_type, &held);
  if (found < 0) return false;
  if (found == 1 && !EarlierRecords::SettleEarlier(key)) {
    FLOG(ERROR) << "a fund record of an earlier run is not settled yet, not written over, mid:"
                << mid << ",clubid:" << club_id << ",gold_type:" << gold_type
                << ",fund:" << held.str(1);
    return false;
  }
  Taken(id);  // none, or settled
  return true;
}

bool FundRecords::Store(int club_id, int mid, fund_type amount, int gold_type, int64_t table) {
  const RecordId id{club_id, mid, gold_type};
  // Claimed before TakeOver, so a refusal still leaves the amount in memory for the next write.
  // With 50 claimed by another table, storing 20 here makes `whole` 70.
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
  // Joins the write already due, so CatchUp sends one sum. Its false may concern another record;
  // the amount is kept either way, and adding it again would count it twice.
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
  // If another table still claims 50, the record is rewritten at 50; only when nothing is left is
  // it deleted.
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
