/*
 * Builds the fixed row of seats and walks it by seat number. Hiding a seat only clears its flag,
 * so its records stay and At still returns it.
 */
#include "src/Table.h"

Table::Table(int32_t n) : number_of_seats_(n > 0 ? n : 0) {
  for (int32_t no = BEGIN_SEAT; no <= number_of_seats_; ++no) {
    seats_.push_back(std::make_unique<Seat>(no));
  }
}

Seat* Table::At(int32_t no) const {
  if (no < BEGIN_SEAT || no > number_of_seats_) return nullptr;
  return seats_[no - 1].get();
}

Table::Iterator Table::find(int32_t no) {
  Seat* seat = At(no);
  return seat != nullptr && seat->visible_ ? Iterator(this, no) : end();
}

void Table::reset(int n) {
  for (auto& seat : seats_) seat->visible_ = seat->no_ <= n;
}

void Table::CreateSeatRecords() {
  for (auto& seat : seats_) {
    seat->data_ = std::make_unique<MaJiangSeatData>();
    seat->poker_data_ = std::make_unique<PokerData>();
  }
}

Table::Iterator Table::Iterator::operator++() {
  int32_t next = position_;
  // The bound is tested first because At returns null past the last seat.
  do {
    ++next;
  } while (next <= table_->number_of_seats() && !table_->At(next)->visible_);
  // The position test keeps an iterator at the end: from 0 the loop can stop at seat 1, which
  // would restart the walk.
  position_ = next <= table_->number_of_seats() && position_ != INVALID_SEAT ? next : INVALID_SEAT;
  return *this;
}

Table::CycleIterator Table::CycleIterator::operator++() {
  Iterator::operator++();
  if (position_ == INVALID_SEAT && table_->number_of_seats() > 0) position_ = BEGIN_SEAT;
  return *this;
}
