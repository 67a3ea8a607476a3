// The room's data: the seat count, opening a room, the creation-option check, the lifetime
// timers, the card reader and what the end of a session forgets.

#include <algorithm>
#include <cmath>
#include <limits>

#include "bp_room_fixture.h"

namespace roomtest {
namespace {

// Checks what a room takes from its creation options, how its timers end it, and what is left once
// its session is over. The tests open rooms through the fixture, move the fixture's clock to fire
// the lifetime timers, and read the result from the room's fields or from the core's list of freed
// rooms. The option check is called without a room, since it has to decide before one is taken.
class RoomDataTest : public BpRoomTest {};

TEST_F(RoomDataTest, SeatCountFallsBackToThreeOutsideTwoToNine) {
  struct Case {
    int asked;
    int seats;
  };
  // 1 and 10 lie just outside the accepted range, 2 and 9 are its ends. Any count outside becomes
  // 3 instead of being refused or moved to the nearest end.
  for (const Case& c : {Case{0, 3}, Case{1, 3}, Case{10, 3}, Case{-1, 3}, Case{2, 2}, Case{9, 9},
                        Case{3, 3}}) {
    SCOPED_TRACE(c.asked);
    BpRoom* room = OpenRoom(Options(c.asked));
    EXPECT_EQ(room->SeatCount(), c.seats);
    EXPECT_EQ(static_cast<int>(room->getRoomCfg().maxplayer), c.seats);
    // Seats are numbered from 1, so the seat count is itself the last valid number and the one
    // after it has no seat.
    EXPECT_NE(room->GetSeat(c.seats), nullptr);
    EXPECT_EQ(room->GetSeat(c.seats + 1), nullptr);
  }
}

TEST_F(RoomDataTest, OpeningSetsThinkTimeBaseScoreAndFeeRate) {
  proto::CProtoPlayType options = Options(3, "2.5");
  options.mutable_m_comm()->set_m_cost_rate(7);
  BpRoom* room = OpenRoom(options);
  EXPECT_EQ(room->GetPlayType().m_dezhou().m_think_time(), 15);
  EXPECT_EQ(room->baseScore, 2.5);
  EXPECT_EQ(room->GetCostRate(), 7);
  EXPECT_EQ(room->GetRoomState(), RoomInterface::emRoomState_Wait);

  // The options still ask for 7 percent, so the 5 below shows that the club type overrides the
  // requested rate.
  options.mutable_m_comm()->set_m_club_type(1);  // that club type always pays 5 percent
  EXPECT_EQ(OpenRoom(options)->GetCostRate(), 5);
}

TEST_F(RoomDataTest, AnUnstartedRoomIsDismissedAfterHalfAnHourButAnOfficialOneOpensPlaying) {
  proto::CProtoPlayType options = Options();
  // Two hours of game time, so that a room freed after half an hour was freed for not having
  // started and not because its time ran out.
  options.mutable_m_dezhou()->set_m_game_time(120);
  BpRoom* idle = OpenRoom(options);
  BpRoom* official = OpenRoom(options, 0, true);
  EXPECT_EQ(official->GetRoomState(), RoomInterface::emRoomState_Playing);

  // One second short of 1800 seconds, when nothing may have been freed yet.
  AdvanceMs(1800 * 1000L - 1000);
  EXPECT_TRUE(core_.freed_rooms.empty());
  AdvanceMs(1000);
  // Exactly one room is freed: the official one, opened at the same moment with the same options,
  // stays.
  ASSERT_EQ(core_.freed_rooms.size(), 1u);
  EXPECT_EQ(core_.freed_rooms[0], idle);
}

TEST_F(RoomDataTest, LifetimeTimerDuringAHandOnlyMarksTheRoom) {
  BpRoom* room = OpenRoom(Options());  // 30 minutes
  // Both states are set by hand to stand for a hand in progress, without dealing one.
  room->room_state_ = RoomInterface::emRoomState_Playing;
  room->game_state_ = RoomInterface::Playing;
  AdvanceMs(1800 * 1000L);
  // The timer has fired, but freeing the room now would pull it from under the running hand; it
  // leaves a flag instead.
  EXPECT_TRUE(room->clear_room_time_out);
  EXPECT_TRUE(core_.freed_rooms.empty());
}

TEST_F(RoomDataTest, CreationOptionsAreCheckedBeforeARoomIsTaken) {
  const double inf = std::numeric_limits<double>::infinity();
  // Comparisons with NaN are false, so a check of the form "minimum above maximum" alone would let
  // it through.
  const double nan = std::nan("");
  struct Case {
    const char* what;
    const char* base;
    int gold_type;
    double min_multiple;
    double max_multiple;
    int cost_rate;
    int game_time;
    int expected;
  };
  // Each refused row breaks one rule, so a failing row points at its check. The limits are tried
  // from both sides where it matters: 1440 minutes of game time pass and 1441 do not. A base of
  // 0.5 is valid in a fund room, while 1.5 is refused in a gold room.
  for (const Case& c : {
           Case{"valid fund room", "0.5", 0, 1, 2, 5, 30, 0},
           Case{"valid gold room", "2", 1, 1, 1, 0, 1440, 0},
           Case{"zero base", "0", 0, 1, 2, 5, 30, -82},
           Case{"negative base", "-1", 0, 1, 2, 5, 30, -82},
           Case{"no number", "abc", 0, 1, 2, 5, 30, -82},
           Case{"infinite base", "inf", 0, 1, 2, 5, 30, -82},
           Case{"fraction in a gold room", "1.5", 1, 1, 2, 5, 30, -82},
           Case{"minimum above maximum", "1", 0, 3, 2, 5, 30, -82},
           Case{"infinite multiple", "1", 0, 1, inf, 5, 30, -82},
           Case{"multiple not a number", "1", 0, nan, 2, 5, 30, -82},
           Case{"fee rate above 100", "1", 0, 1, 2, 101, 30, -82},
           Case{"negative fee rate", "1", 0, 1, 2, -1, 30, -82},
           Case{"no game time", "1", 0, 1, 2, 5, 0, -82},
           Case{"game time above a day", "1", 0, 1, 2, 5, 1441, -82},
       }) {
    SCOPED_TRACE(c.what);
    proto::CProtoPlayType options = Options(3, c.base);
    options.mutable_m_dezhou()->set_m_gold_type(c.gold_type);
    // The option field is a float; infinity and NaN survive the narrowing, so those rows still
    // reach the check.
    options.mutable_m_dezhou()->set_m_min_multiple(static_cast<float>(c.min_multiple));
    options.mutable_m_dezhou()->set_m_max_multiple(static_cast<float>(c.max_multiple));
    options.mutable_m_comm()->set_m_cost_rate(c.cost_rate);
    options.mutable_m_dezhou()->set_m_game_time(c.game_time);
    EXPECT_EQ(BigPineaRoom::CheckCreateOptions(options), c.expected);
  }
}

TEST_F(RoomDataTest, CardReaderOfAWatcherListsTheWholeDeckSortedByFaceWithinEachSuit) {
  BpRoom* room = OpenRoom(Options());
  FakePlayer* watcher = Player(2001);
  Enter(watcher, room);
  room->deck().Reset(1);
  ASSERT_EQ(0, Send(watcher, proto_bigpinea::ReqCardReader, proto_bigpinea::CProtoReqCardReader()));
  auto reader = watcher->Last<proto_bigpinea::CProtoRspCardReader>(proto_bigpinea::RspCardReader);
  // Four suits of 13 make the full 52 cards: a watcher holds none, so none are missing from his
  // list.
  ASSERT_EQ(reader.m_cardssuit_size(), 4);
  for (int i = 0; i < 4; ++i) {
    const auto& suit = reader.m_cardssuit(i);
    EXPECT_EQ(suit.m_suit(), i + 1);
    EXPECT_EQ(suit.m_suitcount(), 13);
    ASSERT_EQ(suit.m_suitcards_size(), 13);
    const char* faces = "A23456789TJQK";
    // Only the first character, the face, is compared. The ace comes first and the ten is a single
    // T.
    for (int f = 0; f < 13; ++f) EXPECT_EQ(suit.m_suitcards(f)[0], faces[f]);
  }
}

TEST_F(RoomDataTest, TheEndOfASessionForgetsItsKicksAndLeavers) {
  // The room object is lent to the next creator: nobody kicked or departed here may follow it.
  BpRoom* room = OpenRoom(Options());
  FakePlayer* creator = Player(kCreator);
  Enter(creator, room);
  FakePlayer* watcher = Player(2001);
  Enter(watcher, room);
  FakePlayer* leaver = Player(2002);
  Seat(room, leaver, 1, 150);
  ASSERT_EQ(0, room->Leave(leaver));
  proto_dezhou::CProtoReqKickPlayer kick;
  kick.set_kick_mid(2001);
  Send(creator, proto_dezhou::ReqKickPlayer, kick);
  // These two asserts make sure there is something to forget; without them the checks for
  // emptiness below could pass on a room that never recorded anything.
  ASSERT_EQ(1u, room->GetKickPlayers().count(2001));
  ASSERT_EQ(1u, room->cache_seat.count(2002));
  // Written directly, so that the list of departed players also has an entry to lose.
  room->leave_fond_mids_[2002] = 150;

  room->GmDismiss();

  EXPECT_TRUE(room->GetKickPlayers().empty());
  EXPECT_TRUE(room->cache_seat.empty());
  EXPECT_TRUE(room->GetLeavePlayers().empty());
  EXPECT_EQ(0, room->GetCreaterUID());
  EXPECT_EQ(0, room->GameCount());
  EXPECT_EQ(RoomInterface::emRoomState_End, room->GetRoomState());  // idle until reopened
}

}  // namespace
}  // namespace roomtest
