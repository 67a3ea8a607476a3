#pragma once
// How a money request that did not go through is answered. A request refused for want of money
// (a buy-in beyond the fund, a paid extra beyond the room cards, a stake beyond the balance)
// says so only when the stores could tell: while the database or Redis is away, or while a change
// of the player's account is not found out, the money may well be there (a fund read as 0 for
// want of an answer, a debit refused unsent), and the player is told to try again
// (proto::ERROR_SERVER_ERROR), never a wrong reason.
//
//   if (!TakeBuyIn(player, gold, total))
//     return MoneyAnswers::Refused(MoneyAccount::Fund(mid, club_id), proto::ERROR_CLUB_FUND_LACK);
//
// Event-loop thread only.

#include "src/money/MoneyChanges.h"

class MoneyAnswers {
 public:
  // Whether the stores money moves through answer now: neither MySQL nor Redis is away
  // (DataLayer::Answering, CRedisWrapper::Answering).
  static bool StoresAnswer();

  // The answer to a request for money of `account` refused as `lack`: `lack` when the stores
  // answer and no change of the account is waiting to be found out (MoneyChanges::Gated; a
  // change whose answer was lost is tracked, so an unknown outcome is one), else
  // ERROR_SERVER_ERROR.
  static int Refused(const MoneyAccount& account, int lack);
};
