#include "src/FundRecords.h"

#include <map>
#include <tuple>

#include "Common/func_log.h"
#include "src/AccountStore.h"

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
// it holds (a claim added while Redis could not tell what the record held; Apply makes it the sum
// as soon as Redis tells).
struct Wanted {
  bool present;
  fund_type amount;
  bool add = false;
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

// One write or delete; true when Redis carried it out. An addition becomes, once the record is
// read, the amount the record is to hold (`wanted` is updated): a write whose answer comes late
// may still be carried out, and writing that amount again is harmless where adding is not.
bool Apply(const RecordId& id, Wanted* wanted) {
  AccountStore& store = AccountStore::Get();
  if (wanted->add) {
    fund_type held = 0;
    if (store.ReadTableFund(id.club_id, id.mid, id.gold_type, &held) < 0) return false;
    *wanted = Wanted{true, held + wanted->amount};
  }
  if (wanted->present) {
    return store.WriteTableFund(id.club_id, id.mid, wanted->amount, id.gold_type) == 0;
  }
  return store.DeleteTableFund(AccountStore::TableFundKey(id.club_id, id.mid, id.gold_type)) == 0;
}

// A write Redis did not confirm may still have been carried out: either way the record is to be
// `wanted` once Redis answers again.
void MarkDue(const RecordId& id, const Wanted& wanted) {
  Due()[id] = wanted;
  FLOG(ERROR) << "fund record due, mid:" << id.mid << ",clubid:" << id.club_id
              << ",gold_type:" << id.gold_type
              << (wanted.present ? (wanted.add ? ",added:" : ",fund:") + wanted.amount.str(1)
                                 : std::string(",deleted"));
}

// Sets the record to `wanted` after what is due; due itself when that cannot be done now.
bool Put(const RecordId& id, Wanted wanted) {
  if (FundRecords::CatchUp() && Apply(id, &wanted)) return true;
  MarkDue(id, wanted);
  return false;
}

// Writes `funds` in one round trip after what is due; with `remove_empty`, a record of an
// amount not above zero is removed instead. When Redis did not do every one, all are due:
// which of them it took is not known, and doing one again is harmless.
bool PutAll(std::vector<AccountStore::TableFund> funds, bool remove_empty) {
  for (AccountStore::TableFund& f : funds) f.remove = remove_empty && !(f.fund > fund_type(0));
  if (funds.empty()) return true;
  if (FundRecords::CatchUp() && AccountStore::Get().WriteTableFunds(funds) == 0) return true;
  for (const AccountStore::TableFund& f : funds) {
    MarkDue(RecordId{f.club_id, f.mid, f.gold_type}, Wanted{!f.remove, f.fund});
  }
  return false;
}

}  // namespace

bool FundRecords::Store(int club_id, int mid, fund_type amount, int gold_type) {
  return Put(RecordId{club_id, mid, gold_type}, Wanted{true, amount});
}

bool FundRecords::Add(int club_id, int mid, fund_type amount, int gold_type) {
  const RecordId id{club_id, mid, gold_type};
  const auto due = Due().find(id);
  if (due == Due().end()) return Put(id, Wanted{true, amount, true});
  // What is due is what the record is to hold: the amount goes on top of it, due with it.
  Wanted& wanted = due->second;
  wanted = Wanted{true, (wanted.present ? wanted.amount : 0) + amount, wanted.add};
  return CatchUp();
}

bool FundRecords::StoreAll(const std::vector<AccountStore::TableFund>& funds) {
  return PutAll(funds, false);
}

bool FundRecords::SetAll(const std::vector<AccountStore::TableFund>& funds) {
  return PutAll(funds, true);
}

bool FundRecords::Drop(int club_id, int mid, int gold_type) {
  return Put(RecordId{club_id, mid, gold_type}, Wanted{false, 0});
}

bool FundRecords::Set(int club_id, int mid, int gold_type, fund_type amount) {
  return amount > fund_type(0) ? Store(club_id, mid, amount, gold_type)
                               : Drop(club_id, mid, gold_type);
}

FundRecords::Payout FundRecords::PayOut(int club_id, int mid, int gold_type, fund_type claim,
                                        fund_type amount, const std::function<bool()>& credit) {
  const RecordId id{club_id, mid, gold_type};
  auto wanted = [](fund_type left) { return Wanted{left > fund_type(0), left}; };
  if (!(amount > fund_type(0))) {
    Put(id, wanted(claim));
    return Payout::kPaid;
  }
  Wanted left = wanted(claim - amount);
  if (!CatchUp() || !Apply(id, &left)) {
    // The money stays where it is, so the record must go on claiming it, even if the write was
    // carried out without an answer.
    MarkDue(id, wanted(claim));
    FLOG(ERROR) << "fund record not set, nothing paid, mid:" << mid << ",clubid:" << club_id
                << ",amount:" << amount.str(1);
    return Payout::kClaimKept;
  }
  // From here until the credit is answered the amount is claimed nowhere: a crash now is
  // found by this line, never paid twice.
  FLOG(INFO) << "fund record set before credit, mid:" << mid << ",clubid:" << club_id
             << ",claim:" << claim.str(1) << ",paying:" << amount.str(1);
  if (credit()) return Payout::kPaid;
  Put(id, wanted(claim));
  return Payout::kCreditRefused;
}

bool FundRecords::CatchUp() {
  // Each write goes through Redis, whose first command after a reconnection runs the
  // catch-up: that one is this, already under way.
  static bool running = false;
  if (running) return true;
  running = true;
  std::map<RecordId, Wanted>& due = Due();
  bool caught_up = true;
  while (caught_up && !due.empty()) {
    const auto first = due.begin();
    caught_up = Apply(first->first, &first->second);
    if (caught_up) due.erase(first);
  }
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
}

bool TableFundBooking::Write(fund_type fund) {
  if (!FundRecords::CatchUp()) return false;
  AccountStore& store = AccountStore::Get();
  const int found = store.ReadTableFund(club_id_, mid_, gold_type_, &previous_);
  if (found < 0) return false;
  existed_ = found == 1;
  if (store.WriteTableFund(club_id_, mid_, fund, gold_type_) == 0) return true;
  Undo();  // the write may have been carried out unanswered
  return false;
}

void TableFundBooking::Undo() {
  if (existed_) {
    FundRecords::Store(club_id_, mid_, previous_, gold_type_);
  } else {
    FundRecords::Drop(club_id_, mid_, gold_type_);
  }
}
