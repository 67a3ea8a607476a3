// Entering, the table views a member receives, leaving, kicking, connection loss and the
// commands the room ignores.

#include <vector>

#include "hundred_fixture.h"

namespace hundredtest {
namespace {

// Times in these tests are seconds since the latest room opened. The first round's betting runs
// from 7 to 22, its clean-up comes at 32, and the second round's matching step at 64.
class MembershipTest : public HundredTest {
 protected:
  // A room whose banker from the second round on is `banker` (queued in the first).
  RoomUnderTest* WithPlayerBanker(FakePlayer* banker) {
    // Opening the room restarts the count of seconds, so 5 and 37 below hold for this room even
    // when a test calls the helper several times.
    RoomUnderTest* room = OpenRoom();
    Join(banker, room);
    AdvanceTo(5);
    Send(banker, proto_hundred::ReqApplyUpDeal, proto_hundred::CProtoReqApplyUpDeal());
    AdvanceTo(37);
    // Seat 1 is the banker's. This is an EXPECT because the helper returns a value.
    EXPECT_EQ(1, banker->GetSeat());
    return room;
  }
  // Keeps the order of arrival and repeats, so a comparison also catches a message sent twice or
  // too early.
  std::vector<int> Commands(FakePlayer* p) {
    std::vector<int> cmds;
    for (const auto& m : p->received()) cmds.push_back(m.cmd);
    return cmds;
  }
};

TEST_F(MembershipTest, EnteringShowsTheRoomTheTableAndTheSnapshot) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Player(1001, 250.5);
  // Enters directly, as Join would clear the messages this test compares.
  ASSERT_EQ(0, room->Enter(p));
  EXPECT_EQ(std::vector<int>({proto::RspJoinRoom, proto::NotifyEnterRoom,
                              proto_hundred::NotifyTablePlayersInfo,
                              proto_hundred::NotifyTableShotHR}),
            Commands(p));
  auto entered = p->Last<proto::CProtoNotifyEnterRoom>(proto::NotifyEnterRoom);
  EXPECT_EQ(HundredRoom::kPlayType, entered.m_state());
  EXPECT_EQ(room->GetID(), entered.m_deskid());
  EXPECT_FALSE(entered.m_curline());
  EXPECT_EQ("0", entered.m_score());
  // The 30 minutes of game time from Options, in seconds; the clock has not moved since the
  // opening.
  EXPECT_EQ(30 * 60, entered.room_use_time());
  auto table = p->Last<proto_hundred::CProtoNotifyTablePlayersInfo>(
      proto_hundred::NotifyTablePlayersInfo);
  ASSERT_EQ(1, table.m_tableplayerinfo_size()) << "nobody shown yet: himself";
  EXPECT_TRUE(table.m_tableplayerinfo(0).m_iself());
  EXPECT_EQ("250.5", table.m_tableplayerinfo(0).m_iclubfund());

  p->ClearReceived();
  // A second Enter by a member already in the room marks the notice as a reconnection and adds no
  // second player.
  ASSERT_EQ(0, room->Enter(p)) << "a reconnection";
  EXPECT_TRUE(p->Last<proto::CProtoNotifyEnterRoom>(proto::NotifyEnterRoom).m_curline());
  EXPECT_EQ(1u, room->GetPlayers().size());
}

TEST_F(MembershipTest, TheSnapshotCarriesTheBettingTimeOnlyWhileBettingAndCardsFaceDown) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Player(1001, 100);
  Join(p, room);
  AdvanceTo(10);
  // Stake writes straight into the room's books: it sends no message and takes nothing from the
  // player's fund.
  room->Stake(1001, HundredRoom::emPos_Hearts, 20);
  room->TableSnapShot(p);
  auto betting = p->Last<proto_hundred::CProtoNotifyTableShotHR>(proto_hundred::NotifyTableShotHR);
  EXPECT_EQ("20.0", betting.m_itotalbet());
  // Betting lasts 15 seconds and began at 7, so at second 10 three of them are gone and 12 remain.
  EXPECT_EQ(15 - 3, betting.m_ibettingtime());
  EXPECT_EQ("20.0", betting.m_iplayertotalbet());
  ASSERT_EQ(1, betting.m_iplayerbetinfo_size());
  EXPECT_EQ(HundredRoom::emPos_Hearts, betting.m_iplayerbetinfo(0).position());
  ASSERT_EQ(5, betting.m_icards_size());
  for (const auto& position : betting.m_icards()) {
    // Five positions of five cards, each sent as "0" so that nothing is given away while stakes
    // are still taken.
    EXPECT_EQ(std::vector<std::string>(5, "0"),
              std::vector<std::string>(position.m_cards().begin(), position.m_cards().end()));
  }
  AdvanceTo(25);
  room->TableSnapShot(p);
  auto shown = p->Last<proto_hundred::CProtoNotifyTableShotHR>(proto_hundred::NotifyTableShotHR);
  // The fields are absent rather than zero, hence the has_ checks.
  EXPECT_FALSE(shown.has_m_itotalbet());
  EXPECT_FALSE(shown.has_m_ibettingtime());
  EXPECT_EQ(5, shown.m_icards(2).m_cards_size());
  EXPECT_NE("0", shown.m_icards(2).m_cards(0)) << "dealt cards by name";
  AdvanceTo(33);
  room->TableSnapShot(p);
  auto waiting = p->Last<proto_hundred::CProtoNotifyTableShotHR>(proto_hundred::NotifyTableShotHR);
  EXPECT_EQ(0, waiting.m_icards(2).m_cards_size()) << "between rounds no cards at all";
}

TEST_F(MembershipTest, AStakeInTheRoundKeepsAMemberUntilTheRoundIsCleanedUp) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Player(1001, 100);
  FakePlayer* other = Player(1002, 100);
  Join(p, room);
  Join(other, room);
  AdvanceTo(10);
  room->Stake(1001, HundredRoom::emPos_Spades, 10);
  EXPECT_EQ(proto::ERROR_BETTING_NOT_PERMIT, room->Leave(p));
  AdvanceTo(31);
  EXPECT_EQ(proto::ERROR_BETTING_NOT_PERMIT, room->Leave(p)) << "also while results show";
  // One second after the refusal at 31 the round's stakes are cleared, and the same request
  // succeeds.
  AdvanceTo(32);
  EXPECT_EQ(0, room->Leave(p));
  EXPECT_EQ(nullptr, room->GetPlayer(1001));
  auto removed = other->Last<proto::CProtoNotifyRemovePlayer>(proto::NotifyRemovePlayer);
  EXPECT_EQ(1001, removed.mid());
  EXPECT_EQ(1, removed.type());
}

TEST_F(MembershipTest, TheBankerLeavesOnlyWhenHisRulesAndThePhaseAllow) {
  struct Case {
    const char* what;
    double at;
    bool connected;
    int result;
  };
  const Case cases[] = {
      {"rounds and fund left, connected", 33, true, proto::ERROR_IN_DEALER_NOT_PERMIT},
      {"disconnected, during betting", 45, false, proto::ERROR_BETTING_STATE},
      {"disconnected, between rounds", 65, false, 0},
  };
  int mid = 1001;
  // Each case has a banker, a watcher and a room of its own: bankers 1002 to 1004 with watchers
  // 1102 to 1104. No case inherits a seat or a lost connection from the one before.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlayer* banker = Player(++mid, 5000);
    FakePlayer* watcher = Player(mid + 100, 100);
    RoomUnderTest* room = WithPlayerBanker(banker);
    Join(watcher, room);
    AdvanceTo(c.at);
    if (!c.connected) room->OnConnectClose(banker);
    EXPECT_EQ(c.result, room->Leave(banker));
    // A refused banker keeps seat 1, while one who may go is back at seat 0.
    EXPECT_EQ(c.result == 0 ? 0 : 1, banker->GetSeat());
    if (c.result == 0) {
      EXPECT_EQ(mid, watcher->Last<proto_hundred::CProtoNotifyDownDeal>(
                         proto_hundred::NotifyDownDeal).mid());
      // Five seconds after the clean-up at 64, when the third round has its banker.
      AdvanceTo(69);
      EXPECT_NE(mid, room->dealer_info().Playerid) << "the next round has a new banker";
    }
  }
}

TEST_F(MembershipTest, AQueuedMemberWhoLeavesIsTakenOffTheQueue) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Player(1001, 5000);
  Join(p, room);
  Send(p, proto_hundred::ReqApplyUpDeal, proto_hundred::CProtoReqApplyUpDeal());
  // Cleared after the application, so the one list counted below is the one his leaving sends,
  // which he still receives himself.
  p->ClearReceived();
  EXPECT_EQ(0, room->Leave(p));
  EXPECT_TRUE(room->up_dealer_list().empty());
  EXPECT_EQ(1, p->Count(proto_hundred::RspGetUpDealList));
}

TEST_F(MembershipTest, AKickBarsForAnHourAndReleasesOnlyTheSeated) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* spectator = Player(1001, 100);
  Join(spectator, room);
  // Kick reports success for a spectator too, yet the server core still holds him and he stays
  // attached to the room.
  EXPECT_EQ(0, room->Kick(1001, true));
  EXPECT_TRUE(core_.Holds(1001)) << "a spectator is not released";
  EXPECT_EQ(room, spectator->GetRoomObject());
}

TEST_F(MembershipTest, TheBankersConnectionLossIsToldWithAMaskedAddress) {
  FakePlayer* banker = Player(1001, 5000);
  banker->login_data().set_ip("192.168.44.7");
  FakePlayer* watcher = Player(1002, 100);
  RoomUnderTest* room = WithPlayerBanker(banker);
  Join(watcher, room);
  room->OnConnectClose(banker);
  auto state = watcher->Last<proto::CProtoNotifyOffLineState>(proto::NotifyOffLineState);
  EXPECT_EQ(1, state.m_pos());
  EXPECT_EQ("192.168.*.*", state.m_ip());
  EXPECT_EQ(0, state.m_flag());
  EXPECT_FALSE(banker->GetConnectStatus());
}

TEST_F(MembershipTest, IdleAndDisconnectedMembersAreReleasedAtThePreReadyStepButNeverTheBanker) {
  FakePlayer* banker = Player(1001, 5000);
  RoomUnderTest* room = WithPlayerBanker(banker);
  FakePlayer* idle = Player(1002, 100);
  FakePlayer* gone = Player(1003, 100);
  FakePlayer* present = Player(1004, 100);
  Join(idle, room);
  Join(gone, room);
  Join(present, room);
  AdvanceTo(60);  // the second round's results counted the rounds sat out
  // The counts are set after the results step, which would otherwise change them. Five rounds sat
  // out is enough to be released and four is not, so 1002 goes and 1004 stays, both connected.
  idle->set_offline_count(5);
  present->set_offline_count(4);
  room->OnConnectClose(gone);
  // The banker loses his connection just as 1003 does, so his staying shows that the seat protects
  // him.
  room->OnConnectClose(banker);
  AdvanceTo(64);  // the second round's pre-ready step
  EXPECT_FALSE(core_.Holds(1002));
  EXPECT_FALSE(core_.Holds(1003));
  EXPECT_TRUE(core_.Holds(1004));
  EXPECT_EQ(room, banker->GetRoomObject());
}

TEST_F(MembershipTest, CommandsOfNoHandlerAreIgnored) {
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Player(1001, 100);
  Join(p, room);
  EXPECT_EQ(0, room->OnMessage(p, proto_hundred::ReqSetTestCards, nullptr));
  EXPECT_EQ(0, room->OnMessage(p, proto_hundred::ReqCleanTestCards, nullptr));
  EXPECT_EQ(0, room->OnMessage(p, 5242, nullptr));
  // A command the room does handle, but without a player: it too returns 0 and does nothing.
  EXPECT_EQ(0, room->OnMessage(nullptr, proto_hundred::ReqApplyUpDeal, nullptr));
  // Ignored means without an answer: not even an error goes back to the player.
  EXPECT_TRUE(p->received().empty());
}

}  // namespace
}  // namespace hundredtest
