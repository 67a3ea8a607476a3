// The room's command dispatch and its once-a-second timer.

#include "dezhou_fixture.h"

namespace roomtest {
namespace {

// Drives a hold'em room from outside, by sending it commands as a player would or by moving the
// test clock, and checks the replies, the raised events, the task units and the club funds. Each
// test opens its own room and brings players in with Enter, or with Seat when they need chips.
// Where a time limit matters, the clock is first stopped just short of it and then moved onto it,
// so both sides of the limit are checked.
class DispatchTest : public DeZhouRoomTest {};

TEST_F(DispatchTest, CommonCommandsStayWithTheCommonHandler) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  FakePlayer* bob = Player(2002);
  Enter(alice, room);
  Enter(bob, room);
  // Drops what bob received while the players entered, so the count below covers the chat alone.
  bob->ClearReceived();
  proto::CProtoReqChatMsg chat;
  chat.set_m_type(1);
  chat.set_m_id(7);
  chat.set_m_msg("gg");
  chat.set_cost_type(0);
  EXPECT_EQ(0, Send(alice, proto::ReqChatMsg, chat));
  EXPECT_EQ(1, bob->Count(proto::RspChatMsg));
}

TEST_F(DispatchTest, UnknownCommandsAndAbsentPlayersAreDropped) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  Enter(alice, room);
  alice->ClearReceived();
  proto::CProtoReqPlayerSitUp empty;
  EXPECT_EQ(0, room->OnMessage(alice, 5299, &empty));
  // A null player must be turned away before anything is read from him.
  EXPECT_EQ(0, room->OnMessage(nullptr, proto::ReqPlayerSitUp, &empty));
  EXPECT_TRUE(alice->received().empty());
}

TEST_F(DispatchTest, StandUpRequestOfAnUnseatedPlayerIsAnsweredWithTheSeatError) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  Enter(alice, room);
  // The refusal travels in the notice's err field; the dispatch itself still returns 0.
  EXPECT_EQ(0, Send(alice, proto::ReqPlayerSitUp, proto::CProtoReqPlayerSitUp()));
  EXPECT_EQ(proto::ERROR_SEAT_DISABLE,
            alice->Last<proto::CProtoNotifyPlayerSitUp>(proto::NotifyPlayerSitUp).err());
}

TEST_F(DispatchTest, TheOneSecondTimerCountsTaskUnitsOnlyForPeopleInTheHand) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  FakePlayer* bob = Player(2002);
  FakePlayer* robot = NewPlayer(2003, 1000, kClub, true);
  FakePlayer* late = Player(2004);
  Seat(room, alice, 1, 200);
  Seat(room, bob, 2, 200);
  Seat(room, robot, 3, 200);
  Seat(room, late, 4, 200);

  AdvanceMs(1000);  // between hands: nothing counted
  EXPECT_TRUE(TaskUnits().empty());

  PlayHand(room, {{1, 1}, {2, 2}, {3, 0}});  // seat 4 sits out this hand
  AdvanceMs(1000);
  EXPECT_EQ((std::vector<int>{2001, 2002}), TaskUnits());
  AdvanceMs(1000);  // the timer keeps itself alive
  // Nothing clears the deliveries between the two readings, so this is 2 units from the first
  // second plus 2 from the second.
  EXPECT_EQ(4u, TaskUnits().size());
}

TEST_F(DispatchTest, ApplicationsExpireAfterOneHundredEightySecondsExceptTheCreators) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* creator = Player(kCreator);
  FakePlayer* alice = Player(2001);
  FakePlayer* gone = Player(2002);
  Enter(creator, room);
  Enter(alice, room);
  Enter(gone, room);
  for (FakePlayer* p : {creator, alice, gone}) {
    PlayerInterface::PlayerStatInfo info{PlayerInterface::Player_Apply, 300,
                                         static_cast<int32_t>(room->Now())};
    p->addStatInfo(info);
    p->set_apply_time(info.apply_time);
  }
  // After he leaves, his application is looked up in cache_seat, and it has to expire there too.
  ASSERT_EQ(0, room->Leave(gone));
  // All three applied before the clock moved, so the creator's time is the key to everyone's
  // application.
  const int32_t applied = creator->get_apply_time();

  AdvanceMs(179 * 1000);
  EXPECT_EQ(PlayerInterface::Player_Apply, alice->getStatInfo(applied)->state);
  // A baseline, as the event may have been raised before the expiry.
  const int before = events_.Count(RoomListener::Modify_APPLY);
  AdvanceMs(1000);
  EXPECT_EQ(PlayerInterface::TimeOut_Refuse, alice->getStatInfo(applied)->state);
  EXPECT_EQ(PlayerInterface::TimeOut_Refuse,
            room->cache_seat.at(2002).apply_dz.at(applied).state);
  EXPECT_GT(events_.Count(RoomListener::Modify_APPLY), before);
  EXPECT_EQ(PlayerInterface::Player_Apply, creator->getStatInfo(applied)->state);
}

TEST_F(DispatchTest, AHeldSeatOfAPersonIsReleasedWhenItsHoldRunsOut) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  FakePlayer* bob = Player(2002);
  Seat(room, alice, 1, 200);
  Seat(room, bob, 2, 200);
  room->GetSeatData(1)->seat_state_ = SeatData::emStatus_LeaveDesk;
  room->GetSeatData(2)->seat_state_ = SeatData::emStatus_LeaveDesk;
  ASSERT_EQ(0, room->NewTimer(180 * 1000, RoomTimerContext::HANGE_UP_GAME, room->GetSeat(1)));
  ASSERT_EQ(0, room->NewTimer(180 * 1000, RoomTimerContext::HANGE_UP_GAME, room->GetSeat(2)));
  ASSERT_EQ(0, room->SitUp(bob, 0));  // bob goes first: his hold is dropped with him

  AdvanceMs(180 * 1000 - 1);
  EXPECT_EQ(1, alice->GetSeat());
  AdvanceMs(1);
  EXPECT_EQ(0, alice->GetSeat());
  // 1000 less the buy-in of 200, plus the 200 stack paid back on release.
  EXPECT_EQ(fund_type(1000), ledger_.Fund(2001, kClub));
  EXPECT_EQ(fund_type(1000), ledger_.Fund(2002, kClub));
  // One for bob's own rising and one for alice's release; bob's dropped hold adds none.
  EXPECT_EQ(2, events_.Count(RoomListener::PLAYER_SITUP));
}

}  // namespace
}  // namespace roomtest
