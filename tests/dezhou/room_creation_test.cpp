// Opening a pooled room: the variants, the seat count, the turn time, the win threshold, the
// fee rate and the lifetime timers.

#include "dezhou_fixture.h"

namespace roomtest {
namespace {

// Checks what a room looks like just after it opens and how its lifetime ends. The tests pass play
// options through OpenRoom and read back what the room settled on: seats, turn time, win threshold
// and fee rate. The later ones move the clock with AdvanceMs and look in core_.freed_rooms to
// learn whether the room has gone. Where a hand or an old session is needed, its state is written
// straight into the room's fields, so no cards are dealt here.
class RoomCreationTest : public DeZhouRoomTest {};

TEST_F(RoomCreationTest, VariantTablesHoldExactlyHoldemAndOmaha) {
  DeZhouRoom::InitGlobalPlayCfg();  // a second fill changes nothing
  const DeZhouRoom::PlayDiffCfg* holdem = DeZhouRoom::PlayCfg(23);
  const DeZhouRoom::PlayDiffCfg* omaha = DeZhouRoom::PlayCfg(24);
  ASSERT_NE(nullptr, holdem);
  ASSERT_NE(nullptr, omaha);
  EXPECT_EQ(nullptr, DeZhouRoom::PlayCfg(25));
  EXPECT_EQ(9, holdem->max_players);
  EXPECT_EQ(2, holdem->handcards_count);
  EXPECT_EQ(8, omaha->max_players);
  EXPECT_EQ(4, omaha->handcards_count);
  // The odds are looked up by keys from 1 to 20, not by a zero-based index: with 20 entries,
  // at(20) still has to find one.
  ASSERT_EQ(20u, holdem->odds.size());
  ASSERT_EQ(20u, omaha->odds.size());
  EXPECT_FLOAT_EQ(31, holdem->odds.at(1));
  EXPECT_FLOAT_EQ(1, holdem->odds.at(19));
  EXPECT_FLOAT_EQ(0.8f, holdem->odds.at(20));
  EXPECT_FLOAT_EQ(24, omaha->odds.at(1));
  EXPECT_FLOAT_EQ(1, omaha->odds.at(16));
  EXPECT_FLOAT_EQ(0.5f, omaha->odds.at(20));
}

TEST_F(RoomCreationTest, PlayerCountIsNormalisedAndUsedForTheSeats) {
  struct Case {
    int game;
    int count;
    int seats;
  };
  // Counts of 0, -1, 1 and 10 fall back to the variant's own maximum, 9 for game 23 and 8 for game
  // 24. The other counts are kept as given, so 9 seats stay 9 for game 24 too.
  const Case cases[] = {{23, 0, 9},  {23, 10, 9}, {23, -1, 9}, {23, 1, 9}, {23, 2, 2},
                        {23, 6, 6},  {23, 9, 9},  {24, 0, 8},  {24, 10, 8}, {24, -1, 8},
                        {24, 1, 8},  {24, 9, 9},  {24, 3, 3}};
  for (const Case& c : cases) {
    TestDeZhouRoom* room = OpenRoom(Options(c.count, "1", c.game));
    SCOPED_TRACE("game " + std::to_string(c.game) + " count " + std::to_string(c.count));
    EXPECT_EQ(c.seats, room->getRoomCfg().maxplayer);
    // Seats are numbered from 1, so the last valid number equals the seat count and the next one
    // gives null.
    EXPECT_NE(nullptr, room->GetSeat(c.seats));
    EXPECT_EQ(nullptr, room->GetSeat(c.seats + 1));
  }
}

TEST_F(RoomCreationTest, WinThresholdFollowsTheSmallBlind) {
  // The threshold is 500 times the small blind, but not below 500: 0.5 would give 250 and is
  // raised to 500, while 2.5 gives 1250.
  const std::pair<const char*, double> cases[] = {
      {"0.5", 500}, {"1", 500}, {"2", 1000}, {"2.5", 1250}};
  for (const auto& [sb, top] : cases) {
    TestDeZhouRoom* room = OpenRoom(Options(6, sb));
    EXPECT_EQ(decimal_double(top), room->top_win_bet()) << "small blind " << sb;
  }
}

TEST_F(RoomCreationTest, ThinkTimeIsAlwaysFifteenSeconds) {
  proto::CProtoPlayType options = Options();
  // The 30 asked for is replaced in the stored options as well as in the room's working value, so
  // both are checked.
  options.mutable_m_dezhou()->set_m_think_time(30);
  TestDeZhouRoom* room = OpenRoom(options);
  EXPECT_EQ(15, room->GetPlayType().m_dezhou().m_think_time());
  EXPECT_EQ(15, room->cur_op_time);
}

TEST_F(RoomCreationTest, OpeningStateFeeRateClubNameAndEvent) {
  ledger_.SetClubName(kClub, "Club Eight");
  proto::CProtoPlayType options = Options(6, "1");
  options.mutable_m_comm()->set_m_roundcount(12);
  TestDeZhouRoom* room = OpenRoom(options);
  EXPECT_EQ(RoomInterface::emRoomState_Wait, room->GetRoomState());
  EXPECT_EQ(static_cast<int>(kCreator), room->GetCreaterUID());
  EXPECT_EQ(12, room->GetGameMax());
  EXPECT_EQ(5, room->GetCostRate());
  EXPECT_EQ("Club Eight", room->GetClubName());
  EXPECT_NE(0, room->GetDeskID());
  ASSERT_EQ(1, events_.Count(RoomListener::CREATE_ROOM));

  // The official club's type takes the configured rate of its big blind (2 -> 7; 4 -> none, 0).
  options.mutable_m_comm()->set_m_club_type(1);
  EXPECT_EQ(7, OpenRoom(options)->GetCostRate());
  EXPECT_EQ(5, OpenRoom(Options(6, "2"))->GetCostRate());  // other clubs keep their own
  options.mutable_m_dezhou()->set_m_small_blind("2");
  EXPECT_EQ(0, OpenRoom(options)->GetCostRate());

  // A name already given is kept.
  rooms_dz_.push_back(std::make_unique<TestDeZhouRoom>(0, RoomConfig(23, 9), io_, timer_.get()));
  // The vector owns the room through a unique_ptr, so this plain pointer stays good even if the
  // vector grows.
  TestDeZhouRoom* named = rooms_dz_.back().get();
  named->Init(kick_, nullptr);
  named->SetID(kRoomId + 1);
  named->GetPlayType() = Options();
  std::string name = "given";
  // The name has to be in place before CreateRoom, since the room opened above had taken its
  // club's name by the time it was open.
  named->SetClubName(name);
  named->CreateRoom(0, static_cast<int>(kCreator), false);
  EXPECT_EQ("given", named->GetClubName());
}

TEST_F(RoomCreationTest, AnUnstartedRoomIsDismissedAfterThirtyMinutes) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* watcher = Player(2001);
  // The dismissal releases him: what he heard is read as it arrives.
  int dismissal = -1;
  watcher->on_receive = [&dismissal, watcher](int cmd) {
    if (cmd != proto::NotifyDismissRoom) return;
    proto::CProtoNotifyDismissRoom notice;
    // The callback reads the newest stored message, which works because a message is stored before
    // on_receive is called. A failed ASSERT here leaves the lambda and not the test.
    ASSERT_TRUE(notice.ParseFromString(watcher->received().back().bytes));
    dismissal = notice.m_type();
  };
  Enter(watcher, room);
  // The clock stops one millisecond short of 1,800,000, then takes the last one, which pins the
  // limit exactly.
  AdvanceMs(1800 * 1000 - 1);
  EXPECT_TRUE(core_.freed_rooms.empty());
  AdvanceMs(1);
  ASSERT_EQ(1u, core_.freed_rooms.size());
  EXPECT_FALSE(core_.Holds(2001));
  EXPECT_EQ(GameRoom::emDismiss_TimeOut, dismissal);
  EXPECT_EQ(1, events_.Count(RoomListener::GAME_OVER));
}

TEST_F(RoomCreationTest, AnOfficialRoomStartsPlayingAndEndsOnlyWithItsGameTime) {
  TestDeZhouRoom* room = OpenRoom(Options(), kCreator, true);
  EXPECT_EQ(RoomInterface::emRoomState_Playing, room->GetRoomState());
  // Thirty minutes, enough to dismiss an unstarted room, leave this one open because it is already
  // playing.
  AdvanceMs(1800 * 1000);
  EXPECT_TRUE(core_.freed_rooms.empty());
  AdvanceMs(1800 * 1000);  // the 60 minutes of game time
  EXPECT_EQ(1u, core_.freed_rooms.size());
}

TEST_F(RoomCreationTest, GameTimeRunningOutDuringAHandOnlyMarksTheRoom) {
  TestDeZhouRoom* room = OpenRoom(Options(), kCreator, true);
  // Setting the state by hand stands for a running hand. The timer then sets clear_room_time_out
  // instead of freeing the room under the players.
  room->game_state_ = RoomInterface::Playing;
  AdvanceMs(3600 * 1000);
  EXPECT_TRUE(room->clear_room_time_out());
  EXPECT_TRUE(core_.freed_rooms.empty());
  EXPECT_EQ(RoomInterface::emRoomState_Playing, room->GetRoomState());
}

TEST_F(RoomCreationTest, RoomCleanForgetsTheSession) {
  TestDeZhouRoom* room = OpenRoom(Options());
  FakePlayer* alice = Player(2001);
  Seat(room, alice, 1, 200);
  // Player 3001 never enters the room, so these entries exist just because they are planted;
  // finding the maps empty later proves they were cleared.
  room->leave_fond_mids_[3001] = 5;
  room->leave_win_fond_mids[3001] = 5;
  room->total_gold = 200;
  room->GmDismiss();
  // The room is read after its dismissal, so the object has to outlive it and hold nothing of the
  // old session for the next one.
  EXPECT_EQ(0, room->GetCreaterUID());
  EXPECT_EQ(0, room->GetGameMax());
  EXPECT_EQ(RoomInterface::emRoomState_End, room->GetRoomState());  // idle until reopened
  EXPECT_TRUE(room->cache_seat.empty());
  EXPECT_TRUE(room->GetLeavePlayers().empty());
  EXPECT_TRUE(room->GetLeaveWinPlayers().empty());
  EXPECT_EQ(fund_type(0), room->total_gold);
  EXPECT_FALSE(room->clear_room_time_out());
}

}  // namespace
}  // namespace roomtest
