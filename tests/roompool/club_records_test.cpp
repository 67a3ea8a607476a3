// The club room records: the Redis record of every club room in use, the club_news row in
// MySQL, and the room events that keep them current.
#include <gtest/gtest.h>

#include "pooled_rooms_fixture.h"
#include "support/eventually.h"

namespace {

using namespace roompooltest;
using testsupport::Eventually;

// The tests open club rooms through the fixture, build the key they expect with KeyOf and read the
// stored message back with Record. The manager writes records without waiting for Redis, so a test
// that changes an already recorded room, or expects no record, calls Settle first; without it the
// test could read the previous record or miss a late write. The cases cover a fresh record's
// fields, the values derived from the room's state, deletion by room and by club, and which room
// events cause a write.
class ClubRecordsTest : public PooledRoomsTest {
 protected:
  // The server id follows the prefix directly and a bar precedes each later part. On server 9,
  // club 12, league 3, room 77 and creator 5 give CLUB_ROOMS9|12|3|77|5. A room without a league
  // has 0 in that place.
  std::string KeyOf(int club, int league, int room, int creator) {
    return "CLUB_ROOMS" + std::to_string(g_server_id) + "|" + std::to_string(club) + "|" +
           std::to_string(league) + "|" + std::to_string(room) + "|" + std::to_string(creator);
  }

  // The record under `key` once it is there (the record is written without waiting).
  proto::CProtoRoomInfo Record(const std::string& key) {
    // An ASSERT cannot be used in a function that returns a value, so a timeout is noted with the
    // key and the read goes on.
    EXPECT_TRUE(Eventually([&] { return Exists(key); })) << key;
    std::string value;
    redis_.get(key, value);
    proto::CProtoRoomInfo info;
    // The partial parse accepts a message whose required fields are unset, which leaves it to the
    // tests to check which fields are there.
    EXPECT_TRUE(info.ParsePartialFromString(value));
    return info;
  }

  bool Exists(const std::string& key) {
    bool exists = false;
    // A command that fails counts as no key, so Eventually simply asks again.
    return redis_.exists({key}, exists) == 0 && exists;
  }

  // Waits until every record written so far has reached Redis.
  void Settle() { redis_.GetRedisClient()->Call({"PING"}); }
};

TEST_F(ClubRecordsTest, ACreatedClubRoomIsRecordedUnderItsKey) {
  Start(4);
  RecordRoom* room = Open(5, 12, 3);
  ASSERT_NE(nullptr, room);
  const proto::CProtoRoomInfo info = Record(KeyOf(12, 3, room->GetID(), 5));
  EXPECT_EQ(room->GetID(), info.room_id());
  EXPECT_EQ(5, info.create_mid());
  // The quote and the backslash must come back unchanged.
  EXPECT_EQ("O'Neil \\ creator", info.create_name());
  EXPECT_EQ("http://img/1.png", info.img_url());
  EXPECT_EQ("club 12", info.club_name());
  EXPECT_EQ(12, info.club_id());
  EXPECT_EQ(3, info.league_id());
  EXPECT_EQ(std::to_string(room->GetDeskID()), info.desk_guid());
  // The comparison above would also hold if neither side had a desk id; this rules that out.
  EXPECT_NE("0", info.desk_guid());
  EXPECT_EQ(room->GetCreateRoomTime(), info.create_time());
  EXPECT_EQ(0, info.cur_player());
  EXPECT_EQ(0, info.room_status());
  // The has_ call tells a field that was never written from one written as zero.
  EXPECT_FALSE(info.has_max_base_score());
  EXPECT_FALSE(info.has_apply_list());
  // A room that is not an official club room announces itself in the club's chat.
  EXPECT_NE(std::find(room->steps.begin(), room->steps.end(), "SendAddChatMessage"),
            room->steps.end());

  mgr_->DeleteClubRoomInRedis(room);
  // There is no wait here: the deletion must be visible to the next command.
  EXPECT_FALSE(Exists(KeyOf(12, 3, room->GetID(), 5)));
}

TEST_F(ClubRecordsTest, RoomStatusFollowsSessionAndHand) {
  Start(4);
  RecordRoom* room = Open(5, 12, 0);
  ASSERT_NE(nullptr, room);
  struct Case {
    RoomInterface::RoomState room_state;
    RoomInterface::GameState game_state;
    int status;
  } cases[] = {
      {RoomInterface::emRoomState_Playing, RoomInterface::Playing, 1},
      {RoomInterface::emRoomState_Playing, RoomInterface::Waiting, 0},  // between two hands
      {RoomInterface::emRoomState_FinalReport, RoomInterface::Waiting, 2},
      {RoomInterface::emRoomState_Pause, RoomInterface::Playing, 3},
  };
  // The hand decides only while the session is playing: a paused room gives 3 although its hand is
  // still on.
  for (const Case& c : cases) {
    room->set_room_state(c.room_state);
    room->set_game_state(c.game_state);
    mgr_->UpdateRoomInRedis(room);
    // The key has existed since Open, so Record alone would return at once, perhaps with the
    // previous case's status.
    Settle();
    EXPECT_EQ(c.status, Record(KeyOf(12, 0, room->GetID(), 5)).room_status())
        << c.room_state << "/" << c.game_state;
  }
}

TEST_F(ClubRecordsTest, AHundredPlayerRoomCountsTheSystemBanker) {
  Start(4, kHundred);
  RecordRoom* room = Open(5, 12, 0);
  ASSERT_NE(nullptr, room);
  room->set_crowd(10);
  struct Case {
    int dealer_type;
    int players;
  } cases[] = {{1, 11}, {2, 10}};
  // Banker type 1 adds the system banker to the crowd, 10 + 1 = 11; type 2 leaves it at 10.
  for (const Case& c : cases) {
    room->set_dealer_type(c.dealer_type);
    mgr_->UpdateRoomInRedis(room);
    Settle();
    const proto::CProtoRoomInfo info = Record(KeyOf(12, 0, room->GetID(), 5));
    EXPECT_EQ(c.players, info.cur_player()) << "banker type " << c.dealer_type;
    EXPECT_EQ(500, info.max_base_score());
    EXPECT_EQ(10, info.min_base_score());
    EXPECT_EQ(1, info.gold_type());
  }
}

TEST_F(ClubRecordsTest, AnIdleRoomHasNoRecord) {
  Start(4);
  RoomInterface* idle = mgr_->AllocRoom(kHoldem);
  ASSERT_NE(nullptr, idle);
  // With a club set, only the room's being idle can keep the record from being written.
  idle->SetClubID(12);
  mgr_->UpdateRoomInRedis(idle);
  mgr_->DeleteClubRoomInRedis(idle);
  Settle();
  EXPECT_TRUE(Keys("CLUB_ROOMS" + std::to_string(g_server_id) + "|*").empty());
}

TEST_F(ClubRecordsTest, DeletingOneClubsRecordsLeavesClubsWithLongerIds) {
  Start(4);
  const std::string ours = "CLUB_ROOMS" + std::to_string(g_server_id) + "|";
  // The extra 0 makes a longer server id that begins with this server's, such as 90 beside 9.
  const std::string other_server = "CLUB_ROOMS" + std::to_string(g_server_id) + "0|12|0|9|1";
  for (const std::string& key : {ours + "12|0|1|1", ours + "12|4|2|1", ours + "123|0|3|1",
                                 ours + "1|0|4|1", other_server}) {
    Given({"SET", key, "x"});
  }
  mgr_->DeleteAllClubRoomsInRedis(12);
  // Both records of club 12 go, whatever their league. The remaining keys are in byte order, where
  // the 2 of 123 sorts before the bar after 1.
  EXPECT_EQ((std::vector<std::string>{ours + "123|0|3|1", ours + "1|0|4|1"}), Keys(ours + "*"));
  // Club 0 stands for every club of this server.
  mgr_->DeleteAllClubRoomsInRedis(0);
  EXPECT_TRUE(Keys(ours + "*").empty());
  EXPECT_TRUE(Exists(other_server));
  bool ignored;
  redis_.del({other_server}, ignored);
}

TEST_F(ClubRecordsTest, LeagueResetClearsTheNameOfThatLeaguesRooms) {
  Start(4);
  RecordRoom* in_league = Open(5, 12, 5);
  RecordRoom* other_league = Open(6, 13, 6);
  ASSERT_TRUE(in_league && other_league);
  std::string name = "league";
  in_league->SetLeagueName(name);
  other_league->SetLeagueName(name);
  mgr_->ResetLeagueRoom(5);
  EXPECT_EQ("", in_league->GetLeagueName());
  // The league id is part of the key, so the record read below is still under the same one.
  EXPECT_EQ(5, in_league->GetLeagueID());
  EXPECT_EQ("league", other_league->GetLeagueName());
  Settle();
  EXPECT_EQ("", Record(KeyOf(12, 5, in_league->GetID(), 5)).league_name());
}

TEST_F(ClubRecordsTest, EventsKeepTheRecordCurrent) {
  Start(4);
  RecordRoom* room = Open(5, 12, 0);
  ASSERT_NE(nullptr, room);
  const std::string key = KeyOf(12, 0, room->GetID(), 5);
  // The record written by Open must land before the first deletion below, or it could reappear and
  // pass for an event's write.
  Settle();
  bool ignored;
  struct Case {
    const char* name;
    int event;
    RoomInterface::RoomState state;
    bool allow_enter;
    bool official;
    bool written;
  } cases[] = {
      {"sit down", RoomListener::PLAYER_SITDOWN, RoomInterface::emRoomState_Wait, false, false, true},
      {"stand up", RoomListener::PLAYER_SITUP, RoomInterface::emRoomState_Wait, false, false, true},
      {"leave", RoomListener::LEAVE_ROOM, RoomInterface::emRoomState_Playing, false, false, true},
      {"leave after the final report", RoomListener::LEAVE_ROOM,
       RoomInterface::emRoomState_FinalReport, false, false, false},
      {"application, open room", RoomListener::Modify_APPLY, RoomInterface::emRoomState_Wait, true,
       false, true},
      {"application, room without applications", RoomListener::Modify_APPLY,
       RoomInterface::emRoomState_Wait, false, false, false},
      {"game start, private room", RoomListener::GAME_START, RoomInterface::emRoomState_Playing,
       false, false, false},
      {"game start, official room", RoomListener::GAME_START, RoomInterface::emRoomState_Playing,
       false, true, true},
      {"robots wanted", RoomListener::REQ_ROBOT, RoomInterface::emRoomState_Wait, false, false,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case begins without a record, so a key found afterwards was written by this case's
    // event.
    redis_.del({key}, ignored);
    room->set_room_state(c.state);
    room->GetPlayType().mutable_m_dezhou()->set_m_allow_enter(c.allow_enter);
    if (c.official) {
      room->GetCommPlayType()->set_m_club_type(1);
    } else {
      // The room is shared by all cases, so the mark of an official room must be taken off again.
      room->GetCommPlayType()->clear_m_club_type();
    }
    RoomListener::Context ctx(room, nullptr, 0, 0, "");
    mgr_->OnEvent(c.event, &ctx);
    // A missing key proves something only once any write on its way has arrived.
    Settle();
    EXPECT_EQ(c.written, Exists(key));
  }
}

}  // namespace
