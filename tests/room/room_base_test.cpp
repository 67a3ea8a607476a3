// Membership, broadcasting and events of every room, on the stand-in room.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Common/common.pb.h"
#include "harness/room_fixture.h"
#include "src/RoomListener.h"

namespace {

using roomtest::FakePlayer;
using roomtest::StandInRoom;

// A listener that writes down what it hears, under its own name.
class Recorder : public RoomListener {
 public:
  // The log is borrowed, not owned: several recorders may write to one vector, which then shows
  // the order of calls across listeners. The vector has to outlive each recorder that points to
  // it.
  Recorder(std::string name, std::vector<std::string>* log) : name_(std::move(name)), log_(log) {}
  // Builds one line per event: the name, the event number and, when the context carries a player,
  // his id. A leave of player 1009 heard by "robots" becomes "robots 3 1009", and an event without
  // a player stops after the number. The context is expected to name its room whoever the player
  // is.
  void OnEvent(int32_t event, Context* ctx) override {
    std::string line = name_ + " " + std::to_string(event);
    if (ctx->player_ != nullptr) line += " " + std::to_string(ctx->player_->GetUID());
    EXPECT_NE(ctx->room_, nullptr);
    log_->push_back(line);
  }

 private:
  std::string name_;
  std::vector<std::string>* log_;
};

class RoomBaseTest : public roomtest::RoomFixture {
 protected:
  RoomBaseTest()
      : room_(MakeRoom(123456, 9, 23)), robots_("robots", &events_), rooms_mgr_("rooms", &events_) {
    room_->RegisterRoomEventObserver(&robots_);
    room_->RegisterRoomEventObserver(&rooms_mgr_);
  }

  StandInRoom* room_;
  // Declared before the recorders that keep a pointer to it, so it is constructed before them and
  // destroyed after them.
  std::vector<std::string> events_;
  Recorder robots_;
  Recorder rooms_mgr_;
};

TEST_F(RoomBaseTest, BroadcastReachesEveryoneInIdOrderExceptTheExcluded) {
  FakePlayer* carol = NewPlayer(1003);
  FakePlayer* alice = NewPlayer(1001);
  FakePlayer* bob = NewPlayer(1002);
  std::vector<uid_type> order;
  // They enter as 1003, 1001, 1002, which is neither ascending nor descending, so the order
  // expected below can come only from the ids and not from the order of entry.
  for (FakePlayer* p : {carol, alice, bob}) {
    Enter(p, room_);
    p->on_receive = [&order, p](int) { order.push_back(p->GetUID()); };
  }
  room_->SeatPlayer(alice, 1, 100);  // bob and carol watch

  proto::CProtoNotifyNotice notice;
  notice.set_type(1);
  notice.set_msg("hello");
  room_->BroadMessage(proto::NotifyNotice, &notice, nullptr);
  // Checked before the second broadcast, which would append 1001 and 1003 to the same vector.
  EXPECT_EQ(order, (std::vector<uid_type>{1001, 1002, 1003}));
  // The last argument names the one player to leave out. After both broadcasts Alice and Carol
  // therefore count two notices and Bob one, whether they sit or watch.
  room_->BroadMessage(proto::NotifyNotice, &notice, bob);
  EXPECT_EQ(alice->Count(proto::NotifyNotice), 2);
  EXPECT_EQ(bob->Count(proto::NotifyNotice), 1);
  EXPECT_EQ(carol->Count(proto::NotifyNotice), 2);
  EXPECT_EQ(carol->Last<proto::CProtoNotifyNotice>(proto::NotifyNotice).msg(), "hello");
}

TEST_F(RoomBaseTest, BroadcastSkipsAReceiverReleasedWhileOthersAreSentTo) {
  FakePlayer* alice = NewPlayer(1001);
  FakePlayer* bob = NewPlayer(1002);
  FakePlayer* carol = NewPlayer(1003);
  for (FakePlayer* p : {alice, bob, carol}) Enter(p, room_);
  // Alice's answer gets bob released before his turn comes.
  alice->on_receive = [&](int) { kick_(bob, true); };
  proto::CProtoNotifyNotice notice;
  notice.set_type(1);
  notice.set_msg("x");
  // Receivers are served by ascending id, so Alice's hook runs inside this call while Bob and
  // Carol are still to come. The walk has to survive losing an entry ahead of it and still reach
  // Carol.
  room_->BroadMessage(proto::NotifyNotice, &notice, nullptr);
  // Bob is asked for by id, not through his pointer, since his object may be gone once he has been
  // released.
  EXPECT_FALSE(core_.Holds(1002));
  EXPECT_EQ(alice->Count(proto::NotifyNotice), 1);
  EXPECT_EQ(carol->Count(proto::NotifyNotice), 1);
}

TEST_F(RoomBaseTest, GetPlayersIsEveryoneOnlyInTheHundredPlayerGame) {
  StandInRoom* hundred = MakeRoom(222222, 5, 26);
  FakePlayer* seated = NewPlayer(1001);
  FakePlayer* watcher = NewPlayer(1002);
  for (StandInRoom* room : {room_, hundred}) {
    Enter(seated, room);
    Enter(watcher, room);
    // The seat is taken in this room's own books. The later SitUp does not undo that: the first
    // room still counts one seated player at the end.
    room->SeatPlayer(seated, 2, 50);
    seated->SitUp();  // the same fake sits in both rooms
  }
  // Both rooms hold one seated player and one watcher. The ordinary room lists only the seated
  // one, the other room lists both, and the ordinary room's visitor count stays 0 although 1002 is
  // watching.
  EXPECT_EQ(room_->GetPlayers().size(), 1u);
  EXPECT_EQ(hundred->GetPlayers().size(), 2u);
  EXPECT_EQ(room_->GetSeatPlayerCount(), 1);
  EXPECT_EQ(room_->GetVisitorCount(), 0);
}

TEST_F(RoomBaseTest, EnteringTwiceKeepsOneEntryAndLeavingAlwaysRaisesTheEvent) {
  FakePlayer* alice = NewPlayer(1001);
  FakePlayer* stranger = NewPlayer(1009);
  Enter(alice, room_);
  Enter(alice, room_);
  EXPECT_EQ(room_->GetPlayer(1001), alice);
  EXPECT_EQ(alice->GetRoomObject(), room_);

  // Leave returns 0 and raises its event even for a player who never entered, so a listener cannot
  // take event 3 as proof that he was in the room.
  EXPECT_EQ(room_->Leave(stranger), 0);
  EXPECT_EQ(room_->Leave(alice), 0);
  EXPECT_EQ(room_->GetPlayer(1001), nullptr);
  EXPECT_EQ(alice->GetRoomObject(), nullptr);
  // Two leaves heard by two listeners make four lines. The two entries before them add none.
  EXPECT_EQ(events_, (std::vector<std::string>{"robots 3 1009", "rooms 3 1009", "robots 3 1001",
                                               "rooms 3 1001"}));
}

TEST_F(RoomBaseTest, ListenersHearEventsInRegistrationOrderWithTheirParameters) {
  room_->RegisterRoomEventObserver(&robots_);  // registered twice: called twice
  // No player is passed, so the recorded lines end after the event number 14. With "robots"
  // registered at both ends of the list, each event yields robots, rooms, robots.
  room_->RaiseEvent(RoomListener::REQ_ROBOT_OFFICIAL, nullptr, 3, 2000);
  room_->CreateRoom(0, 1001, false);
  EXPECT_EQ(events_, (std::vector<std::string>{"robots 14", "rooms 14", "robots 14", "robots 1",
                                               "rooms 1", "robots 1"}));
}

TEST_F(RoomBaseTest, AListenerRegisteredDuringAnEventHearsOnlyLaterOnes) {
  std::vector<std::string> late_log;
  Recorder late("late", &late_log);
  // Registers another listener from within OnEvent, so the room's list of listeners grows while
  // the room is going through it.
  struct Registrar : RoomListener {
    RoomInterface* room;
    RoomListener* late;
    void OnEvent(int32_t, Context*) override { room->RegisterRoomEventObserver(late); }
  } registrar;
  registrar.room = room_;
  registrar.late = &late;
  room_->RegisterRoomEventObserver(&registrar);
  room_->RaiseEvent(RoomListener::GAME_START, nullptr);
  EXPECT_TRUE(late_log.empty());
  // The registrar adds the late listener a second time during this event, but that entry too
  // counts only from the next event on. The log therefore holds one "late 4" and not two.
  room_->RaiseEvent(RoomListener::GAME_START, nullptr);
  EXPECT_EQ(late_log, (std::vector<std::string>{"late 4"}));
}

TEST_F(RoomBaseTest, SeatLookUpSkipsMissingAndHiddenSeats) {
  // Seat 7 still exists after this but is hidden, while 0 and 10 are no seats at all. The look-up
  // answers null for both cases, so a caller cannot tell them apart.
  room_->table()->reset(6);
  EXPECT_EQ(room_->GetSeat(0), nullptr);
  EXPECT_EQ(room_->GetSeat(7), nullptr);
  EXPECT_EQ(room_->GetSeat(10), nullptr);
  ASSERT_NE(room_->GetSeat(6), nullptr);
  EXPECT_EQ(room_->GetSeat(6)->no_, 6);
}

TEST_F(RoomBaseTest, DefaultsOfTheRoomsThatAreNotTheHundredPlayerGame) {
  EXPECT_FALSE(room_->IsEmptyRoom());
  EXPECT_EQ(room_->GetMinBaseScore(), 0);
  EXPECT_EQ(room_->GetMaxBaseSore(), 0);
  EXPECT_EQ(room_->GetGoldType(), 0);
  EXPECT_EQ(room_->GetDealerType(), 0);
}

TEST_F(RoomBaseTest, TaskProgressGoesToTheHallServers) {
  room_->sendAddTaskValue(1001, 1, 1);
  auto sent = gateways_.Of(proto::ReqAddTaskValue);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].head.dst().type(), common::emEpType_Hall);
  proto::CProtoReqAddTaskValue task;
  ASSERT_TRUE(sent[0].As(&task));
  EXPECT_EQ(task.m_mid(), 1001);
  EXPECT_EQ(task.m_tasktype(), 1);
  EXPECT_EQ(task.m_taskvalue(), 1);
}

}  // namespace
