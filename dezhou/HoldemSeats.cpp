/*
 * Answers turn-order and betting questions by walking the room's table afresh on each call, so
 * changes to the seats show at once. Most queries rest on three tests that narrow one another: in
 * the hand, live, and able to act. Leader compares hand totals, and ToCall and BetsLevel build on
 * it. Only CleanZeroFactor and MarkPositions write to the seats.
 */
#include "dezhou/HoldemSeats.h"

#include "Common/func_log.h"
#include "src/GameRoom.h"

namespace {

const DataOfDeZhou& Dz(const Seat* seat) { return seat->poker_data_->m_data_dz; }

}  // namespace

bool HoldemSeats::Live(const Seat* seat) {
  // The validity test must come first, because Dz reads through poker_data_ without checking it.
  return GameRoom::NewIsValidSeat(seat) && Dz(seat).m_iGiveUp == 0;
}

// Checks nothing itself, so the caller must pass a seat that has poker data.
bool HoldemSeats::IsAllin(const Seat* seat) { return Dz(seat).last_op == kAllin; }

bool HoldemSeats::CanAct(const Seat* seat) { return Live(seat) && !IsAllin(seat); }

decimal_double HoldemSeats::Total(const Seat* seat) { return Dz(seat).GetTotalFactor(); }

int HoldemSeats::Next(int seat) const {
  if (seat < 1) return 1;
  for (int no = seat + 1; no <= table_->number_of_seats(); ++no) {
    if (table_->At(no)->visible_) return no;
  }
  return 1;
}

// The walk can come back to its start: when the given seat is the only live one, it is returned
// itself. The step limit ends the search when no seat is live.
int HoldemSeats::NextValid(int seat) const {
  if (seat != Table::INVALID_SEAT) {
    int no = seat;
    for (int step = 0; step < kMaxWalk; ++step) {
      no = Next(no);
      if (Live(table_->At(no))) return no;
    }
  }
  LOG(ERROR) << "GetDealerNextSeat(),INVALID_SEAT";
  return Table::INVALID_SEAT;
}

int HoldemSeats::NextLive(int seat) const {
  const int next = seat == Table::INVALID_SEAT ? Table::INVALID_SEAT : NextValid(seat);
  if (next == Table::INVALID_SEAT) LOG(ERROR) << "GetNextLivePlayer(),INVALID_SEAT";
  return next;
}

int HoldemSeats::NextReal(int seat, int max_skips) const {
  int next = NextLive(seat);
  int skips = 0;
  while (next != Table::INVALID_SEAT && IsAllin(table_->At(next))) {
    // With max_skips at 2, two all-in seats are passed over and a third ends the search. Without
    // this limit the loop would circle forever once all live seats are all-in.
    if (++skips > max_skips) return Table::INVALID_SEAT;
    next = NextLive(next);
  }
  return next;
}

int HoldemSeats::Leader() const {
  int leader = Table::INVALID_SEAT;
  decimal_double best = 0;
  for (int no = 1; no <= table_->number_of_seats(); ++no) {
    const Seat* seat = table_->At(no);
    if (!GameRoom::NewIsValidSeat(seat)) continue;
    const decimal_double total = Total(seat);
    // The first seat in the hand is taken whatever its total. With seat 1 all-in for 100 and seat
    // 2 at 100 with chips left, the tie moves the lead to seat 2. Folded seats are compared too,
    // since their chips stay in their totals.
    if (leader == Table::INVALID_SEAT || total > best || (total == best && !IsAllin(seat))) {
      leader = no;
      best = total;
    }
  }
  return leader;
}

decimal_double HoldemSeats::ToCall(int seat) const {
  const int leader = Leader();
  const Seat* own = table_->At(seat);
  if (leader == Table::INVALID_SEAT || own == nullptr || own->poker_data_ == nullptr) return 0;
  decimal_double lead = Total(table_->At(leader));
  if (lead < 0) lead = 0;
  return lead - Total(own);
}

int HoldemSeats::NotAllinCount() const {
  int count = 0;
  for (int no = 1; no <= table_->number_of_seats(); ++no) count += CanAct(table_->At(no)) ? 1 : 0;
  return count;
}

int HoldemSeats::AllinCount() const {
  int count = 0;
  for (int no = 1; no <= table_->number_of_seats(); ++no) {
    const Seat* seat = table_->At(no);
    // Live has to be tested before IsAllin, which would read the data of an empty seat.
    count += Live(seat) && IsAllin(seat) ? 1 : 0;
  }
  return count;
}

int HoldemSeats::InHandCount() const {
  int count = 0;
  for (int no = 1; no <= table_->number_of_seats(); ++no) {
    count += GameRoom::NewIsValidSeat(table_->At(no)) ? 1 : 0;
  }
  return count;
}

bool HoldemSeats::BetsLevel() const {
  bool any = false;
  decimal_double level = 0;
  for (int no = 1; no <= table_->number_of_seats(); ++no) {
    const Seat* seat = table_->At(no);
    // Folded and all-in seats are left out, as they can put in nothing more. When no seat can act,
    // any stays false and the bets count as level.
    if (!CanAct(seat)) continue;
    if (any && Total(seat) != level) return false;
    any = true;
    level = Total(seat);
  }
  const int leader = Leader();
  // An all-in above everybody else's total still has to be answered.
  return !(leader != Table::INVALID_SEAT && IsAllin(table_->At(leader)) && any);
}

bool HoldemSeats::HasNotActed(int sb, int bb, bool preflop) const {
  for (int no = 1; no <= table_->number_of_seats(); ++no) {
    const Seat* seat = table_->At(no);
    // This comes before the blind test, so a folded small blind does not decide the answer and the
    // scan goes on to the next live seat.
    if (!Live(seat)) continue;
    if (no == sb || no == bb) return Dz(seat).op_count == 1 && preflop;
    if (Dz(seat).op_count == 0) return true;
  }
  return false;
}

void HoldemSeats::CleanZeroFactor() {
  for (int no = 1; no <= table_->number_of_seats(); ++no) {
    Seat* seat = table_->At(no);
    if (!GameRoom::NewIsValidSeat(seat)) continue;
    DataOfDeZhou& dz = seat->poker_data_->m_data_dz;
    // Amounts of 10, 20, 0 become 10, 20. Dropping a 0 leaves the hand total unchanged, so Leader
    // and ToCall give the same amounts on the next street.
    if (!dz.factor_list_.empty() && dz.factor_list_.back() == 0) dz.factor_list_.pop_back();
    dz.op_count = 0;
    dz.round_bet = 0;
  }
}

int HoldemSeats::FirstDealer(time_t now) const {
  int dealer = Table::INVALID_SEAT;
  int first = Table::INVALID_SEAT;
  time_t earliest = now;
  for (int no = 1; no <= table_->number_of_seats(); ++no) {
    const Seat* seat = table_->At(no);
    if (!GameRoom::NewIsValidSeat(seat)) continue;
    if (first == Table::INVALID_SEAT) first = no;
    // Starting from now and comparing strictly means that a seat taken at now itself is not chosen
    // here, and that equal times keep the lower seat. If no seat qualifies, the first one in the
    // hand is used.
    if (seat->data_->sitdown_time_ < earliest) {
      earliest = seat->data_->sitdown_time_;
      dealer = no;
    }
  }
  return dealer != Table::INVALID_SEAT ? dealer : first;
}

void HoldemSeats::MarkPositions(int dealer, int player_count) {
  Seat* seat = table_->At(dealer);
  if (seat == nullptr) return;
  seat->seat_mark_ = Seat::BTN;
  int no = dealer;
  for (int i = 2; i <= player_count; ++i) {
    no = Next(no);
    // With six players the fifth seat gets 5 + 9 - 6 = 8 and the sixth gets 9; with nine players
    // the mark is simply i. The count must not exceed the seats walked, or the walk returns to the
    // dealer and overwrites BTN.
    const int mark = i <= 4 ? i : i + 9 - player_count;
    table_->At(no)->seat_mark_ = static_cast<Seat::SeatIdentification>(mark);
  }
}
