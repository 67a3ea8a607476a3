#pragma once
// Credits owed to players that no Redis record can name (Redis is away when they fall due), kept
// in the game database instead (`owed_credits`): the row is written in its own transaction before
// the credit is made, naming the one change that pays it, and the credit's own transaction
// writes that change's applied row. Whatever happens next (the credit made, refused, its answer
// lost, the process stopped at any step) the row says what is owed and whether it is paid.
// Before a row is paid under another change, the one it names is looked up, which voids it if it
// never committed (AccountStore::ResolveChange): two attempts can never both commit, so a row is
// paid exactly once, by this run (once the change is found out, or by the money retry, which
// pays what this run left as soon as the database takes it, Redis there or not) or by the next
// start.
//
// Only when the database cannot confirm the row either (both stores away) is what it owes kept
// in memory, until the row can be written; a stop before then loses it (logged at ERROR).
//
// Money moves through the installed AccountStore, the rows through the data layer. Everything
// runs on the event-loop thread.

#include "Common/decimal_double.h"
#include "src/money/AccountStore.h"

class OwedCredits {
 public:
  // Writes credit `c` (a change above 0) as owed to its player, then makes it under its id (a
  // new one when empty). kApplied: made now (`*after` / `*card_count` as the store answers);
  // kUnknown: owed, left to the retry or the next start (its answer is lost, or the row is not
  // confirmed yet); kRefused: the account refused it, and the row stays owed to be paid later.
  static MoneyOutcome Credit(const FundChange& c, fund_type* after);
  static MoneyOutcome Credit(const CardChange& c, int* card_count);

  // Writes the rows kept in memory, then pays every row of this server not paid yet, each at
  // most once; how many credits it made now. The start-up refund runs it.
  static int PayAll();
  // PayAll when this run left a row unpaid or unwritten (a credit refused or not found out);
  // nothing otherwise, without asking the database. The money retry runs it while anything is
  // left (MoneyChanges::Retry), and so does Redis's return.
  static int PayLeft();

  // Forgets the rows kept in memory and what this run left, as a process starting over would.
  static void ForgetAll();
};
