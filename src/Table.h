#pragma once
// The seats of a room: a fixed row numbered from 1, of which the first n are shown to players
// (n follows the room's player count), with iterators that walk the shown seats in seat order,
// once (Iterator) or round and round (CycleIterator).
//
// Walking the shown seats: start at begin() and increment until end(); this visits seat 1 and
// then every later visible seat. Seat 1 is taken without a visibility test: the rooms always
// show at least one seat.

#include <cstdint>
#include <memory>
#include <vector>

#include "src/SeatData.h"

class Seat {
 public:
  // The seat's poker position in the current hand, set by the hold'em room.
  enum SeatIdentification {
    BTN = 1,
    SB = 2,
    BB = 3,
    UTG1 = 4,
    UTG2 = 5,
    MP1 = 6,
    MP2 = 7,
    HJ = 8,
    CO = 9
  };

  explicit Seat(int32_t no) : no_(no) {}
  virtual ~Seat() = default;
  Seat(const Seat&) = delete;
  Seat& operator=(const Seat&) = delete;

  const int32_t no_;  // 1 to the table's seat count
  bool visible_ = true;
  SeatIdentification seat_mark_ = BTN;
  // The seat's records, owned by the seat; null until the room's Init gives them
  // (Table::CreateSeatRecords). They outlive the players: every player who takes the seat
  // uses them, and the room resets them between hands and sessions.
  std::unique_ptr<MaJiangSeatData> data_;
  std::unique_ptr<PokerData> poker_data_;
};

class Table {
 public:
  static constexpr int32_t INVALID_SEAT = 0;  // no seat; also the iterators' end position
  static constexpr int32_t BEGIN_SEAT = 1;

  class Iterator {
   public:
    // `table` is not owned and must outlive the iterator.
    Iterator(Table* table, int32_t position) : table_(table), position_(position) {}
    virtual ~Iterator() = default;
    Iterator(const Iterator&) = default;
    Iterator& operator=(const Iterator&) = default;

    // Moves to the next visible seat; past the last seat to the end. Returns the moved copy.
    Iterator operator++();
    // The seat at the position; null at the end.
    Seat* operator*() const { return table_->At(position_); }
    Seat* operator->() const { return table_->At(position_); }
    // Positions only: iterators of two tables at the same seat number are equal.
    bool operator==(const Iterator& o) const { return position_ == o.position_; }
    bool operator!=(const Iterator& o) const { return position_ != o.position_; }

   protected:
    Table* table_;
    int32_t position_;  // seat number; INVALID_SEAT at the end
  };

  class CycleIterator : public Iterator {
   public:
    CycleIterator(Table* table, int32_t position) : Iterator(table, position) {}
    explicit CycleIterator(const Iterator& it) : Iterator(it) {}

    // Moves to the next visible seat; past the last seat to seat 1 (taken without a
    // visibility test). Never reaches the end.
    CycleIterator operator++();
  };

  // Seats 1 to n, all visible; none when n < 1.
  explicit Table(int32_t n);
  Table(const Table&) = delete;
  Table& operator=(const Table&) = delete;

  int32_t number_of_seats() const { return number_of_seats_; }

  // The seat with that number whatever its visibility; null outside 1 to the seat count.
  Seat* At(int32_t no) const;

  Iterator begin() { return Iterator(this, number_of_seats_ > 0 ? BEGIN_SEAT : INVALID_SEAT); }
  Iterator end() { return Iterator(this, INVALID_SEAT); }
  // At seat `no` when it exists and is visible, else end().
  Iterator find(int32_t no);

  // Every seat becomes visible exactly when its number is at most n.
  void reset(int n);

  // Gives every seat a fresh player record and card record (the rooms' Init), replacing
  // whatever it had.
  void CreateSeatRecords();

 private:
  const int32_t number_of_seats_;
  std::vector<std::unique_ptr<Seat>> seats_;  // seat i at index i - 1
};
