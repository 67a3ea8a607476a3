#include "src/money/SettledChanges.h"

#include <functional>
#include <memory>

#include "Common/RedisWrapper.h"
#include "Common/Tracer.h"
#include "Common/func_log.h"
#include "src/money/FundRecords.h"
#include "src/money/MoneyChanges.h"
#include "src/money/OwedCredits.h"
#include "src/money/ParkedFunds.h"

namespace {

// The record where a change of each kind is owed to its player outside the tables.
struct OwedRecord {
  int club_id;
  int gold_type;
};

OwedRecord OwedOf(const FundChange& c) { return {c.club_id, ParkedFunds::kClubFundOwed}; }
OwedRecord OwedOf(const CardChange&) { return {0, ParkedFunds::kRoomCardsOwed}; }

fund_type AmountOf(const FundChange& c) { return c.change; }
fund_type AmountOf(const CardChange& c) { return fund_type(c.change); }

MoneyOutcome Apply(const FundChange& c, fund_type* after) {
  return AccountStore::Get().ChangeClubFund(c, after);
}
MoneyOutcome Apply(const CardChange& c, int* card_count) {
  return AccountStore::Get().ChangeCards(c, card_count);
}

// A credit made while Redis cannot name it: owed first in the game database (OwedCredits), so
// that whatever becomes of it (refused, its answer lost, the process stopped) it is paid exactly
// once, by the retry or at the next start. False when the account refused it: it stays owed.
template <typename Change, typename Out>
bool CreditOwed(const Change& c, Out* out) {
  return OwedCredits::Credit(c, out) != MoneyOutcome::kRefused;
}

// What the player's record of money owed for `c` claims now (0 when there is none), once what
// is due is written and a record of an earlier run settled; false when that cannot be known.
// An earlier payment of the record whose answer was lost is looked up first: found made, it is
// claimed no more, and the claim read must not hold it (a payment out of it would claim it
// again).
template <typename Change>
bool HeldOwed(const Change& c, fund_type* held) {
  const OwedRecord owed = OwedOf(c);
  *held = 0;
  MoneyChanges::Settle(MoneyAccount::OfRecord(owed.club_id, c.mid, owed.gold_type));
  return FundRecords::CatchUp() && FundRecords::TakeOver(owed.club_id, c.mid, owed.gold_type) &&
         FundRecords::Claimed(owed.club_id, c.mid, owed.gold_type, held) >= 0;
}

template <typename Change>
void LogRefused(const Change& c) {
  FLOG(ERROR) << "credit refused, still claimed, tried again later, mid:" << c.mid
              << ",amount:" << c.change << ",type:" << c.type << ",param:" << c.param;
}

template <typename Change, typename Out>
void RetryClaimed(const Change& c, const std::function<void()>& paid);

// Pays `c` out of the player's record of money owed, which claims `claim` with it, naming it
// first (FundRecords::PayOut): the record pays it if it is not made, now, by the retry or at
// the next start. `paid` (may be empty) runs once the credit is made with its answer heard, now
// or when a lost answer is found out.
template <typename Change, typename Out>
FundRecords::Payout PayOwed(const Change& c, fund_type claim, Out* out,
                            const std::function<void()>& paid) {
  const OwedRecord owed = OwedOf(c);
  if (claim < AmountOf(c)) {
    // Claimed in a record of an earlier run, which was settled, and so paid, since.
    FLOG(ERROR) << "credit no longer claimed, not paid again, mid:" << c.mid
                << ",amount:" << c.change << ",claim:" << claim.str(1) << ",param:" << c.param;
    return FundRecords::Payout::kPaid;
  }
  const auto made = std::make_shared<Out>();
  const FundRecords::Payout payout = FundRecords::PayOut(
      owed.club_id, c.mid, owed.gold_type, claim, AmountOf(c), FundRecords::CreditOf(c, made),
      [c, paid](FundRecords::Payout end) {
        if (end != FundRecords::Payout::kPaid) {
          LogRefused(c);
          RetryClaimed<Change, Out>(c, paid);
        } else if (paid) {
          paid();
        }
      });
  if (payout == FundRecords::Payout::kPaid || payout == FundRecords::Payout::kCreditRefused) {
    *out = *made;  // what the database answered
  }
  if (payout == FundRecords::Payout::kPaid && paid) paid();
  if (payout == FundRecords::Payout::kCreditRefused) LogRefused(c);
  return payout;
}

// One try at paying `c` out of the player's record of money owed, which claims it: true when it
// is paid, or its answer was lost and the record names it until it is found out; false when a
// store could not take it now and the record goes on claiming it.
template <typename Change, typename Out>
bool PayOutOfClaim(const Change& c, Out* out, const std::function<void()>& paid) {
  fund_type held = 0;
  if (!HeldOwed(c, &held)) {
    FLOG(ERROR) << "claimed credit not paid now, its record cannot be read, mid:" << c.mid
                << ",amount:" << c.change << ",type:" << c.type << ",param:" << c.param;
    return false;
  }
  const FundRecords::Payout payout = PayOwed(c, held, out, paid);
  return payout == FundRecords::Payout::kPaid || payout == FundRecords::Payout::kPending;
}

// A credit its record claims and that a store could not take now is tried again by the money
// retry until it is paid, while the process lives on; the claim tells the retry and the
// start-up refund alike what is still owed, so whichever comes first pays it, once.
template <typename Change, typename Out>
void RetryClaimed(const Change& c, const std::function<void()>& paid) {
  MoneyChanges::Retry("", [c, paid] {
    // Its record cannot be named while Redis is out of reach: it waits, without a line a try,
    // for the retry that runs as soon as Redis is back.
    if (!AccountStore::Get().RecordsReachable()) return false;
    Out out{};
    return PayOutOfClaim(c, &out, paid);
  });
}

// A credit claimed in the player's record of money owed first, naming it, in one write.
template <typename Change, typename Out>
bool Credit(const Change& c, Out* out) {
  fund_type held = 0;
  if (!HeldOwed(c, &held)) return CreditOwed(c, out);
  const FundRecords::Payout payout = PayOwed(c, held + AmountOf(c), out, nullptr);
  const OwedRecord owed = OwedOf(c);
  if (payout != FundRecords::Payout::kClaimKept ||
      MoneyChanges::Gated(MoneyAccount::OfRecord(owed.club_id, c.mid, owed.gold_type))) {
    // Not paid now while an earlier change of the account is not found out, or refused by the
    // account: claimed in the record beside what it holds, and paid out of that claim by the
    // money retry once the stores take it (by the start-up refund, if the process stops first).
    if (payout == FundRecords::Payout::kClaimKept ||
        payout == FundRecords::Payout::kCreditRefused) {
      RetryClaimed<Change, Out>(c, nullptr);
    }
    return payout != FundRecords::Payout::kCreditRefused;
  }
  // Redis read the record but did not take the write that names the credit (it refuses writes,
  // or answered late): a claim of it would be due in memory only, and a stop would lose it. The
  // record goes back to what it held, and the credit is owed in the game database instead.
  FundRecords::Set(owed.club_id, c.mid, owed.gold_type, held);
  return CreditOwed(c, out);
}

// A debit named first in the player's record of money owed, which claims it beside what it
// holds if it is taken: so a debit taken while its caller acts on it as not taken (its answer
// lost) is given back, by the retry once found out or at the next start, whatever stops the
// process. Taken with its answer heard, it bought what it was for and the record is put back;
// should Redis fail just then, the put-back is due, and a stop before Redis answers again
// leaves the next start to give the debit back.
template <typename Change, typename Out>
bool Debit(const Change& c, Out* out) {
  const OwedRecord owed = OwedOf(c);
  TableFundBooking record(owed.club_id, c.mid, owed.gold_type);
  if (!record.WriteBeside(-AmountOf(c), c.id)) {
    FLOG(ERROR) << "debit not made, the record of money owed cannot name it, mid:" << c.mid
                << ",amount:" << c.change << ",type:" << c.type << ",param:" << c.param;
    return false;
  }
  const MoneyOutcome outcome = Apply(c, out);
  if (outcome != MoneyOutcome::kUnknown) {
    record.PutBack();
    return outcome == MoneyOutcome::kApplied;
  }
  Change back = c;
  back.change = -c.change;
  back.type = Tracer::emCreateReturn;
  back.id.clear();
  record.Settle(outcome, FundRecords::CreditOf(back));
  return false;
}

template <typename Change, typename Out>
bool Settled(const Change& c, Out* out) {
  Change change = c;
  if (change.id.empty()) change.id = MoneyChanges::NewId();
  if (change.change > 0) return Credit(change, out);
  if (change.change < 0) return Debit(change, out);
  return Apply(change, out) == MoneyOutcome::kApplied;
}

// A credit its player's record of money owed claims already: paid out of that claim, now or by
// the retry.
template <typename Change, typename Out>
bool Claimed(const Change& c, Out* out, const std::function<void()>& paid) {
  Change change = c;
  if (change.id.empty()) change.id = MoneyChanges::NewId();
  if (PayOutOfClaim(change, out, paid)) return true;
  RetryClaimed<Change, Out>(change, paid);
  return false;
}

}  // namespace

bool SettledChanges::ChangeClubFund(const FundChange& c, fund_type* after) {
  return Settled(c, after);
}

bool SettledChanges::ChangeCards(const CardChange& c, int* card_count) {
  return Settled(c, card_count);
}

bool SettledChanges::PayClaimed(const FundChange& c, fund_type* after) {
  return Claimed(c, after, nullptr);
}

bool SettledChanges::PayClaimed(const CardChange& c, int* card_count,
                                const std::function<void()>& paid) {
  return Claimed(c, card_count, paid);
}

bool SettledChanges::Unclaim(const CardChange& c) {
  const OwedRecord owed = OwedOf(c);
  fund_type held = 0;
  if (HeldOwed(c, &held)) {
    return FundRecords::Set(owed.club_id, c.mid, owed.gold_type, held - AmountOf(c));
  }
  // What the record holds is not known now: lowered by the amount once Redis tells.
  return FundRecords::Add(owed.club_id, c.mid, -AmountOf(c), owed.gold_type);
}

bool SettledChanges::CatchUp() {
  const bool caught_up = FundRecords::CatchUp();
  // While Redis is away this runs before each of its commands: the rows wait for its answer.
  if (caught_up && CRedisWrapper::getInstance()->GetRedisClient()->IsConnected()) {
    OwedCredits::PayLeft();
  }
  return caught_up;
}
