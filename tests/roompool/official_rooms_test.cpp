// The official club's rooms: opened from their templates 3 s after start, topped up as
// rooms of a template start and close, a winner's next room, the hundred-player change.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "official_fixture.h"
#include "src/LotteryService.h"
#include "support/log_capture.h"

namespace {

using namespace roompooltest;

const char kTwoBlinds[] =
    "official_club_room_limit=\"50\" one_type_room_limit=\"1\" one_type_room_limit_gold=\"1\" "
    "check_ip=\"0\" official_create_room_sb=\"0.5,1\" official_create_gold_room_sb=\"10\"";
// Blind 1 has four fund templates, so two rooms each make eight: A1 and A2 from the first, A3 and
// A4 from the second, and so on.
const char kOneBlindTwoEach[] =
    "official_club_room_limit=\"50\" one_type_room_limit=\"2\" one_type_room_limit_gold=\"0\" "
    "official_create_room_sb=\"1\"";

class OfficialRoomsTest : public OfficialTest {};

TEST_F(OfficialRoomsTest, TheTemplatesOpenThreeSecondsAfterStartOnAClearedClub) {
  Configure(kTwoBlinds);
  StartOn(20);
  ASSERT_EQ(1u, mgr_->official_club_auto_datas().size());
  const OfficialClubInfo& info = mgr_->official_club_auto_datas().at(kOfficialClub);
  // Blind 0.5 gives two templates, blind 1 four and gold blind 10 one: 2 + 4 + 1 = 7.
  ASSERT_EQ(7u, info.auto_rooms_.size());  // six fund templates, one gold

  // What a previous run of this server left for the club, and the fund record of a player who
  // bought in at a table of the club since this start (the start-up refund ran before him).
  const std::string stale_room = "CLUB_ROOMS" + std::to_string(g_server_id) + "|900|0|123456|0";
  // The parts after the server id are the club, the player and the gold type.
  const std::string playing = CRedisWrapper::kKey_PlayFund + ":" + std::to_string(g_server_id) +
                              ":900:501:0";
  Given({"SET", stale_room, "x"});
  // With 2 in the account, paying back the parked 7.5 would show as 9.5.
  ledger_.SetFund(501, kOfficialClub, 2);
  Given({"HSET", playing, "player", "501", "clubid", "900", "fund", "7.5", "gold_type", "0"});

  // Two seconds are still too early; the third makes the timer due.
  Advance(2);
  EXPECT_TRUE(OfficialRooms().empty());
  Advance(1);
  EXPECT_EQ((std::vector<std::string>{"0.5-1.0  J1", "0.5-1.0 (0.5) J2", "1.0-2.0  A1",
                                      "1.0-2.0 (1.0) A2", "1.0-2.0  A3", "1.0-2.0 (1.0) A4",
                                      "10.0-20.0  D1"}),
            Names());
  // The opening removes the club's old room records first.
  EXPECT_TRUE(Keys(stale_room).empty());
  // The playing table's stake is neither paid back nor forgotten.
  EXPECT_EQ(std::vector<std::string>{playing}, Keys(playing));
  EXPECT_TRUE(ledger_.calls().empty());
  EXPECT_EQ(fund_type(2), ledger_.Fund(501, kOfficialClub));

  int index = 0;
  for (RecordRoom* room : OfficialRooms()) {
    SCOPED_TRACE(NameOf(room));
    // Room numbers ascend in order of allocation, so the rooms come in template order and one
    // index serves both lists.
    const auto& item = info.auto_rooms_.at(index++);
    EXPECT_EQ(item.md5_sign(), room->GetClubAuto());
    EXPECT_TRUE(room->GetOfficialClubRoom());
    EXPECT_EQ(kOfficialClub, room->GetClubID());
    EXPECT_EQ(50, room->GetCommPlayType()->m_playerroommax());
    EXPECT_EQ(item.room_options().m_dezhou().m_level(), room->GetPlayType().m_dezhou().m_level());
    // Cleaned before it took the template; created without robots, limit-free, by nobody.
    const std::vector<std::string> steps(room->steps.end() - 2, room->steps.end());
    EXPECT_EQ((std::vector<std::string>{"RoomClean", "CreateRoom"}), steps);
    EXPECT_EQ(0, room->GetCreaterUID());
    // An official room posts no chat notice when it opens.
    EXPECT_EQ(0, std::count(room->steps.begin(), room->steps.end(), "SendAddChatMessage"));
  }
}

TEST_F(OfficialRoomsTest, RefusedOpeningsAreLoggedWithTheirCode) {
  // Each configuration asks for four rooms, one for each template of blind 1. Without a club limit
  // one opens and three are refused with -11. A pool of two opens two and refuses two with -7. A
  // stopping server opens none and logs neither code.
  struct Case {
    const char* name;
    const char* club;
    int pool;
    int server_status;
    size_t opened;
    int limit_errors;
    int pool_errors;
  } cases[] = {
      {"limit absent: the first room only",
       "one_type_room_limit=\"1\" official_create_room_sb=\"1\"", 10, 0, 1, 3, 0},
      {"pool of two", "official_club_room_limit=\"50\" one_type_room_limit=\"1\" "
                      "official_create_room_sb=\"1\"", 2, 0, 2, 0, 2},
      {"server stopping", "official_club_room_limit=\"50\" one_type_room_limit=\"1\" "
                          "official_create_room_sb=\"1\"", 10, 12, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Configure(c.club);
    core_.set_server_status(c.server_status);
    StartOn(c.pool);
    // Capturing begins after the start, so only lines from the opening are counted.
    testsupport::LogCapture log;
    Advance(3);
    EXPECT_EQ(c.opened, OfficialRooms().size());
    EXPECT_EQ(c.limit_errors, log.Count(google::GLOG_ERROR, "CreateAutoRoom|,err:-11"));
    EXPECT_EQ(c.pool_errors, log.Count(google::GLOG_ERROR, "CreateAutoRoom|,err:-7"));
    // An empty pool logs two lines for each refused room: this one and the one with the code.
    EXPECT_EQ(c.pool_errors, log.Count(google::GLOG_ERROR, "AllocRoom failed"));
    // Every case starts a manager of its own, so the room kind, server row, Redis keys, status and
    // configuration are undone here, after the manager that uses them is gone. The manual clock
    // alone runs on into the next case.
    mgr_.reset();
    RoomKinds::Unregister(play_type_);
    Sql("DELETE FROM game_servers");
    CleanRedis();
    core_.set_server_status(0);
    ConfigMgr::Destroy();
  }
}

TEST_F(OfficialRoomsTest, AStartingRoomGetsAWaitingRoomNumberedAfterTodaysHighest) {
  Configure(kOneBlindTwoEach);
  StartOn(20);
  Advance(3);
  ASSERT_EQ(8u, OfficialRooms().size());  // A1 to A8
  RecordRoom* a1 = Named("1.0-2.0  A1");
  ASSERT_NE(nullptr, a1);
  // Set before the event, so that A1 no longer counts as a waiting room of its template.
  a1->set_game_state(RoomInterface::Playing);
  a1->RaiseEvent(RoomListener::GAME_START, nullptr);
  // Only A2 still waits for this template, one short of two, so one room opens. Numbers run on
  // across the templates of a blind: the highest today is A8, which makes the new room A9.
  ASSERT_EQ(9u, OfficialRooms().size());
  RecordRoom* a9 = Named("1.0-2.0  A9");
  ASSERT_NE(nullptr, a9);
  EXPECT_EQ(a1->GetClubAuto(), a9->GetClubAuto());
  EXPECT_EQ(a1->GetCommPlayType()->m_playercount(), a9->GetCommPlayType()->m_playercount());

  // The template has its two waiting rooms again (A2 and A9): nothing more opens.
  a1->RaiseEvent(RoomListener::GAME_START, nullptr);
  EXPECT_EQ(9u, OfficialRooms().size());

  // Another template's room starts on the next day: today's numbering starts again.
  Advance(24 * 3600);
  RecordRoom* a5 = Named("1.0-2.0  A5");
  ASSERT_NE(nullptr, a5);
  a5->set_game_state(RoomInterface::Playing);
  // A6 is left as this template's only waiting room, so one more opens, and with no room numbered
  // yet today it is called A1.
  a5->RaiseEvent(RoomListener::GAME_START, nullptr);
  const std::vector<std::string> names = Names();
  EXPECT_EQ(2, std::count(names.begin(), names.end(), "1.0-2.0  A1"));  // yesterday's and today's
  // The first eight, A9 and today's A1: the change of day opened nothing by itself.
  EXPECT_EQ(10u, names.size());
}

TEST_F(OfficialRoomsTest, AClosingRoomIsReplacedAndAPrivateOneIsNot) {
  Configure(kOneBlindTwoEach);
  StartOn(20);
  Advance(3);
  RecordRoom* a3 = Named("1.0-2.0 (1.0) A3");
  ASSERT_NE(nullptr, a3);
  // Copied before the close, since a room back in the pool does not keep its template.
  const std::string sign = a3->GetClubAuto();
  a3->ClearRoom(false, false);  // back to the pool, then GAME_OVER
  // Seven rooms stayed and one replaced A3. The replacement takes the next number, 9, and the
  // freed 3 is not used again.
  ASSERT_EQ(8u, OfficialRooms().size());
  RecordRoom* a9 = Named("1.0-2.0 (1.0) A9");
  ASSERT_NE(nullptr, a9);
  EXPECT_EQ(sign, a9->GetClubAuto());

  RecordRoom* private_room = Open(5, 901);
  ASSERT_NE(nullptr, private_room);
  EXPECT_EQ(1, std::count(private_room->steps.begin(), private_room->steps.end(),
                          "SendAddChatMessage"));
  private_room->set_game_state(RoomInterface::Playing);
  // Both triggers that open an official room, a start and a close, are tried on the private room.
  private_room->RaiseEvent(RoomListener::GAME_START, nullptr);
  private_room->ClearRoom(false, false);
  EXPECT_EQ(8u, OfficialRooms().size());
  // This count covers the rooms of all clubs, so it also shows that the private room went back to
  // the pool.
  EXPECT_EQ(8, mgr_->GetCurrRoomCount());
}

TEST_F(OfficialRoomsTest, EventsWithoutARoomAreLoggedAndIgnored) {
  Configure(kOneBlindTwoEach);
  StartOn(4);
  testsupport::LogCapture log;
  RoomListener::Context no_room(nullptr, nullptr, 0, 0, "");
  for (int event : {RoomListener::GAME_OVER, RoomListener::CREATE_ROOM, RoomListener::LEAVE_ROOM,
                    RoomListener::GAME_START, RoomListener::PLAYER_SITDOWN,
                    RoomListener::PLAYER_SITUP, RoomListener::Modify_APPLY}) {
    mgr_->OnEvent(event, &no_room);
  }
  // A missing context is handled like a context without a room.
  mgr_->OnEvent(RoomListener::GAME_START, nullptr);
  mgr_->OnEvent(RoomListener::REQ_ROBOT, &no_room);  // not the manager's event: no line
  // Seven events from the loop and the one with a null context make eight; the robot request adds
  // none.
  EXPECT_EQ(8, log.Count(google::GLOG_ERROR, "OnEvent|event without a room"));
}

TEST_F(OfficialRoomsTest, AWinnerMovesUpALevelToAnOccupiedRoomFirst) {
  Configure(kOneBlindTwoEach);
  // The clock is never advanced here, so the templates' rooms do not open and the six rooms below
  // are the only candidates.
  StartOn(10);
  // Rooms opened by hand in ascending numbers: the player's, then the candidates.
  auto open = [this](int club, int level, int seats, int seated) {
    RecordRoom* room = Open(7, club);
    room->GetPlayType().mutable_m_dezhou()->set_m_level(level);
    room->GetCommPlayType()->set_m_playercount(seats);
    room->set_seated(seated);
    return room;
  };
  RecordRoom* own = open(kOfficialClub, 1, 9, 2);
  RecordRoom* up_empty = open(kOfficialClub, 2, 9, 0);
  RecordRoom* same_busy = open(kOfficialClub, 1, 9, 3);
  RecordRoom* up_full = open(kOfficialClub, 2, 9, 9);
  RecordRoom* up_left = open(kOfficialClub, 2, 9, 1);
  // Its level and its four seated players would make it a fit destination if the club were not
  // compared.
  RecordRoom* other_club = open(901, 2, 9, 4);
  // Player 42 left this room with winnings, so he is not sent back to it; player 43 still may be.
  up_left->add_leave_winner(42);
  ASSERT_NE(nullptr, up_full);  // full: never a destination
  ASSERT_NE(nullptr, other_club);

  struct Case {
    const char* name;
    uid_type mid;
    int level;
    std::function<void()> given;
    RecordRoom* dest;
  } cases[] = {
      {"occupied one level up", 43, 1, [] {}, up_left},
      {"he left that one with winnings: occupied at his level", 42, 1, [] {}, same_busy},
      {"nobody at his level: an empty room one level up", 42, 1, [&] { same_busy->set_seated(0); },
       up_empty},
      {"nothing one level up: any room of his level", 42, 2, [] {}, up_empty},
      {"his own room never, occupied one level up though it is", 42, 0, [] {}, same_busy},
      {"no room of either level", 42, 5, [] {}, nullptr},
  };
  // The order of choice is an occupied room one level up, an occupied one at the player's level,
  // an empty one up, then an empty one at his level. Full rooms, his own and those he left as a
  // winner are passed over. Player 42 at level 2 finds no level 3; up_left is barred and up_full
  // is full, so up_empty is left.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Changes last into later cases: same_busy is emptied in the third and is still empty in the
    // fifth, where it is chosen because the player's own room is excluded.
    c.given();
    int dest = -1;
    const bool found =
        mgr_->OfficialClubChangeRoom(c.mid, kOfficialClub, c.level, own->GetID(), dest);
    EXPECT_EQ(c.dest != nullptr, found);
    // The number is compared only when a room was found.
    if (c.dest != nullptr) {
      EXPECT_EQ(c.dest->GetID(), dest);
    }
  }
}

// Hundred-player rooms play round after round: a round's start opens nothing, a closed room
// is replaced by one of its template, named as it was.
TEST_F(OfficialRoomsTest, HundredPlayerRoomsKeepTheirNumberAndTakeConfigurationChanges) {
  // No blinds are given: the two templates of this game do not depend on them.
  Configure("official_club_room_limit=\"50\" one_type_room_limit=\"1\"");
  StartOn(6, kHundred);
  Advance(3);
  std::vector<RecordRoom*> rooms = OfficialRooms();
  ASSERT_EQ(2u, rooms.size());
  EXPECT_NE(rooms[0]->GetClubAuto(), rooms[1]->GetClubAuto());
  EXPECT_EQ("Hundred", NameOf(rooms[0]));
  rooms[0]->set_game_state(RoomInterface::Playing);
  rooms[0]->RaiseEvent(RoomListener::GAME_START, nullptr);
  EXPECT_EQ(2u, OfficialRooms().size());
  const std::string sign = rooms[1]->GetClubAuto();
  rooms[1]->ClearRoom(false, false);
  const std::vector<RecordRoom*> now = OfficialRooms();
  ASSERT_EQ(2u, now.size());
  // The replacement may come before or after the room that stayed, so it is found as the one that
  // is not rooms[0].
  RecordRoom* replacement = now[0] == rooms[0] ? now[1] : now[0];
  EXPECT_NE(rooms[1], replacement);
  EXPECT_EQ(sign, replacement->GetClubAuto());
  EXPECT_EQ("Hundred", NameOf(replacement));

  // The change reaches the rooms in use, including one opened as a replacement, and passes over
  // those in the pool.
  mgr_->ChangeHundredConfig();
  EXPECT_EQ(1, rooms[0]->config_changes);
  EXPECT_EQ(1, replacement->config_changes);
  EXPECT_EQ(0, rooms[1]->config_changes);  // back in the pool
}

}  // namespace

namespace {

using namespace roompooltest;

// The lottery as the program installs it on a lottery server; only its opening counts.
class CountingLottery : public LotteryService {
 public:
  void Init(boost::asio::io_service&) override {}
  bool IsLotteryServer() override { return true; }
  int OnMessage(int, int, google::protobuf::Message*) override { return 0; }
  // This is 0 until the first opening, so a caller that asks beforehand finds no lottery room.
  int GetLotteryRoomCount() override { return opened; }
  void StopAll() override {}
  void ShutDown() override {}
  int CreatLotteryRoom() override {
    ++opened;
    return 0;
  }
  int opened = 0;
};

TEST_F(OfficialRoomsTest, ALotteryServerOpensTheLotteryRoomAfterItsGoldRoomsFail) {
  Configure("official_club_room_limit=\"50\" one_type_room_limit=\"1\" "
            "one_type_room_limit_gold=\"1\" official_create_room_sb=\"1\" "
            "official_create_gold_room_sb=\"10,20\"");
  // With a pool of no rooms, every opening from a template must fail.
  StartOn(0, 27);
  // The two gold blinds give one template each; the fund blind gives none for this game.
  EXPECT_EQ(2u, mgr_->official_club_auto_datas().at(kOfficialClub).auto_rooms_.size());
  {
    testsupport::LogCapture log;
    Advance(3);  // no lottery installed
    // Each of the two templates is refused for want of a room, and the lottery is still tried
    // after them.
    EXPECT_EQ(2, log.Count(google::GLOG_ERROR, "CreateAutoRoom|,err:-7"));
    EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "no lottery service installed"));
  }
  CountingLottery lottery;
  LotteryService* previous = LotteryService::Install(&lottery);
  // Called directly, because the timer of the start has already fired.
  mgr_->AutoCreateRoomsAtStart();
  // The lottery is a local object, so the earlier service is put back before it goes out of scope.
  LotteryService::Install(previous);
  EXPECT_EQ(1, lottery.opened);
  EXPECT_TRUE(OfficialRooms().empty());
}

}  // namespace
