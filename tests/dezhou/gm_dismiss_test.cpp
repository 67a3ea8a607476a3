// An administrator's dismissal: everybody's money back, everybody out, the room cleared.

#include "dezhou_fixture.h"

namespace roomtest {
namespace {

// Dismisses rooms during a hand, between hands and while the ledger refuses changes, then compares
// the accounts with what the players brought. The game state decides whether stakes are still
// owed: during a hand they are returned along with the stacks, between hands they are already
// settled. Players leave the room even when their refund fails, and the fund record then keeps the
// debt.
class GmDismissTest : public DeZhouRoomTest {};

TEST_F(GmDismissTest, MidHandEveryStakeGoesBackToWhoPaidIt) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  FakePlayer* bob = Player(2002);
  FakePlayer* carol = Player(2003);
  FakePlayer* dave = Player(2004);
  FakePlayer* watcher = Player(2005);
  Seat(room, alice, 1, 200);
  Seat(room, bob, 2, 300);
  Seat(room, carol, 3, 200);
  Seat(room, dave, 4, 200);
  Enter(watcher, room);
  // Written straight into the seat, so no account pays for it. ChipsOnTable counts it all the
  // same, hence the 40 taken off below.
  room->GetSeatData(2)->add_score_ = 40;  // bob's top-up waits for the next hand
  const fund_type before = ledger_.Total() + ChipsOnTable(room) - 40;  // the top-up was not charged
  ASSERT_TRUE(ledger_.Conserves(before + 40, ChipsOnTable(room)));

  PlayHand(room, {{1, 20}, {2, 20}, {3, 5}, {4, 200}});
  room->GetPokerData(3)->m_data_dz.m_iGiveUp = 1;
  ASSERT_EQ(0, room->Leave(carol));  // folded and gone: her 5 stay in the pot
  // Read after her leave, so that the later difference is exactly the stake of 5 she left in the
  // pot.
  const fund_type carol_after_leaving = ledger_.Fund(2003, kClub);

  room->GmDismiss();
  EXPECT_EQ(fund_type(1000 - 200 + 180 + 20), ledger_.Fund(2001, kClub));
  // Stack 280, top-up 40 and stake 20 come back, giving 1040: the uncharged top-up is why the
  // ledger ends 40 higher.
  EXPECT_EQ(fund_type(1000 - 300 + 280 + 40 + 20), ledger_.Fund(2002, kClub));
  EXPECT_EQ(carol_after_leaving + fund_type(5), ledger_.Fund(2003, kClub));
  EXPECT_EQ(fund_type(1000), ledger_.Fund(2004, kClub)) << "all-in: stack 0, stake back";
  EXPECT_EQ(fund_type(1000), ledger_.Fund(2005, kClub));
  EXPECT_EQ(ledger_.Total(), before + fund_type(40));
  EXPECT_TRUE(ledger_.records().empty());
  for (FakePlayer* p : {alice, bob, dave, watcher}) {
    EXPECT_EQ(nullptr, p->GetRoomObject()) << p->GetUID();
    EXPECT_EQ(0, p->GetSeat());
  }
  EXPECT_EQ(1u, core_.freed_rooms.size());
  EXPECT_EQ(GameRoom::emDismiss_GMDissmiss,
            watcher->Last<proto::CProtoNotifyDismissRoom>(proto::NotifyDismissRoom).m_type());
}

TEST_F(GmDismissTest, BetweenHandsStacksAndPendingBuyInsGoBack) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  FakePlayer* broke = Player(2002);
  Seat(room, alice, 1, 200);
  Seat(room, broke, 2, 200);
  room->GetSeatData(2)->final_score_ = 0;  // lost everything
  // Leftover stakes must not be paid again once the hand is over: alice ends with 1000, not 1005.
  room->GetPokerData(1)->m_data_dz.factor_list_.push_back(5);  // last hand's, already settled
  room->game_state_ = RoomInterface::Readying;
  // Marks where the dismissal's own ledger calls begin, leaving the buy-ins out of the count.
  const size_t calls = ledger_.calls().size();

  room->GmDismiss();
  EXPECT_EQ(fund_type(1000), ledger_.Fund(2001, kClub));
  EXPECT_EQ(fund_type(800), ledger_.Fund(2002, kClub));
  size_t refunds = 0;
  for (size_t i = calls; i < ledger_.calls().size(); ++i) {
    refunds += ledger_.calls()[i].type == 4 ? 1 : 0;
  }
  EXPECT_EQ(1u, refunds) << "nothing to pay back, no account change";
  EXPECT_EQ(nullptr, broke->GetRoomObject());
}

TEST_F(GmDismissTest, AFailedRefundLeavesTheFundRecordForTheStartUpRefund) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  Seat(room, alice, 1, 200);
  // Switched on after Seat, since the buy-in itself has to succeed and leave its record of 200.
  ledger_.SetFailing(true);
  room->GmDismiss();
  ledger_.SetFailing(false);
  EXPECT_EQ(nullptr, alice->GetRoomObject());
  ASSERT_EQ(1u, ledger_.records().size());
  EXPECT_EQ(fund_type(200), ledger_.records().begin()->second);
}

}  // namespace
}  // namespace roomtest
