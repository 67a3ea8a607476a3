#pragma once
// What is due for the fund records (FundRecords.h): for each record a write Redis did not
// confirm, to be made before any other record operation, and beside it the order the catch-up
// writes them in, so that it finds its next slice without walking everything that is due: a turn
// of the event loop then costs what it writes, however much is due. Every change goes through
// Set, Erase and Clear, which keep the order in step. Event-loop thread only.

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "Common/decimal_double.h"
#include "src/money/EarlierRecords.h"

namespace fund_records {

// What a record is to be: holding an amount, or gone; or, with `add`, holding `amount` more than
// it holds (a claim added while Redis could not tell what the record held; Resolve makes it the
// sum as soon as Redis tells); or, with `fold`, no longer naming change `fold`, its claim moved by
// `amount` (0 when the change was not applied).
struct Wanted {
  bool present;
  fund_type amount;
  bool add = false;
  // Written beside the claim ("" clears it); none: the record's pending field stays as it is.
  std::optional<std::string> pending = std::nullopt;
  std::string fold = "";
  // Added on top once the fold is resolved: claims added while the fold was due.
  fund_type beside = 0;
  // The records written in one round trip share a number (NewGroup), so that what falls due of
  // them is written again in one (a hand's records half written would refund one seat as before
  // the hand and another as after it); 0: a record written on its own.
  uint64_t together = 0;
};

// A number for records written together, never given twice in this process: a later group's is
// higher.
uint64_t NewGroup();

class DueRecords {
 public:
  using Entries = std::map<RecordId, Wanted>;
  // Every record due as (its group, the record), in the catch-up's order: the records of each
  // group together, the oldest group first, then the records due on their own (kAlone) by id.
  static constexpr uint64_t kAlone = UINT64_MAX;
  using Order = std::set<std::pair<uint64_t, RecordId>>;

  // What is due, read as a map from each record to what it is to be.
  Entries::const_iterator begin() const { return entries_.begin(); }
  Entries::const_iterator end() const { return entries_.end(); }
  Entries::const_iterator find(const RecordId& id) const { return entries_.find(id); }
  size_t count(const RecordId& id) const { return entries_.count(id); }
  const Wanted& at(const RecordId& id) const { return entries_.at(id); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  // The same records in the catch-up's order.
  const Order& order() const { return order_; }

  // The record is to be `wanted` from now on, in place of what was due for it.
  void Set(const RecordId& id, const Wanted& wanted);
  // Nothing is due for the record any more (nothing changes when nothing was).
  void Erase(const RecordId& id);
  void Clear();

 private:
  static std::pair<uint64_t, RecordId> PlaceOf(const RecordId& id, const Wanted& wanted) {
    return {wanted.together == 0 ? kAlone : wanted.together, id};
  }
  void Place(const RecordId& id, const Wanted& wanted);
  void Unplace(const RecordId& id, const Wanted& wanted);

  Entries entries_;
  Order order_;  // every record of entries_ once, as its group places it
};

}  // namespace fund_records
