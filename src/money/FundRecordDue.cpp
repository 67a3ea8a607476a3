// What is due for the fund records: a write Redis did not confirm, on top of what was due for
// the record already; and every record this run holds once Redis may have lost what it held
// (noted from any thread, made due whole before the next record operation), with a sweep of the
// records it no longer holds.
#include "src/money/FundRecords.h"

#include <climits>
#include <utility>

#include "Common/func_log.h"
#include "src/money/FundRecordState.h"
#include "src/money/MoneyChanges.h"

using namespace fund_records;

namespace fund_records {

// What is due for the record once `wanted` goes on top of what is due for it already.
// - An addition adds to it (beside a fold, which is resolved first).
// - A change's outcome (a fold) found while the record's claim is due: that claim was to be
//   written while the record named the change, so the outcome moves it, not what Redis holds,
//   which the due write has not reached (or may have). Folded on top of an addition, the
//   addition is kept.
// - A claim written whole replaces it, a pending field it leaves as it is staying as the due
//   write sets it (a record written again whole after Redis lost it keeps naming its change).
static Wanted OnTopOfDue(const RecordId& id, Wanted wanted) {
  const auto due = Due().find(id);
  if (due == Due().end()) return wanted;
  Wanted before = due->second;
  if (wanted.add) {
    if (!before.fold.empty()) {
      before.beside += wanted.amount;
      return before;
    }
    const fund_type sum = (before.present ? before.amount : fund_type(0)) + wanted.amount;
    return Wanted{true, sum, before.add, before.pending};
  }
  if (wanted.fold.empty()) {
    if (!wanted.pending && !before.add && before.fold.empty()) wanted.pending = before.pending;
    return wanted;
  }
  if (!before.fold.empty()) return wanted;
  if (before.add) {
    wanted.beside += before.amount;
    return wanted;
  }
  const fund_type moved =
      (before.present ? before.amount : fund_type(0)) + wanted.amount + wanted.beside;
  return Wanted{moved > fund_type(0), moved};
}

// What is due is written by the next record operation, or by the money retry when none comes (a
// table that plays no more hands): the payments waiting for it (PayWhenWritten) wait no longer.
static void WrittenLater() {
  MoneyChanges::Retry("fund records due", [] { return FundRecords::CatchUp(); });
}

// A write Redis did not confirm may still have been carried out: either way the record is to be
// `wanted` (on top of what is due for it) once Redis answers again.
void MarkDue(const RecordId& id, const Wanted& wanted_now) {
  // What goes on top of a record still to be written again goes on top of what was asked.
  if (ToRewrite(id)) Due().Set(id, AsAsked(Asked().at(id)));
  Wanted wanted = OnTopOfDue(id, wanted_now);
  wanted.together = wanted_now.together;  // the latest write of the record says with what
  Due().Set(id, wanted);
  Known().erase(id);
  WrittenLater();
  FLOG(ERROR) << "fund record due, mid:" << id.mid << ",clubid:" << id.club_id
              << ",gold_type:" << id.gold_type
              << (!wanted.fold.empty() ? ",settling:" + wanted.fold
                  : wanted.present     ? (wanted.add ? ",added:" : ",fund:") + wanted.amount.str(1)
                                       : std::string(",deleted"));
}

// `amount` is due on top of what the record is to hold, whatever is due for it already.
void DueBeside(const RecordId& id, fund_type amount) { MarkDue(id, Wanted{true, amount, true}); }

// What the record is to be once `wanted`, due for it, goes on top of what this run asked Redis
// to hold of it: an addition or a fold is made on what was asked, not on what Redis holds now,
// which may not hold it any more (a change found out while Redis was away would be folded into
// nothing), and the pending field is written as the record is to name it.
static Wanted WholeOnTop(const AskedRecord& asked, Wanted wanted) {
  if (wanted.add || !wanted.fold.empty()) {
    const std::optional<Wanted> resolved =
        Resolved(wanted, asked.present, asked.claim, asked.pending.value_or(""));
    wanted = resolved ? *resolved : Wanted{asked.present, asked.claim};
  }
  if (!wanted.pending) wanted.pending = asked.pending;
  return wanted;
}

Wanted AsAsked(const AskedRecord& asked) {
  return WholeOnTop(asked, Wanted{asked.present, asked.claim});
}

Rewrite& Rewriting() {
  static Rewrite rewrite;
  return rewrite;
}

bool ToRewrite(const RecordId& id) {
  return Rewriting().pending && !(id < Rewriting().next) && Asked().count(id) != 0 &&
         Due().count(id) == 0 && EarlierRecords::WrittenAgain(id);
}

bool NothingDue() { return Due().empty() && !Rewriting().pending; }

void DueAgainIfLost() {
  if (!Lost().exchange(false)) return;
  Known().clear();
  // Redis may have brought back records this run settled: once the start-up refund has told
  // the earlier runs' apart, each one this run does not hold is stale (a process that has not
  // installed it cannot tell, and deletes nothing).
  if (EarlierRecords::Installed()) Sweeping() = Sweep{true};
  if (Asked().empty() && !Sweeping().pending) return;
  Rewriting() = Rewrite{true, RecordId{INT_MIN, INT_MIN, INT_MIN}};
  // What is due goes on top of what was asked, not of what Redis holds now.
  static const AskedRecord kGone{false, 0, std::string()};
  for (const auto& [id, wanted] : Due()) {
    // A record of an earlier run this run has not taken over is not this run's to write, unless
    // it keeps what the start-up refund read of it.
    if (!EarlierRecords::WrittenAgain(id)) continue;
    const auto asked = Asked().find(id);
    // Once every record is known, one this run did not ask to be there is gone as far as it
    // asked; before, one it never wrote is left as it is.
    if (asked == Asked().end() && !EarlierRecords::AllKnown()) continue;
    Wanted whole = WholeOnTop(asked == Asked().end() ? kGone : asked->second, wanted);
    whole.together = wanted.together;
    Due().Set(id, whole);
  }
  WrittenLater();
  FLOG(ERROR) << "Redis may have lost the fund records, every record of this run is to be written"
              << " again, records:" << Asked().size()
              << (Sweeping().pending ? ", the others swept" : "");
}

}  // namespace fund_records

void FundRecords::RedisMayHaveLost() { Lost() = true; }
