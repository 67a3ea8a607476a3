#pragma once
// Which fund records under this server's keys an earlier run of it left unsettled, and which are
// this run's to write.
//
// A record an earlier run left claims what its tables held when it stopped: the start-up refund
// pays it (ParkedFunds), and until it has, this run must not write over it (the claim would be
// lost). Once it is paid, or owes nothing, it is this run's: should Redis bring it back (an older
// copy of its data after a crash, a restore, a replica that had not caught up), it is stale, and
// never paid again (FundRecords deletes it once it notes the loss).
//
// What is known of them goes through three stages:
// - unchecked: no start-up refund is installed (a process before it): every record is this
//   run's, and none is checked.
// - checking: the refund is installed and has not listed the records (or could not): a record is
//   checked once, before this run first writes it, and every record checked is remembered.
// - listed: the refund listed them: those it has not settled are the earlier runs' until they
//   are, and every other record is this run's; nothing is kept of the others.
//
// A refund whose answer was lost is remembered with its record, so that a record Redis brings
// back from before the refund named it is not paid a second time.
//
// A record of an earlier run that the refund read and could not settle is kept (Keep): FundRecords
// holds the copy read, with what this run wrote to it since, as the record's truth until it is
// settled, so that a Redis that loses the record, or brings back an older copy of it, neither
// loses its claim nor changes it. The earlier runs' records are few (one a player seated when the
// last run stopped), so what is kept is bounded.
//
// Event-loop thread only; the state lives as long as the process (Forget starts it over).

#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "Common/decimal_double.h"

namespace fund_records {

// A player's record in a club and gold type.
struct RecordId {
  int club_id;
  int mid;
  int gold_type;
  bool operator<(const RecordId& other) const {
    return std::tie(club_id, mid, gold_type) < std::tie(other.club_id, other.mid, other.gold_type);
  }
  bool operator==(const RecordId& other) const {
    return club_id == other.club_id && mid == other.mid && gold_type == other.gold_type;
  }
};

// The record a key names (AccountStore::ParseTableFundKey); false, logged with the key, when `key`
// is not one of this server's: nothing here pays, protects or deletes it.
bool RecordIdOf(const std::string& key, RecordId* id);

class EarlierRecords {
 public:
  // Settles the earlier run's record under a key as the start-up refund does: true when it is
  // gone (paid, or owed nothing).
  using Settle = std::function<bool(const std::string& key)>;

  // The start-up refund is installed (checking): `settle` settles a record of an earlier run
  // found before this run first writes it. Empty: unchecked.
  static void Install(Settle settle);
  // The refund listed the records (listed): those of `left` (keys) and those kept are the earlier
  // runs' until settled, any other is this run's. Only while checking; a record checked meanwhile
  // is this run's whatever `left` says.
  static void Listed(const std::vector<std::string>& left);

  // Whether a start-up refund was installed (checking or listed).
  static bool Installed();
  // Whether every record not left unsettled is known to be this run's (listed).
  static bool AllKnown();
  // Whether the record is this run's to write (unchecked; checked; listed and not left).
  static bool Ours(const RecordId& id);
  // The record is this run's from now on: checked, or an earlier run's now settled (its copy, if
  // kept, goes).
  static void MakeOurs(const RecordId& id);
  // The refund read the earlier run's record and could not settle it: its copy is kept until it
  // is settled, and it stays the earlier runs' whatever a listing finds. Only while checking or
  // listed, and only of a record not this run's.
  static void Keep(const RecordId& id);
  // Whether the record is an earlier run's whose copy is kept.
  static bool Kept(const RecordId& id);
  // Whether the record is written again after Redis may have lost it: this run's, or kept.
  static bool WrittenAgain(const RecordId& id);
  // Settles the earlier run's record under `key` (Install); false when none is installed.
  static bool SettleEarlier(const std::string& key);

  // The refund of the record under `key`, made under change `id` for `amount`, has no answer:
  // remembered until RefundFound.
  static void RefundUnknown(const std::string& key, const std::string& id, fund_type amount);
  // The refund of that record whose answer is not known yet: true with `*id` and `*amount`.
  static bool RefundUnderWay(const std::string& key, std::string* id, fund_type* amount);
  static void RefundFound(const std::string& key);

  // Forgets everything, back to unchecked, as a process starting over would.
  static void Forget();
};

}  // namespace fund_records
