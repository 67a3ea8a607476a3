// Turn order and the betting queries over the seats of a hand.

#include "dezhou/HoldemSeats.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "harness/fake_player.h"

namespace {

// A nine-seat table; helper verbs seat players and give them their amounts of the hand.
class HoldemSeatsTest : public ::testing::Test {
 protected:
  // The helpers below reach into a seat's data, so the records have to exist before the first Sit.
  HoldemSeatsTest() { table_.CreateSeatRecords(); }

  // A player in `no`, dealt into the hand.
  void Sit(int no, time_t sat_at = 0) {
    players_.push_back(std::make_unique<roomtest::FakePlayer>(1000 + no, 0));
    Seat* seat = table_.At(no);
    seat->data_->player_ = players_.back().get();
    seat->data_->sitdown_time_ = sat_at;
    // This flag is what makes the seat part of the hand; NotReady takes it away but leaves the
    // player seated.
    seat->data_->status_.set(SeatData::emStatus_Ready);
  }
  void SitAll(const std::vector<int>& seats) {
    for (int no : seats) Sit(no);
  }
  DataOfDeZhou& Dz(int no) { return table_.At(no)->poker_data_->m_data_dz; }
  // Adds a further amount; a seat's total is the sum of its list, so two calls add up.
  void Put(int no, decimal_double amount) { Dz(no).factor_list_.push_back(amount); }
  void Fold(int no) { Dz(no).m_iGiveUp = 1; }
  // Only the last action is set; no stack is involved.
  void Allin(int no) { Dz(no).last_op = HoldemSeats::kAllin; }
  void NotReady(int no) { table_.At(no)->data_->status_.reset(SeatData::emStatus_Ready); }

  // Seats keep raw pointers to these players. Declared before the table, they are destroyed after
  // it.
  std::vector<std::unique_ptr<roomtest::FakePlayer>> players_;
  Table table_{9};
  // Holds a pointer to table_, so it has to be declared after it.
  HoldemSeats seats_{&table_};
};

TEST_F(HoldemSeatsTest, NextWalksTheVisibleSeatsAndWraps) {
  table_.reset(6);
  struct Case {
    int from, next;
  } cases[] = {{0, 1}, {1, 2}, {5, 6}, {6, 1}, {9, 1}};
  // Seat 6 wraps to 1 at six visible seats; starting from 0 gives the first seat, and from the
  // hidden seat 9 the walk also ends at 1.
  for (const Case& c : cases) EXPECT_EQ(seats_.Next(c.from), c.next) << c.from;
  table_.At(3)->visible_ = false;
  EXPECT_EQ(seats_.Next(2), 4);
}

TEST_F(HoldemSeatsTest, NextLiveSkipsEmptyFoldedAndUndealtSeats) {
  SitAll({2, 4, 6, 8});
  Fold(4);
  NotReady(6);
  // Seat 4 has folded and 6 is not in the hand, so the walk goes on to 8.
  EXPECT_EQ(seats_.NextLive(2), 8);
  EXPECT_EQ(seats_.NextLive(8), 2);
  // 0 means no seat, both as argument and as result: seats are live here, yet the answer to 0 is
  // 0.
  EXPECT_EQ(seats_.NextLive(0), 0);
  Fold(2);
  Fold(8);
  EXPECT_EQ(seats_.NextLive(1), 0);
}

TEST_F(HoldemSeatsTest, NextRealPassesOverAllinSeatsAndGivesUpWhenNobodyCanAct) {
  SitAll({1, 3, 5});
  Allin(3);
  EXPECT_EQ(seats_.NextReal(1, 9), 5);
  Allin(5);
  // Only seat 1 can still act, so the walk comes back to where it started; 0 is returned only when
  // not even that seat can.
  EXPECT_EQ(seats_.NextReal(1, 9), 1);
  Allin(1);
  EXPECT_EQ(seats_.NextReal(1, 9), 0);
}

TEST_F(HoldemSeatsTest, LeaderAmongEqualTotalsIsTheLastSeatThatIsNotAllin) {
  SitAll({1, 2, 3});
  Put(1, 10);
  Put(2, 10);
  Put(3, 10);
  Allin(3);
  // All three have 10; seat 3 is passed over because it is all-in, which leaves seat 2 as the last
  // one.
  EXPECT_EQ(seats_.Leader(), 2);
  EXPECT_TRUE(seats_.BetsLevel());

  // One chip more and the all-in seat leads; it still has to be answered.
  Put(3, 1);
  EXPECT_EQ(seats_.Leader(), 3);
  EXPECT_FALSE(seats_.BetsLevel());
  // Seat 3 now has 10 + 1 = 11 against the 10 of seat 1.
  EXPECT_EQ(seats_.ToCall(1), 1);
  EXPECT_EQ(seats_.ToCall(3), 0);
}

TEST_F(HoldemSeatsTest, BetsAreLevelOnlyWhenEverySeatThatCanActMatches) {
  struct Case {
    const char* name;
    std::vector<double> totals;  // seats 1..n
    std::vector<int> allin;
    std::vector<int> folded;
    bool level;
  } cases[] = {
      {"all equal", {2, 2, 2}, {}, {}, true},
      {"one short", {2, 4, 4}, {}, {}, false},
      {"short seat folded", {2, 4, 4}, {}, {1}, true},
      {"short all-in answered", {2, 4, 4}, {1}, {}, true},
      {"big all-in unanswered", {2, 2, 9}, {3}, {}, false},
      {"everybody all-in", {5, 9, 9}, {1, 2, 3}, {}, true},
      {"a, b, a is not level", {3, 4, 3}, {}, {}, false},
  };
  for (const Case& c : cases) {
    // Fresh records for each case; otherwise amounts, folds and all-ins of the previous case would
    // add to this one.
    table_.CreateSeatRecords();
    for (size_t i = 0; i < c.totals.size(); ++i) {
      Sit(static_cast<int>(i) + 1);
      Put(static_cast<int>(i) + 1, c.totals[i]);
    }
    for (int no : c.allin) Allin(no);
    for (int no : c.folded) Fold(no);
    // An all-in seat may be short, but its own total must be matched: 2 all-in against 4 and 4 is
    // level, 9 all-in against 2 and 2 is not.
    EXPECT_EQ(seats_.BetsLevel(), c.level) << c.name;
  }
}

TEST_F(HoldemSeatsTest, CountsOfSeatsThatCanAndCannotAct) {
  SitAll({1, 2, 3, 4});
  Allin(2);
  Fold(3);
  Allin(3);
  // Seat 3 is both folded and all-in: the fold wins, so it appears in neither of these two counts,
  // but it still counts as in the hand.
  EXPECT_EQ(seats_.NotAllinCount(), 2);
  EXPECT_EQ(seats_.AllinCount(), 1);
  EXPECT_EQ(seats_.InHandCount(), 4);
}

TEST_F(HoldemSeatsTest, PreflopSomebodyHasNotActedUntilTheBlindsHadTheirTurn) {
  SitAll({1, 2, 3});
  struct Case {
    int sb, bb;
    std::vector<int> op_counts;  // seats 1..3
    bool preflop;
    bool not_acted;
  } cases[] = {
      // The small blind is met first: it has only posted.
      {1, 2, {1, 1, 1}, true, true},
      {1, 2, {2, 1, 1}, true, false},
      {1, 2, {1, 1, 1}, false, false},
      // Blinds elsewhere: an unoffered seat answers at once.
      {5, 6, {1, 1, 0}, false, true},
      {5, 6, {1, 1, 1}, true, false},
  };
  for (const Case& c : cases) {
    // Posting a blind already counts as one action. Before the flop the small blind therefore
    // needs 2 to have acted, after the flop 1 is enough.
    for (int no = 1; no <= 3; ++no) Dz(no).op_count = c.op_counts[no - 1];
    EXPECT_EQ(seats_.HasNotActed(c.sb, c.bb, c.preflop), c.not_acted)
        << c.sb << "/" << c.bb << " " << c.op_counts[0] << c.op_counts[1] << c.op_counts[2];
  }
}

TEST_F(HoldemSeatsTest, CleanZeroFactorDropsAFinalCheckAndResetsTheRound) {
  SitAll({1, 2});
  Put(1, 2);
  Put(1, 0);
  Put(2, 2);
  Dz(1).op_count = 3;
  Dz(1).round_bet = 2;
  seats_.CleanZeroFactor();
  // The trailing 0 of the check is removed and the real bet of 2 stays, so the total is unchanged
  // while the round's counters start again.
  EXPECT_EQ(Dz(1).factor_list_.size(), 1u);
  EXPECT_EQ(Dz(2).factor_list_.size(), 1u);
  EXPECT_EQ(Dz(1).op_count, 0);
  EXPECT_EQ(Dz(1).round_bet, 0);
  EXPECT_EQ(HoldemSeats::Total(table_.At(1)), 2);
}

TEST_F(HoldemSeatsTest, FirstDealerSatDownFirstBeforeNow) {
  Sit(4, 100);
  Sit(2, 100);
  Sit(7, 150);
  // Seats 2 and 4 both sat down at 100, earlier than seat 7; the lower number wins the tie.
  EXPECT_EQ(seats_.FirstDealer(200), 2);
  // Nobody sat down before now: the first seat in the hand.
  EXPECT_EQ(seats_.FirstDealer(100), 2);
  EXPECT_EQ(seats_.FirstDealer(50), 2);
  NotReady(2);
  EXPECT_EQ(seats_.FirstDealer(200), 4);
  // Seat 7 sat down at 150, after the given time, so only seat 4 qualifies.
  EXPECT_EQ(seats_.FirstDealer(120), 4);
  NotReady(4);
  NotReady(7);
  // Nobody is left in the hand, and 0 stands for no dealer.
  EXPECT_EQ(seats_.FirstDealer(200), 0);
}

TEST_F(HoldemSeatsTest, PositionMarksLeaveTheMiddleMarksOutAtSmallTables) {
  table_.reset(6);
  seats_.MarkPositions(5, 6);
  // Dealer 5 has the button, 6 the small blind, and the marks wrap on to seat 1 with the big
  // blind; seats 2 to 4 get UTG1, HJ and CO.
  const Seat::SeatIdentification six[] = {Seat::BB,   Seat::UTG1, Seat::HJ,
                                          Seat::CO,   Seat::BTN,  Seat::SB};
  for (int no = 1; no <= 6; ++no) EXPECT_EQ(table_.At(no)->seat_mark_, six[no - 1]) << no;

  table_.reset(9);
  seats_.MarkPositions(1, 9);
  // With seat 1 dealing at a full table the numeric value of each mark equals the seat number, so
  // this also pins the order of the enumeration.
  for (int no = 1; no <= 9; ++no) EXPECT_EQ(table_.At(no)->seat_mark_, no) << no;

  // Set by hand, so that a call that rewrote the marks would show.
  table_.At(8)->seat_mark_ = Seat::UTG2;
  seats_.MarkPositions(0, 9);  // no dealer seat: nothing changes
  EXPECT_EQ(table_.At(8)->seat_mark_, Seat::UTG2);
}

}  // namespace
