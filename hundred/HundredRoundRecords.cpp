/*
 * Queues callbacks until a single verdict runs or discards them.
 */
#include "hundred/HundredRoundRecords.h"

#include <utility>

void HundredRoundRecords::Add(Record record) {
  if (state_ == State::kOpen) {
    kept_.push_back(std::move(record));
  } else if (state_ == State::kMade) {
    record();
  }
}

void HundredRoundRecords::Settle(bool made) {
  if (state_ != State::kOpen) return;
  state_ = made ? State::kMade : State::kVoid;
  std::vector<Record> kept;
  // The loop then touches no member, and the callbacks are destroyed on return, also when void.
  kept.swap(kept_);
  if (made) {
    for (Record& record : kept) record();
  }
}
