#pragma once
// Fund and gold changes whose callers act at once on the answer and cannot wait for a lost one
// (fees, insurance, purchases, refunds outside the tables). A lost answer is taken as the
// caller can bear it, a credit as made and a debit as not made, and the change is completed
// that way once its outcome is found out (MoneyChanges): a credit that was not made is owed and
// made, a debit that was made is given back. Nothing is paid twice, nothing is lost; only the
// player waits for what is owed to him.
//
// Changes that a table's fund record names go through FundRecords instead, which keeps the
// record and the money in step.

#include "src/AccountStore.h"

class SettledChanges {
 public:
  // Changes the fund (AccountStore::ChangeClubFund). True when the change counts as made:
  // applied, or a credit whose answer was lost; `*after` is the fund after it when applied. An
  // owed credit the account refuses outright is logged at ERROR with its amount.
  static bool ChangeClubFund(const FundChange& c, fund_type* after);
  // Changes the gold count (AccountStore::ChangeCards), as above; an owed credit the account
  // refuses outright is parked as room cards for the start-up refund.
  static bool ChangeCards(const CardChange& c, int* card_count);
};
