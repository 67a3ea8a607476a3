#pragma once
// Fund and gold changes whose callers act at once on the answer and cannot wait for a lost one
// (fees, insurance, purchases, refunds outside the tables). A lost answer is taken as the
// caller can bear it, a credit as made and a debit as not made, and the change is completed
// that way once its outcome is found out (MoneyChanges): a credit that was not made is made, a
// debit that was made is given back. Nothing is paid twice, nothing is lost; only the player
// waits for what is owed to him.
//
// What is owed survives the process: before the change is made, the player's record of money
// owed to him outside the tables (ParkedFunds: club fund owed in the change's club, or room
// cards) names it beside what the record claims, claiming what the change owes him if it ends
// as its caller did not take it (a credit's amount until it is made; a debit's amount if it is
// taken). The start-up refund looks the change up and pays exactly that; a live process that
// finds it out makes the correction under an id of its own, named in the record first, and
// the record then claims only what it did before.
//
// When Redis cannot name the change: a debit is not made (answered false); a credit is written
// owed to the player in the game database first (OwedCredits), and made under the change its row
// names, so that whatever becomes of it, the money retry or the next start pays it exactly once.
// A credit the record claims that a store cannot take now (Redis refuses the write naming it,
// the database the credit) is paid out of the claim by the money retry once the stores take it.
//
// Changes that a table's fund record names go through FundRecords instead, which keeps the
// record and the money in step.

#include <functional>

#include "src/money/AccountStore.h"

class SettledChanges {
 public:
  // Changes the fund (AccountStore::ChangeClubFund); `*after` is the fund after it when it was
  // applied with its answer heard (0 after a credit refused). True when the change counts as
  // made: a debit applied; a credit applied, or left to the record, the owed row or the retry.
  // False for a debit not taken (refused, answer lost, or not named), and for a credit the
  // account refuses now: it then stays claimed in the record, or owed in the row, for the
  // money retry or the start-up refund (logged at ERROR), where the caller must not park it
  // again. A credit claimed in the record that a store cannot take now is tried again by the
  // money retry (MoneyChanges::Retry) until it is paid.
  static bool ChangeClubFund(const FundChange& c, fund_type* after);
  // Changes the gold count (AccountStore::ChangeCards), as above; `*card_count` is the count
  // after a change whose answer was heard.
  static bool ChangeCards(const CardChange& c, int* card_count);
  // A credit `c` (change above 0) that the player's record of club fund owed already claims
  // beside what else it holds (a table wrote the claim with its own records): paid out of that
  // claim as ChangeClubFund pays, the record lowered by it once it is made. True when it is made,
  // or its answer was lost and the record names it until it is found out (made again then if
  // need be). False when nothing is paid now (logged at ERROR): Redis cannot read the record or
  // name the credit in it, an earlier change of the account is not found out yet, or the
  // account refuses the credit; the record goes on claiming it, and the money retry pays it
  // out of that claim once the stores take it (MoneyChanges::Retry), while the process lives;
  // the start-up refund, if it stops first. Whichever comes first pays it, once.
  // Nothing is paid, and true is answered, when the record claims less than `c`: the claim went
  // into a record of an earlier run, and was paid when that was settled.
  static bool PayClaimed(const FundChange& c, fund_type* after);
  // The same for a credit `c` of room cards that his record of room cards owed claims (a league
  // fee the record held while it could still be given back); `*card_count` as ChangeCards.
  // `paid` (may be empty) runs once this credit is made with its answer heard: before this
  // returns, or later, when a lost answer is found applied or the credit is made again, or the
  // money retry pays it (it must capture values only: its caller may be gone). It never runs
  // for a credit the start-up refund pays.
  static bool PayClaimed(const CardChange& c, int* card_count,
                         const std::function<void()>& paid = nullptr);
  // His record of room cards owed claims `c`'s amount no more, and nothing is paid: what it was
  // held for is no longer his (a league fee his room kept). False when Redis did not take it
  // now: the lowering is then due, and made as soon as Redis answers again.
  static bool Unclaim(const CardChange& c);

  // What runs first once Redis answers again (the Redis wrapper's catch-up): the fund records
  // that fell behind (FundRecords::CatchUp), then the credits owed while it was away that are
  // not paid yet (OwedCredits::PayLeft). Answers whether the records are caught up.
  static bool CatchUp();
};
