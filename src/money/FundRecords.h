#pragma once
// The fund records of this server's tables: for each player, what a table holds of him, parked
// in Redis ("PLAYINY_FUND:<server>:<club>:<player>:<gold type>") so that the start-up refund
// pays it back when the table never settled (a stop, a crash).
//
// A record must never claim more or less than the table owes the player, or the start-up refund
// creates or loses money. So every write and delete is checked:
// - A write Redis refuses, or does not answer in time (it may still carry it out), leaves its
//   amount due (the latest one per record; a void claim's deletion likewise): always what the
//   record is to hold, which is harmless to write twice, never an amount to add. What is due is
//   written before any other record operation here, and as soon as Redis is back (CatchUp,
//   which the server runs first thing after a reconnection): records that fell behind during an
//   outage are brought up to date before anything else.
// - Money that moves between a record's claim and the player's account moves under a change id
//   the record names first, in its "pending" field ("<id>:<how the claim changes if that change
//   is applied>"), in the same write as the claim (PayOut, TableFundBooking). Whatever stops the
//   process, the start-up refund looks the id up (AccountStore::ResolveChange) and knows the
//   claim; a change whose answer is lost is found out the same way, and until it is, the record
//   keeps naming it. A write of a claim alone leaves the pending field as it is.
// - A record of an earlier run (one the start-up refund could not settle) is settled before this
//   run first writes that record (SettleLeftoversWith): a write over it would lose its claim.
//   Until it can be, this run does not write the record, and a buy-in on it is refused. Every
//   record this run writes thus holds this run's claims alone.
// - A player may hold money at several tables of one club at once (a seat's chips left in a
//   running hand's pot at one table while he sits at another), and his record is one for them
//   all: it claims the sum of what every table of this process claims of him. A table writes its
//   own claim under its serial (NewTable: never another table's, even where a room number is
//   given again), never the record's whole amount, so that no table overwrites or deletes
//   another's claim, nor a claim a table left behind (a credit refused) is taken for a later
//   table's. A write of no table (0: a record of money owed outside the tables, which no table
//   writes) is the record's whole claim.
// - Redis may lose what it held, or bring back an older copy of it: a restart without
//   persistence or from a snapshot, a failover to a replica that had not caught up, an operator
//   emptying it. Once it may have (RedisMayHaveLost), every record this run holds is written
//   again, whole, and every other record under this server's keys that is not an earlier run's
//   left unsettled is deleted (it can only be one this run settled), before anything relies on
//   Redis holding them. An earlier run's record the start-up refund read and could not settle is
//   written again too, as read (with what this run wrote to it), and settled from that copy:
//   its claim is neither lost nor changed by what Redis comes back with. What the run keeps is
//   bounded by what it holds, not by what it ever wrote, and the catch-up goes a bounded round
//   trip at a time (FundRecordCatchUp.cpp).
//
// Redis is reached through the installed AccountStore. Everything runs on the event-loop thread
// but RedisMayHaveLost.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Common/decimal_double.h"
#include "src/money/AccountStore.h"

class FundRecords {
 public:
  // A player's record in a club and gold type, and the table that claims in it: its serial
  // (NewTable), or 0 for a record no table writes, whose claim is written whole.
  struct Holder {
    int club_id = 0;
    int mid = 0;
    int gold_type = 0;
    int64_t table = 0;
  };

  // A table's serial: a new one on each call, above 0, never given twice in this process.
  static int64_t NewTable();

  // The outcome of PayOut.
  enum class Payout {
    kPaid,           // credited, and the record claims what is left
    kClaimKept,      // nothing was paid: the record could not name the payment, or an earlier
                     // change of the account is not found out yet; the claim stands
    kCreditRefused,  // the credit was refused: the record claims the amount again (or it is due)
    kPending,        // the credit's answer was lost: the record names it until it is found out,
                     // then it is finished by itself (see PayOut)
  };
  // One credit of the amount paid, under the change id it is given; captures values only, for
  // it may be made again later, long after its caller is gone.
  using Credit = std::function<MoneyOutcome(const std::string& change_id)>;
  // Told how a payment PayOut answered kPending for ended: kPaid or kCreditRefused. Bound by its
  // caller through a weak handle: it may run after the caller is gone.
  using Settled = std::function<void(Payout)>;

  // A Credit making `c` (its id replaced by the one given) through the installed store; the
  // fund a fund change leaves goes to `*after`, the gold count to `*count`, when given.
  static Credit CreditOf(const FundChange& c, std::shared_ptr<fund_type> after = nullptr);
  static Credit CreditOf(const CardChange& c, std::shared_ptr<int> count = nullptr);

  // The "pending" field of a record whose claim changes by `delta` if change `id` is applied.
  static std::string PendingField(const std::string& id, fund_type delta);
  // Reads such a field; false when `field` is empty or not one.
  static bool ParsePending(const std::string& field, std::string* id, fund_type* delta);

  // From now on, before this run first writes a record, a record of an earlier run found there is
  // handed to `settle` (its key), which answers whether it is gone. Empty: no record is checked
  // (a process before its start-up refund). See EarlierRecords.
  static void SettleLeftoversWith(std::function<bool(const std::string& key)> settle);
  // The start-up refund listed this server's records, and those of `left` (keys) it has not
  // settled: they are the earlier runs' until settled, every other record is this run's, and
  // nothing more is kept of records this run no longer holds (after a loss, every record under
  // its keys that it does not hold is stale, and deleted). No effect before SettleLeftoversWith.
  static void LeftoversListed(const std::vector<std::string>& left);
  // The earlier run's record under `key` was settled (its claim paid, or it owed nothing): it is
  // this run's from now on, and should Redis bring it back it is deleted, never paid again. When
  // not `deleted` (Redis did not take its deletion), the deletion is due.
  static void LeftoverSettled(const std::string& key, bool deleted);
  // The start-up refund read the earlier run's record under `key` and could not settle it: the
  // record claims `claim` naming `pending` ("" for none), as read or as the refund itself last
  // wrote it. Until it is settled, that copy, with what this run adds to it, is the record's
  // truth: should Redis lose what it held, it is written again like this run's records (so that
  // a stop still leaves the claim to the next start), and the settling reads it (LeftoverAsRead)
  // rather than a record Redis may have brought back older. No effect on a record this run's.
  static void LeftoverRead(const std::string& key, fund_type claim, const std::string& pending);
  // The copy LeftoverRead keeps of the record under `key`: true with `*claim` and `*pending`;
  // false when none is kept (never read, or settled since).
  static bool LeftoverAsRead(const std::string& key, fund_type* claim, std::string* pending);
  // Whether this run may write the record: it wrote or checked it already, or no record of an
  // earlier run is there any more (settled now). False, the record left as it is, when one is
  // there and cannot be settled now (or Redis does not say). Call it before reading a record
  // whose claim is to be written back.
  static bool TakeOver(int club_id, int mid, int gold_type);

  // Records `amount` as what table `table` holds of the player (the record claims it beside what
  // other tables claim). True when Redis stored it; false when it did not: the amount is then
  // due, and written later before anything else (not when TakeOver refused: nothing is written,
  // and the table's claim waits for its next write).
  static bool Store(int club_id, int mid, fund_type amount, int gold_type, int64_t table = 0);
  // Adds `amount` to what the record claims (a record there is none of starts at it), so that a
  // claim of another table or an earlier one of this table is never replaced by it. True when
  // Redis did it; false when not: the addition is then due, as the sum it makes once Redis has
  // told what the record held.
  static bool Add(int club_id, int mid, fund_type amount, int gold_type);
  // The `table` of a claim StoreAll and SetAll add to what its record holds (as Add does: money
  // owed outside the tables, claimed in the same round trip as a table's records), rather than
  // write as its claim.
  static constexpr int64_t kAddedClaim = -1;
  // Stores several tables' claims at once (each `fund` is what its `table` holds; one round
  // trip, AccountStore::WriteTableFunds). True when Redis stored every record; false when not:
  // all of them are then due, and written together by CatchUp. An added claim (kAddedClaim)
  // needs its record read first: when Redis cannot read it, nothing is written now and
  // everything is due.
  static bool StoreAll(const std::vector<AccountStore::TableFund>& funds);

  // The table's claim is void (it holds nothing of his any more, nothing is paid for it): the
  // record claims what other tables do, and is deleted when that is nothing (kept at 0 while it
  // names a change not found out yet). True when done; false when Redis refused: it is then due.
  static bool Drop(int club_id, int mid, int gold_type, int64_t table = 0);

  // The table claims `amount` (Store), or nothing when it is not above zero (Drop). True when
  // Redis did it; false when not: it is then due.
  static bool Set(int club_id, int mid, int gold_type, fund_type amount, int64_t table = 0);
  // What table `holder.table` (a serial, not 0) claims in the holder's record as this process
  // last wrote it, or is to write it once Redis takes it: the claim to give PayOut for a payment
  // made apart from the table's own writes, which the table may have raised meanwhile.
  static fund_type ClaimOf(const Holder& holder);

  // Set of several records at once (one round trip; each `fund` is the amount, `remove` is
  // ignored). True when Redis did every one; false when not: all of them are then due.
  // StoreAll and SetAll leave out a record Redis holds as it is to be written already (this run
  // wrote it so, and Redis confirmed it).
  static bool SetAll(const std::vector<AccountStore::TableFund>& funds);

  // What the record claims: as this run last wrote it, where Redis confirmed that write (or a
  // write a lost answer cannot make claim otherwise was sent), else as Redis holds it now. 1
  // with `*claim` set, 0 when there is no record, -1 when Redis did not answer. Call it after
  // CatchUp and TakeOver, as a read of the record is made.
  static int Claimed(int club_id, int mid, int gold_type, fund_type* claim);

  // Pays `amount` of what the record claims (`claim`) through `credit`, never one without the
  // other: the record first names the credit's id beside the unchanged claim (after what is
  // due), then the credit is made under that id, then the record claims `claim` - `amount`
  // (removed at zero). Nothing is paid when the record cannot name the credit or the account
  // is gated by an earlier unknown outcome (kClaimKept; the record is due as `claim`), nor when
  // TakeOver refuses (kClaimKept, nothing written: `claim` must be read after TakeOver). A credit
  // refused sets the record back to `claim` (kCreditRefused). A credit whose answer is lost
  // answers kPending with the credit's id in `*change_id`: the record keeps naming it, and once
  // it is found out the payment finishes by itself: applied, the record claims the rest;
  // not applied, the credit is made again under a new id (named first), until it is applied or
  // refused outright; then `settled` (may be empty) is told kPaid or kCreditRefused. An
  // `amount` not above zero only sets the record to `claim` and answers kPaid.
  // `claim` is what the holder's table claims as its caller knows it; the record goes on claiming
  // what other tables do. A change of the account found out by the look-up moves the table's
  // claim before anything is written (a payment of it found made is claimed no more). A record
  // of no table (0) is its claim: read it after MoneyChanges::Settle of the account.
  static Payout PayOut(const Holder& holder, fund_type claim, fund_type amount,
                       const Credit& credit, Settled settled = nullptr,
                       std::string* change_id = nullptr);
  static Payout PayOut(int club_id, int mid, int gold_type, fund_type claim, fund_type amount,
                       const Credit& credit, Settled settled = nullptr,
                       std::string* change_id = nullptr) {
    return PayOut(Holder{club_id, mid, gold_type}, claim, amount, credit, std::move(settled),
                  change_id);
  }
  // PayOut of the whole claim: the table claims nothing more when the player is paid.
  static Payout PayBack(const Holder& holder, fund_type amount, const Credit& credit,
                        Settled settled = nullptr) {
    return PayOut(holder, amount, amount, credit, std::move(settled));
  }
  static Payout PayBack(int club_id, int mid, int gold_type, fund_type amount, const Credit& credit,
                        Settled settled = nullptr) {
    return PayBack(Holder{club_id, mid, gold_type}, amount, credit, std::move(settled));
  }

  // A table that has let a player go (its room cleared) while a store would not pay what it
  // claims of him (kClaimKept, kCreditRefused), or before a payment of it was found out
  // (kPending): what it still claims in his record is paid whole by the money retry
  // (MoneyChanges::Retry), through PayOut as the table would pay it, once any change of his
  // account not found out yet is, and once the stores take it; tried again while they do not.
  // The amount is the table's claim at each try, so what a payment under way pays meanwhile is
  // never paid twice, and a stop first leaves the same claim to the start-up refund. Queued once
  // per record and table. `credit_of` makes the credit of an amount; it captures values only.
  static void RetryClaim(const Holder& holder,
                         std::function<Credit(fund_type amount)> credit_of);

  // Money another account pays into a table for its players (an insurer's payout): each
  // player's record claims his share (`shares`: player id -> amount) beside what the table
  // claims of him exactly when `debit` is made (SetAllIfMade).
  static MoneyOutcome PayIn(int club_id, int gold_type, int64_t table,
                            const std::map<int, fund_type>& shares, const std::string& id,
                            const std::function<MoneyOutcome()>& debit);
  // The table's claims become `funds` (each `fund` what table `table`, a serial, is to claim of
  // that player) exactly when change `id` is made: one round trip writes every record naming
  // `id` as the move from what it claims now to that, then `make` makes the change under `id`,
  // so that whatever stops the process the records claim either what they did or `funds`,
  // all of them alike, as the change stands. Answers kRefused, with nothing made, when a record
  // cannot name it (Redis refused, an earlier change of the account is not found out, a record
  // of an earlier run is there); otherwise what `make` answers: applied, the records claim
  // `funds` (removed at 0; the plain write is not waited for, the named one already says so);
  // refused, they claim what they did; unknown, they go on naming the change until the table
  // next writes them, which must then hold what the caller made of it. With `found`, an unknown
  // change is instead named until it is found out (it must be tracked, MoneyChanges): the
  // records' accounts wait for it meanwhile, and the table's writes of them hold what it claimed
  // before; then they claim `funds` (applied) or what they did (refused), as a next start would
  // make them, and `found` is told which. With `found`, a write naming the change that Redis
  // does not confirm (it may carry it out late) is an unknown as well: the change is tracked
  // under `id`, the accounts waiting for it, until the records are seen to name it (read once
  // Redis answers, named again where they do not); then `make` makes it, at most once, an
  // unknown answer tracked by `make` itself; then as above. `make` must own what it uses then:
  // it runs later, from the money retry or from a look-up of one of those accounts. A process
  // that stops first leaves the change not made.
  static MoneyOutcome SetAllIfMade(const std::vector<AccountStore::TableFund>& funds,
                                   const std::string& id,
                                   const std::function<MoneyOutcome()>& make,
                                   MoneyChanges::Then found = nullptr);

  // Writes what is due (reading first the records that must be), then, after a loss, sweeps the
  // records this run no longer holds, then runs the payments that waited for it
  // (PayWhenWritten); true when nothing is due any more. Records written together fell due
  // together and are written in one round trip. What fits in one bounded round trip is done
  // now; the rest goes on a step per turn of the event loop (MoneyChanges::Soon; all now when
  // there is no loop), and until it is done this answers false at once, sending nothing. A
  // step stops when a record cannot be read or Redis does not confirm a round trip: what is
  // left stays due, and the next call, or the retry, goes on. After RedisMayHaveLost, every
  // record this run holds is due first.
  static bool CatchUp();

  // Redis may have lost what it held (its link was made again after it was lost, its run id
  // changed, it was emptied): from any thread, the moment that is known. From then on no write
  // is left out and no claim is read from memory for what Redis was known to hold; before the
  // next record operation (CatchUp, which every one runs first, and which the server runs as
  // soon as Redis answers), every record this run holds is due again as this run last asked
  // Redis to hold it, whole, its pending field written out: a write due already stays due, an
  // addition or a change's outcome due goes on top of what was asked, not of what Redis holds.
  // Then every other record under this server's keys is deleted, once the start-up refund has
  // told the earlier runs' apart (LeftoversListed). A record of an earlier run the refund read and
  // could not settle is written again as it keeps it (LeftoverRead); any other of an earlier run
  // this run has not taken over is left to its settling.
  static void RedisMayHaveLost();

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

  // Forgets what is due, the payments waiting for it, the changes records name, what each table
  // claims, the records this run wrote, what it asked Redis to hold of them and what Redis holds
  // of them, a loss noted, and how to settle those of an earlier run, without writing anything,
  // as a process starting over would.
  static void ForgetDue();
};

// Writes the fund record of a buy-in before the money it stands for moves: the record names
// the debit's change id beside the claim as it stood, so that a refund at the next start never
// returns an amount that was not taken nor keeps one that was.
class TableFundBooking {
 public:
  // The record of `mid` in the club and gold type, as table `table` claims in it (0: no table).
  TableFundBooking(int club_id, int mid, int gold_type, int64_t table = 0)
      : club_id_(club_id), mid_(mid), gold_type_(gold_type), table_(table) {}

  // Brings what is due up to date, remembers the record as it stands, then writes it naming
  // debit `change_id`, which makes the table's claim `fund`. False, with nothing changed, when
  // the account is gated by an earlier unknown outcome or Redis could not be caught up, read or
  // written: the debit must not be made.
  bool Write(fund_type fund, const std::string& change_id);
  // Write of a claim of `amount` on top of what the record holds now: for a debit that, if it
  // turns out taken for nothing, is owed back to the player.
  bool WriteBeside(fund_type amount, const std::string& change_id);
  // Settles the record by the debit's outcome (only after a Write that answered true):
  // applied, it claims `fund`; refused, it is put back as it was (PutBack); unknown, it keeps
  // naming the debit until that is found out: not taken, the name goes; taken (the caller
  // acted on nothing), the amount is paid back through `give_back` as PayOut pays.
  void Settle(MoneyOutcome outcome, const FundRecords::Credit& give_back);
  // The record claims what it did before the Write, naming nothing (deleted when there was no
  // record; due when Redis does not take it now): a debit refused, or one that bought what it
  // was for.
  void PutBack();

 private:
  int club_id_;
  int mid_;
  int gold_type_;
  int64_t table_;
  bool existed_ = false;
  fund_type previous_ = 0;  // the record's claim, every table's
  fund_type mine_ = 0;      // the table's, before the debit
  fund_type fund_ = 0;      // the table's, once the debit is made
  std::string change_id_;

  // Write, the claim being what `claim_of` makes of what the record holds.
  template <typename ClaimOf>
  bool Name(ClaimOf claim_of, const std::string& change_id);
};
