// Records moved by one money change (SetAllIfMade): named first, the change made once, the
// claims moved when it is found out.
#include "src/money/FundRecords.h"

#include <memory>
#include <utility>
#include <vector>

#include "Common/func_log.h"
#include "src/money/FundRecordState.h"
#include "src/money/MoneyChanges.h"

using namespace fund_records;

namespace {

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
    const uint64_t together = NewGroup();
    for (const Move& m : moves) {
      Wanted wanted{m.now > fund_type(0), m.now, false, std::string()};
      wanted.together = together;
      MarkDue(m.record, wanted);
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
