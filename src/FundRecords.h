#pragma once
// The fund records of this server's tables: for each player, what a table holds of him, parked
// in Redis ("PLAYINY_FUND:<server>:<club>:<player>:<gold type>") so that the start-up refund
// pays it back when the table never settled (a stop, a crash).
//
// A record must never claim more than the table still owes the player, or the start-up refund
// creates money. So every write and delete is checked:
// - A write Redis refuses, or does not answer in time (it may still carry it out), leaves its
//   amount due (the latest one per record; a void claim's deletion likewise): always what the
//   record is to hold, which is harmless to write twice, never an amount to add. What is due is
//   written before any other record operation here, and as soon as Redis is back (CatchUp,
//   which the server runs first thing after a reconnection): records that fell behind during an
//   outage are brought up to date before anything else.
// - Paying a player back and removing his claim never half-happen (PayBack): the claim goes
//   first, and a credit that fails puts it back.
//
// Redis is reached through the installed AccountStore. Everything runs on the event-loop thread.

#include <cstddef>
#include <functional>
#include <vector>

#include "Common/decimal_double.h"
#include "src/AccountStore.h"

class FundRecords {
 public:
  // The outcome of PayBack.
  enum class Payout {
    kPaid,           // credited, and the record is gone
    kClaimKept,      // the record could not be removed: nothing was paid, the claim stands
    kCreditRefused,  // the credit failed: the record claims the amount again (or it is due)
  };

  // Records `amount` as what the table holds of the player. True when Redis stored it; false
  // when it did not: the amount is then due, and written later before anything else.
  static bool Store(int club_id, int mid, fund_type amount, int gold_type);
  // Adds `amount` to what the record claims (a record there is none of starts at it), so that a
  // claim of another table or an earlier one of this table is never replaced by it. True when
  // Redis did it; false when not: the addition is then due, as the sum it makes once Redis has
  // told what the record held.
  static bool Add(int club_id, int mid, fund_type amount, int gold_type);
  // Stores several records at once (one round trip, AccountStore::WriteTableFunds). True when
  // Redis stored every one; false when not: all of them are then due.
  static bool StoreAll(const std::vector<AccountStore::TableFund>& funds);

  // The player's claim is void (the table holds nothing of his any more, nothing is paid for
  // it): deletes the record. True when it is gone; false when Redis refused: the deletion is
  // then due.
  static bool Drop(int club_id, int mid, int gold_type);

  // The record claims `amount` (written), or nothing when it is not above zero (removed).
  // True when Redis did it; false when not: it is then due.
  static bool Set(int club_id, int mid, int gold_type, fund_type amount);
  // Set of several records at once (one round trip; each `fund` is the amount, `remove` is
  // ignored). True when Redis did every one; false when not: all of them are then due.
  static bool SetAll(const std::vector<AccountStore::TableFund>& funds);

  // Pays `amount` of what the record claims (`claim`) through `credit` (true when the money
  // moved), never one without the other: the record is first set to what is left (`claim` -
  // `amount`, removed at zero), after what is due; when that fails nothing is paid (kClaimKept),
  // the record is due as `claim`, and the caller keeps the money where it is. A credit that
  // fails sets the record back to `claim` (due when Redis refuses that too). An `amount` not
  // above zero only sets the record to `claim` and answers kPaid. A stop between the record and
  // the credit loses the amount rather than paying it twice; the line logged names it.
  static Payout PayOut(int club_id, int mid, int gold_type, fund_type claim, fund_type amount,
                       const std::function<bool()>& credit);
  // PayOut of the whole claim: the record is removed when the player is paid.
  static Payout PayBack(int club_id, int mid, int gold_type, fund_type amount,
                        const std::function<bool()>& credit) {
    return PayOut(club_id, mid, gold_type, amount, amount, credit);
  }

  // Writes what is due, oldest first, then runs the payments that waited for it
  // (PayWhenWritten); true when nothing is due any more. Stops at the first write Redis
  // refuses.
  static bool CatchUp();

  // Money a settled hand moves off its table (a fee, a premium, a departed player's share) may
  // only move once the table's records stop claiming it: until then a stop would refund the
  // stale records and the money would be paid twice. Call this after writing those records:
  // `pay` runs now when no record is due, otherwise once CatchUp has written every due record.
  // A process that stops before then never runs it, and its stale records give the money back
  // as it stood before the hand. `pay` must own what it uses (it may run from another room's
  // Redis command, after its own room is gone).
  static void PayWhenWritten(std::function<void()> pay);

  // How many records are due.
  static size_t DueCount();

  // Forgets what is due without writing it, and the payments waiting for it, as a process
  // starting over would.
  static void ForgetDue();
};

// Writes the fund record of a buy-in before the money it stands for moves, and puts the
// record back as it was when the money then does not move, so that a refund at the next
// start never returns an amount that was not taken.
class TableFundBooking {
 public:
  TableFundBooking(int club_id, int mid, int gold_type)
      : club_id_(club_id), mid_(mid), gold_type_(gold_type) {}

  // Brings what is due up to date, remembers the record as it stands, then writes `fund`.
  // False, with nothing changed, when Redis could not be caught up, read or written.
  bool Write(fund_type fund);
  // Puts the remembered record back (rewritten, or deleted when there was none; due when Redis
  // refuses). Only after a Write that answered true.
  void Undo();

 private:
  int club_id_;
  int mid_;
  int gold_type_;
  bool existed_ = false;
  fund_type previous_ = 0;
};
