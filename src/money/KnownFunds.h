#pragma once
// The club funds the money records state. A gold_log record carries the member's fund right
// after the move it records: a guarded change answers that fund itself (Changed), and a move
// that leaves the fund alone (a hand's result at a table, a fee taken from the chips, the
// lottery's bookings against a stake) states the last fund known here (Record). So a record
// never reports a reading made after later moves, nor one that failed.
//
// A member's records leave in the order of his moves. The fund is read only when nothing has
// changed or read it since the player's session began: aside, on the record worker, the
// record held (and every later record of that fund after it) until the fund is known, by
// that reading or by the next change (the fund before it is the one the held moves left),
// whichever comes first. When the reading fails, an ERROR line says so and the records stay
// held until the fund is known: the member's next record, or a stop, asks again. A stop waits
// for them within its bound and counts those still held in its ERROR line.
//
// At most kMostKept funds are kept (members credited once and never seen again would otherwise
// be kept for ever): past it the fund longest unused is forgotten, never one that records wait
// for, and is from then on a fund nobody knows, read aside again when a record needs it.
//
//   KnownFunds::Record(mid, club_id, [=](fund_type fund) { ... send the record with fund ... });
//
// Event-loop thread only.

#include <cstddef>
#include <functional>

#include "Common/decimal_double.h"

class KnownFunds {
 public:
  static constexpr size_t kMostKept = 20000;

  // Sends a record stating `fund` as the member's fund after its move.
  using Send = std::function<void(fund_type fund)>;

  // A guarded change of `change` left the member's fund at `after`. Called before the change's
  // own record is sent, so that the records held for the fund go out first.
  static void Changed(int mid, int club_id, fund_type change, fund_type after);
  // The member's fund was read as `fund`.
  static void Read(int mid, int club_id, fund_type fund);
  // A change of the fund may or may not have been made (its answer was lost): the fund is
  // not known until it is read or changed again.
  static void Forget(int mid, int club_id);
  // The player's session ends: what is known of his funds goes (records held stay held).
  static void ForgetPlayer(int mid);

  // Sends the record of a move that does not change the member's fund, now or, while his
  // fund is unknown, once it is known; `send` is kept until then.
  static void Record(int mid, int club_id, Send send);

  // Records held for a fund nobody knows yet.
  static size_t Held();
  // Reads again every fund that records wait for (a stop asks before it waits for them).
  static void AskAgain();
};
