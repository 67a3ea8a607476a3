// What an entering or returning player is told, and what the others are told about him.

#include "dezhou_fixture.h"

namespace roomtest {
namespace {

// Moves a fake clock, lets players enter a room and reads back the messages that each fake player
// was sent. The cases run from a watcher's first entry, through an entry beside a seated player,
// to the return of someone who already has a seat. Some room and seat state is written straight
// into the fields, so it must be in place before the Enter whose messages are checked.
class EntryTest : public DeZhouRoomTest {};

TEST_F(EntryTest, AWatcherEnteringAnUnstartedRoom) {
  TestDeZhouRoom* room = OpenRoom(Options());
  // The wait makes time left differ from the full limits: 1800 becomes 1700 and 3600 becomes 3500.
  AdvanceMs(100 * 1000);
  FakePlayer* alice = Player(2001);
  Enter(alice, room);
  EXPECT_EQ(0, alice->Last<proto::CProtoRspJoinRoom>(proto::RspJoinRoom).m_errorcode());
  const auto enter = alice->Last<proto::CProtoNotifyEnterRoom>(proto::NotifyEnterRoom);
  EXPECT_EQ(23, enter.m_state());
  EXPECT_EQ(kRoomId, enter.m_deskid());
  EXPECT_EQ("0.0", enter.m_score());
  EXPECT_FALSE(enter.m_curline());
  EXPECT_EQ(1800 - 100, enter.m_time()) << "seconds left to start the room";
  EXPECT_EQ(3600 - 100, enter.room_use_time());
  EXPECT_EQ(static_cast<int>(kCreator), enter.m_creater());
  EXPECT_FALSE(enter.has_m_seatno());
  EXPECT_EQ("table", enter.m_playtype().m_dezhou().m_room_name());

  const auto others = alice->Last<proto::CProtoNotifyOtherPlayerToMe>(proto::NotifyOtherPlayerToMe);
  EXPECT_EQ(0, others.type());
  ASSERT_EQ(1, others.info_size()) << "he is listed himself";
  EXPECT_EQ("0.0", others.info(0).m_score());
  EXPECT_EQ(0, others.info(0).m_sitdown());
  const auto self = alice->Last<proto::CProtoNotifyAddPlayer>(proto::NotifyAddPlayer);
  EXPECT_EQ(2001, self.m_userid());
  EXPECT_FALSE(self.has_m_score());

  // Set by hand, no hand is dealt. Once the room plays, m_time counts down the 3600 seconds of
  // game time instead of the 1800 for starting.
  room->room_state_ = RoomInterface::emRoomState_Playing;
  FakePlayer* bob = Player(2002);
  Enter(bob, room);
  EXPECT_EQ(3600 - 100,
            bob->Last<proto::CProtoNotifyEnterRoom>(proto::NotifyEnterRoom).m_time());
}

TEST_F(EntryTest, OthersSeeAddressesMaskedAndEachHisOwnInFull) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  FakePlayer* bob = Player(2002);
  alice->login_data().set_ip("10.20.30.40");
  bob->login_data().set_ip("192.168.1.7");
  Seat(room, alice, 2, 200);
  // Clearing after Seat leaves just the messages caused by bob's entry, so the seat count below is
  // exact.
  bob->ClearReceived();
  alice->ClearReceived();
  Enter(bob, room);

  const auto list = bob->Last<proto::CProtoNotifyOtherPlayerToMe>(proto::NotifyOtherPlayerToMe);
  ASSERT_EQ(2, list.info_size());
  // The list holds alice first and bob second. Masking keeps the first two parts of another
  // player's address, while the reader's own entry stays whole.
  EXPECT_EQ("10.20.*.*", list.info(0).m_ip());
  EXPECT_EQ("192.168.1.7", list.info(1).m_ip());
  EXPECT_EQ(2, list.info(0).m_pos());
  EXPECT_EQ("200.0", list.info(0).m_score());
  EXPECT_EQ(SeatData::emStatus_SitDown, list.info(0).m_sitdown());

  const auto seats = bob->Received<proto::CProtoNotifyPlayerSitDown>(proto::NotifyPlayerSitDown);
  ASSERT_EQ(1u, seats.size());
  EXPECT_EQ(2, seats[0].seatno());
  EXPECT_EQ("10.20.*.*", seats[0].info().m_ip());
  EXPECT_EQ("200.0", seats[0].info().m_score());

  const auto told = alice->Last<proto::CProtoNotifyAddPlayer>(proto::NotifyAddPlayer);
  EXPECT_EQ(2002, told.m_userid());
  EXPECT_EQ("192.168.*.*", told.m_ip());
  EXPECT_EQ("192.168.1.7", bob->Last<proto::CProtoNotifyAddPlayer>(proto::NotifyAddPlayer).m_ip());

  // Text that does not have the form of an address is masked completely, so nothing of it leaks
  // through.
  EXPECT_EQ("*.*.*.*", DeZhouRoom::MaskedIp("localhost"));
  EXPECT_EQ("*.*.*.*", DeZhouRoom::MaskedIp(""));
}

TEST_F(EntryTest, PendingApplicationsAndHeldSeatsShowTheirSecondsLeft) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  FakePlayer* held = Player(2002);
  Enter(alice, room);
  // Both waits start now and last 180 seconds, so 30 seconds later 150 must be left for each.
  alice->set_apply_time(static_cast<int32_t>(room->Now()));
  ASSERT_EQ(0, room->SitDown(alice, 1));  // applying
  Seat(room, held, 2, 200);
  room->GetSeatData(2)->seat_state_ = SeatData::emStatus_LeaveDesk;
  room->GetPokerData(2)->m_data_dz.leave_desk_time = static_cast<int>(room->Now());
  AdvanceMs(30 * 1000);

  alice->ClearReceived();
  Enter(alice, room);  // a return: nobody else hears of it
  const auto list = alice->Last<proto::CProtoNotifyOtherPlayerToMe>(proto::NotifyOtherPlayerToMe);
  // Type 1 marks a return, where a first entry gives 0.
  EXPECT_EQ(1, list.type());
  EXPECT_EQ(150, list.info(0).m_applytime());
  EXPECT_TRUE(alice->Last<proto::CProtoNotifyEnterRoom>(proto::NotifyEnterRoom).m_curline());
  EXPECT_EQ(1, held->Count(proto::NotifyAddPlayer)) << "only the one of his own entry";

  const auto seats = alice->Received<proto::CProtoNotifyPlayerSitDown>(proto::NotifyPlayerSitDown);
  ASSERT_EQ(2u, seats.size());
  EXPECT_EQ(150, seats[0].time()) << "his own application";
  EXPECT_EQ(150, seats[0].info().m_applytime());
  // An application reports its seconds in time, a held seat in desk_time; the unused field stays
  // unset so that the two can be told apart.
  EXPECT_EQ(150, seats[1].desk_time()) << "the held seat";
  EXPECT_FALSE(seats[1].has_time());
  EXPECT_EQ(1, alice->GetSeat()) << "a return keeps the seat";
}

}  // namespace
}  // namespace roomtest
