/*
 * Keeps money in maps and answers changes as an account store does. A fund or gold change runs the
 * before-change hook and the opening around hook, then meets a lost answer if one is due, or else
 * the refusal check; the call is recorded and the around hook runs again. Ids of applied changes
 * are kept, and ResolveChange answers from them. Fund records go to record_store_ when one is set,
 * otherwise to records_ and pendings_.
 */
#include "harness/ledger.h"

#include "src/money/KnownFunds.h"

namespace roomtest {

// KnownFunds outlives the ledger, so calls_ is walked as well: it names players who were asked
// about without having a fund here.
Ledger::~Ledger() {
  for (const auto& fund : funds_) KnownFunds::ForgetPlayer(fund.first.first);
  for (const Call& call : calls_) KnownFunds::ForgetPlayer(call.mid);
}

fund_type Ledger::Fund(int mid, int club_id) const {
  auto it = funds_.find({mid, club_id});
  return it == funds_.end() ? fund_type(0) : it->second;
}

int Ledger::Gold(int mid) const {
  auto it = gold_.find(mid);
  return it == gold_.end() ? 0 : it->second;
}

// Fund records, their pending changes, the recorded calls and the refusal settings stay as they
// are.
void Ledger::Restore(const Stored& stored) {
  funds_ = stored.funds;
  gold_ = stored.gold;
  applied_ids_ = stored.applied_ids;
}

fund_type Ledger::Total() const {
  fund_type total = 0;
  for (const auto& fund : funds_) total += fund.second;
  for (const auto& gold : gold_) total += gold.second;
  return total;
}

::testing::AssertionResult Ledger::Conserves(fund_type before, fund_type at_tables) const {
  const fund_type now = Total() + at_tables;
  if (now == before) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "chips not conserved: " << before.str(1) << " before, " << Total().str(1)
         << " in accounts and " << at_tables.str(1) << " at tables after";
}

MoneyOutcome Ledger::ApplyClubFund(const FundChange& c, fund_type* after) {
  if (before_change_) before_change_();
  Call call{"fund", c.mid, c.club_id, c.change, c.type, false, c.param};
  if (around_move_) around_move_(call, false);
  // Erasing the entry makes the loss happen once. It is tested before the refusal check, so even a
  // refusing ledger answers kUnknown here, and no id is stored for ResolveChange to find.
  if (lost_answers_.erase(c.mid) != 0) {
    calls_.push_back(call);
    if (around_move_) around_move_(call, true);
    return MoneyOutcome::kUnknown;
  }
  auto it = funds_.find({c.mid, c.club_id});
  // A fund that was not opened refuses even a credit. A fund of 100 takes a change of -100 and
  // ends at 0, while -101 is refused.
  if (!Refuses(c.mid) && it != funds_.end() && it->second + c.change >= 0) {
    it->second += c.change;
    call.applied = true;
  }
  calls_.push_back(call);
  // Stored before the closing hook, so that a Database() copy taken there holds the new fund
  // together with its id.
  if (call.applied) applied_ids_.insert(c.id);
  if (around_move_) around_move_(call, true);
  if (!call.applied) return MoneyOutcome::kRefused;
  if (after != nullptr) *after = it->second;
  KnownFunds::Changed(c.mid, c.club_id, c.change, it->second);
  return MoneyOutcome::kApplied;
}

MoneyOutcome Ledger::ApplyCards(const CardChange& c, int* card_count) {
  if (before_change_) before_change_();
  Call call{"gold", c.mid, c.club_id, c.change, c.type, false, c.param};
  if (around_move_) around_move_(call, false);
  if (lost_answers_.erase(c.mid) != 0) {
    calls_.push_back(call);
    if (around_move_) around_move_(call, true);
    return MoneyOutcome::kUnknown;
  }
  // Unlike a fund, gold needs no opening: a missing entry starts at 0, so a credit goes through.
  int& gold = gold_[c.mid];
  if (!Refuses(c.mid) && gold + c.change >= 0) {
    gold += c.change;
    call.applied = true;
  }
  calls_.push_back(call);
  // Written on a refusal too: with 5 gold, a change of -6 is refused and the count given is 5.
  if (card_count != nullptr) *card_count = gold;
  if (call.applied) applied_ids_.insert(c.id);
  if (around_move_) around_move_(call, true);
  return call.applied ? MoneyOutcome::kApplied : MoneyOutcome::kRefused;
}

int Ledger::WriteTableFunds(const std::vector<TableFund>& funds) {
  // The records of one call go to Redis together, in one round trip.
  const Call batch{"write_records", 0, 0, 0, 0, false, ""};
  if (around_move_) around_move_(batch, false);
  // The hook is set aside during the loop, since DeleteTableFund would call it for each removal
  // and split what counts as one round trip.
  const std::function<void(const Call&, bool)> around = std::move(around_move_);
  around_move_ = nullptr;
  int failed = 0;
  for (const TableFund& f : funds) {
    const std::string key = TableFundKey(f.club_id, f.mid, f.gold_type);
    if (f.remove) {
      failed += DeleteTableFund(key) == 0 ? 0 : 1;
      continue;
    }
    bool stored = !failing_;
    if (record_store_ != nullptr) {
      stored = record_store_->WriteTableFunds({f}) == 0;
    } else if (stored) {
      records_[key] = f.fund;
      // A write that names no pending change leaves the key's earlier one in place.
      if (f.pending) pendings_[key] = *f.pending;
    }
    calls_.push_back(Call{"write_record", f.mid, f.club_id, f.fund, f.gold_type, stored, ""});
    failed += stored ? 0 : 1;
  }
  around_move_ = around;
  if (around_move_) around_move_(Call{"write_records", 0, 0, 0, 0, failed == 0, ""}, true);
  return failed;
}

int Ledger::ReadTableFund(int club_id, int mid, int gold_type, fund_type* fund,
                          std::string* pending) {
  if (record_store_ != nullptr) {
    return record_store_->ReadTableFund(club_id, mid, gold_type, fund, pending);
  }
  // Without a store, -1 means failure, 0 no record and 1 found; the outputs are written only when
  // found.
  if (failing_) return -1;
  const std::string key = TableFundKey(club_id, mid, gold_type);
  auto it = records_.find(key);
  if (it == records_.end()) return 0;
  if (fund != nullptr) *fund = it->second;
  if (pending != nullptr) *pending = PendingOf(key);
  return 1;
}

int Ledger::ListTableFunds(std::string* cursor, std::vector<std::string>* keys) {
  if (record_store_ != nullptr) return record_store_->ListTableFunds(cursor, keys);
  if (failing_) return -1;
  // Every record of this server in one step.
  const std::string prefix = TableFundPattern().substr(0, TableFundPattern().size() - 1);
  // The pattern's last character was cut off above, leaving a plain prefix. Keys are appended to
  // what the caller has, and the cursor "0" ends the listing, as in a Redis SCAN.
  for (const auto& [key, fund] : records_) {
    if (key.compare(0, prefix.size(), prefix) == 0) keys->push_back(key);
  }
  *cursor = "0";
  return 0;
}

int Ledger::DeleteTableFund(const std::string& key) {
  Call call{"delete_record", 0, 0, 0, 0, false, ""};
  if (around_move_) around_move_(call, false);
  int rc = failing_ ? -1 : 0;
  if (record_store_ != nullptr) {
    rc = record_store_->DeleteTableFund(key);
  } else if (rc == 0) {
    records_.erase(key);
    pendings_.erase(key);
  }
  call.applied = rc == 0;
  calls_.push_back(call);
  if (around_move_) around_move_(call, true);
  return rc;
}

MoneyOutcome Ledger::ResolveChange(const std::string& id) {
  if (applied_ids_.count(id) != 0) return MoneyOutcome::kApplied;
  return look_up_others_ ? LookUpInDatabase(id) : MoneyOutcome::kRefused;
}

std::string Ledger::GetClubName(int club_id) {
  auto it = club_names_.find(club_id);
  return it == club_names_.end() ? std::string() : it->second;
}

}  // namespace roomtest
