/*
 * Keeps two containers in step: a map from each record to what is due for it, and a set that
 * orders the same records by group. The set's key is derived from the Wanted, so an entry can only
 * be taken out with the Wanted it was placed under.
 */
#include "src/money/DueRecords.h"

#include <cassert>

namespace fund_records {

uint64_t NewGroup() {
  static uint64_t last = 0;
  return ++last;
}

void DueRecords::Set(const RecordId& id, const Wanted& wanted) {
  const auto [entry, added] = entries_.try_emplace(id, wanted);
  if (added) {
    Place(id, wanted);
  } else {
    // Compared before the old value is overwritten, since Unplace needs its group: a record due in
    // group 7 and set again with group 0 moves from (7, id) to (kAlone, id).
    if (entry->second.together != wanted.together) {
      Unplace(id, entry->second);
      Place(id, wanted);
    }
    entry->second = wanted;
  }
  assert(order_.size() == entries_.size());
}

void DueRecords::Erase(const RecordId& id) {
  const auto entry = entries_.find(id);
  if (entry == entries_.end()) return;
  Unplace(id, entry->second);
  entries_.erase(entry);
  assert(order_.size() == entries_.size());
}

void DueRecords::Clear() {
  entries_.clear();
  order_.clear();
}

void DueRecords::Place(const RecordId& id, const Wanted& wanted) {
  [[maybe_unused]] const bool placed = order_.insert(PlaceOf(id, wanted)).second;
  assert(placed && "a record is due once");
}

void DueRecords::Unplace(const RecordId& id, const Wanted& wanted) {
  [[maybe_unused]] const size_t removed = order_.erase(PlaceOf(id, wanted));
  assert(removed == 1 && "a record due is placed as its group says");
}

}  // namespace fund_records
