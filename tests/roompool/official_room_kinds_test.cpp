// The official club's rooms of the real games in the room manager: an official room that
// closes gives its place to exactly one room of its own template, whatever private rooms wait
// beside it; a player's room that closes opens none; a room back in the pool is idle (state
// End) and goes to its next opener without the template it served.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bigpinea/BigPineaKind.h"
#include "dezhou/DeZhouRoomKind.h"
#include "hundred/HundredRoomKind.h"
#include "official_fixture.h"

namespace {

using namespace roompooltest;

const int kPrivateClub = 901;
const int kOmaha = 24;  // registered with hold'em

// One fund small blind, two rooms a template, no gold template.
const char kTwoEach[] =
    "official_club_room_limit=\"50\" one_type_room_limit=\"2\" one_type_room_limit_gold=\"0\" "
    "official_create_room_sb=\"1\"";

struct Kind {
  const char* name;
  int play_type;
  void (*register_kind)();
  size_t official_rooms;  // opened at start: its templates, two rooms each
};

std::ostream& operator<<(std::ostream& out, const Kind& kind) { return out << kind.name; }

class OfficialRoomKindsTest : public OfficialTest, public ::testing::WithParamInterface<Kind> {
 protected:
  void TearDown() override {
    RoomKinds::Unregister(kOmaha);
    OfficialTest::TearDown();
  }

  // Starts a manager of the kind with the official rooms open and `spare` idle rooms left.
  void StartWithOfficialRooms(size_t spare) {
    Configure(kTwoEach);
    const Kind& kind = GetParam();
    StartOn(static_cast<int>(kind.official_rooms + spare), kind.play_type, kind.register_kind);
    Advance(3);
    ASSERT_EQ(kind.official_rooms, Official().size());
  }

  std::vector<RoomInterface*> Official() {
    std::vector<RoomInterface*> rooms;
    for (int number : mgr_->GetMyRooms(kOfficialClub)) {
      rooms.push_back(mgr_->GetRoomObject(number));
    }
    return rooms;
  }
  // The official rooms in use by the template they carry.
  std::map<std::string, int> ByTemplate() {
    std::map<std::string, int> counts;
    for (RoomInterface* room : Official()) ++counts[room->GetClubAuto()];
    return counts;
  }

  // A player's club room of the kind, opened as a creation request opens one; null when the
  // pool has none.
  RoomInterface* OpenPrivate(uid_type creator) {
    RoomInterface* room = nullptr;
    if (mgr_->AllocEmptyRoom(creator, play_type_, room, 10) != 0) return nullptr;
    room->RoomClean();
    proto::CProtoPlayType& options = room->GetPlayType();
    options.Clear();
    options.mutable_m_comm()->set_m_gameid(play_type_);
    options.mutable_m_comm()->set_m_club_id(kPrivateClub);
    options.mutable_m_comm()->set_m_playercount(play_type_ == kHundred ? 5 : 3);
    options.mutable_m_comm()->set_m_basescore("1");
    options.mutable_m_dezhou()->set_m_small_blind("1");
    options.mutable_m_dezhou()->set_m_game_time(60);
    room->SetClubID(kPrivateClub);
    room->CreateRoom(0, static_cast<int>(creator), false);
    return room;
  }
};

TEST_P(OfficialRoomKindsTest, AClosedOfficialRoomIsReplacedByOneRoomOfItsTemplate) {
  StartWithOfficialRooms(10);
  if (HasFatalFailure()) return;
  // Players' rooms waiting beside the official ones belong to no template.
  for (uid_type creator : {71, 72}) ASSERT_NE(nullptr, OpenPrivate(creator));
  const std::map<std::string, int> before = ByTemplate();
  EXPECT_EQ(0u, before.count(""));

  RoomInterface* closing = Official().front();
  const int number = closing->GetID();
  closing->GmDismiss();

  EXPECT_EQ(0, closing->GetID());
  EXPECT_EQ(RoomInterface::emRoomState_End, closing->GetRoomState());
  EXPECT_EQ(nullptr, mgr_->GetRoomObject(number));
  EXPECT_EQ(before, ByTemplate());
  EXPECT_EQ(static_cast<int>(GetParam().official_rooms) + 2, mgr_->GetCurrRoomCount());
}

TEST_P(OfficialRoomKindsTest, APlayersRoomThatClosesOpensNone) {
  StartWithOfficialRooms(10);
  if (HasFatalFailure()) return;
  RoomInterface* own = OpenPrivate(71);
  ASSERT_NE(nullptr, own);
  EXPECT_EQ(RoomInterface::emRoomState_Wait, own->GetRoomState());
  const std::map<std::string, int> before = ByTemplate();

  own->GmDismiss();

  EXPECT_EQ(RoomInterface::emRoomState_End, own->GetRoomState());
  EXPECT_EQ(before, ByTemplate());
  EXPECT_EQ(static_cast<int>(GetParam().official_rooms), mgr_->GetCurrRoomCount());
}

// With a single spare room the replacement takes it, and the closed room is the next opener's:
// a player's room that serves no template, so that the next close is replaced again.
TEST_P(OfficialRoomKindsTest, TheRoomOfAClosedTemplateServesTheNextOpenerAsHisOwn) {
  StartWithOfficialRooms(1);
  if (HasFatalFailure()) return;
  const std::map<std::string, int> before = ByTemplate();
  RoomInterface* closing = Official().front();
  closing->GmDismiss();
  ASSERT_EQ(before, ByTemplate());

  RoomInterface* reused = OpenPrivate(71);
  ASSERT_EQ(closing, reused);
  EXPECT_EQ("", reused->GetClubAuto());
  EXPECT_FALSE(reused->GetOfficialClubRoom());

  // The pool is empty now: the next closed room is replaced in place, by itself.
  RoomInterface* next = Official().back();
  next->GmDismiss();
  EXPECT_EQ(before, ByTemplate());
  EXPECT_NE(0, next->GetID());
}

TEST_P(OfficialRoomKindsTest, ARoomThatNeverServedIsIdle) {
  Configure(kTwoEach);
  StartOn(1, GetParam().play_type, GetParam().register_kind);
  RoomInterface* idle = mgr_->AllocRoom(GetParam().play_type);
  ASSERT_NE(nullptr, idle);
  EXPECT_EQ(RoomInterface::emRoomState_End, idle->GetRoomState());
}

INSTANTIATE_TEST_SUITE_P(
    Games, OfficialRoomKindsTest,
    ::testing::Values(Kind{"holdem", kHoldem, RegisterDeZhouRoomKinds, 8},
                      Kind{"bigpineapple", 25, RegisterBigPineaRoom, 2},
                      Kind{"hundred", kHundred, RegisterHundredRoomKind, 4}),
    [](const ::testing::TestParamInfo<Kind>& info) { return std::string(info.param.name); });

}  // namespace
