// Official club robot rooms: robots asked for, seated, sent away; the recorded hand of a deal.

#include "db/DataLayer.h"
#include "game_room_fixture.h"
#include "support/service_endpoints.h"
#include "support/service_test.h"
#include "support/temp_dir.h"
#include "vantor2/configure.h"

namespace roomtest {
namespace {

// Adds rooms marked as official club rooms to the common fixture. The mark is set after the room
// is opened, since the options carry no such field here.
class RobotRoomTest : public GameRoomTest {
 protected:
  StandInGameRoom* OfficialRoom(int players = 6, int game = 23) {
    StandInGameRoom* room = OpenRoom(Options(players, "1", game));
    room->SetOfficialClubRoom(true);
    return room;
  }
};

// An ordinary room refuses with -1 and raises nothing. An official one raises a single request
// whose parameters are the 6 seats and the buy-in. That buy-in is 200 for a blind of 1 and a
// multiple of 1, halved to 100.
TEST_F(RobotRoomTest, AnOfficialRoomAsksForRobotsWithTheirBuyIn) {
  StandInGameRoom* ordinary = OpenRoom(Options());
  EXPECT_EQ(-1, ordinary->OffiRoomAddRobot());
  // events_ listens to every room the test opens, so the silence of the ordinary room is checked
  // before the official one exists.
  EXPECT_EQ(0, events_.Count(RoomListener::REQ_ROBOT_OFFICIAL));

  StandInGameRoom* room = OfficialRoom();
  EXPECT_EQ("23_6_1.0_1.0", room->GetRoomCfgKey());
  EXPECT_EQ(0, room->OffiRoomAddRobot());
  EXPECT_TRUE(room->IsOffiRobotGame());
  ASSERT_EQ(1, events_.Count(RoomListener::REQ_ROBOT_OFFICIAL));
  EXPECT_EQ(6, events_.events.back().param);
  EXPECT_EQ(100, events_.events.back().param2) << "a blind of 1 halves an official minimum";
}

TEST_F(RobotRoomTest, RobotsBuyInAndLeaveOutsideTheSchedule) {
  StandInGameRoom* room = OfficialRoom(2);
  room->OffiRoomAddRobot();
  FakePlayer* r1 = Player(9001, 1000, true);
  FakePlayer* r2 = Player(9002, 1000, true);
  // Taken before the buy-ins. What leaves the robots' funds must show up as chips on the table,
  // and must be back in the funds once they have left.
  const fund_type before = ledger_.Total();
  for (FakePlayer* robot : {r1, r2}) {
    Enter(robot, room);
    EXPECT_EQ(0, room->RobotSitDown(robot, 100));
  }
  EXPECT_EQ(2, room->GetSeatPlayerCount());
  EXPECT_TRUE(ledger_.Conserves(before, room->ChipsOnTable()));

  const std::string key = room->GetRoomCfgKey();
  // The period runs from a minute ago to a minute ahead, under the room's own key. The 120 seconds
  // added below therefore end well outside it.
  core_.AddRobotPeriod(key, clock_.WallNow() - 60, clock_.WallNow() + 60);
  room->CheckQuitRobot();
  EXPECT_EQ(2, room->GetSeatPlayerCount()) << "inside a period the robots stay";

  AdvanceMs(120000);
  room->CheckQuitRobot();
  EXPECT_EQ(0, room->GetSeatPlayerCount());
  EXPECT_FALSE(room->IsOffiRobotGame());
  // Leaving the seat is not enough: the robot must be gone from the server core as well.
  EXPECT_FALSE(core_.Holds(9001));
  EXPECT_TRUE(ledger_.Conserves(before, room->ChipsOnTable()));
}

// Three questions about a seat that have different answers. A robot that sits without the Ready
// flag still counts as seated and as a robot, but not as a player of the hand.
TEST_F(RobotRoomTest, JoinedSeatsAreTheSeatsReadyForTheHand) {
  StandInGameRoom* room = OfficialRoom(3);
  FakePlayer* a = Player(9001, 1000, true);
  FakePlayer* b = Player(9002, 1000, true);
  Seat(room, a, 1, 100);
  Seat(room, b, 3, 100);
  // Seat() sets Ready, so it is taken away again here. IsValidSeat still accepts seat 3, while
  // NewIsValidSeat also wants the flag. Seat 2 is empty and fails even the looser check.
  room->GetSeatData(3)->status_.reset(SeatData::emStatus_Ready);
  EXPECT_EQ(1, room->GetJoinGamePlayers());
  EXPECT_EQ(2, room->GetSeatRobotCount());
  EXPECT_TRUE(room->IsValidSeat(room->GetSeat(3)));
  EXPECT_FALSE(room->NewIsValidSeat(room->GetSeat(3)));
  EXPECT_FALSE(room->IsValidSeat(room->GetSeat(2)));
}

// The recorded hands are read from the real MariaDB. Omaha with three players: no other test
// records hands of that kind.
class RecordedHandTest : public RobotRoomTest {
 protected:
  void SetUp() override {
    testsupport::ServiceEndpoints ep;
    std::string error;
    if (!testsupport::ServiceEndpoints::Load(&ep, &error)) VANTOR_SERVICE_UNAVAILABLE(error);
    Configure cfg;
    cfg.Load(dir_.Write("cfg.xml", "<config><DB host=\"" + ep.mysql_host + "\" port=\"" +
                                       std::to_string(ep.mysql_port) + "\" user=\"" +
                                       ep.mysql_user + "\" passwd=\"" + ep.mysql_password +
                                       "\" game_db=\"" + ep.mysql_database +
                                       "\" play_log_db=\"vantor_play_log\" office_db=\"vantor_office\"/></config>"));
    ASSERT_EQ(0, DataLayer::getInstance()->Init(nullptr, cfg));
    // The tests of this fixture run at the same time in separate processes and share the
    // table's rows of this room kind: each holds a named lock of the database while it uses
    // them (released with the connection if the test dies).
    std::shared_ptr<IQueryResult> locked =
        DataLayer::getInstance()->Query("SELECT GET_LOCK('vantor_recorded_hand_test', 60)");
    // GET_LOCK gives 1 when the lock was obtained, 0 after the 60 seconds and NULL on an error, so
    // anything but 1 stops the test before it touches the rows.
    ASSERT_TRUE(locked != nullptr && locked->RowCount() == 1 && locked->GetItemLong(0, 0) == 1);
    // Clears rows left by a run that died before its TearDown. It comes after the lock, or it
    // could delete the hand another process is using.
    Exec("DELETE FROM `game_bramel_log`.`texas_game_steps_log` WHERE `room_key` LIKE '24_3_%'");
    // The key must equal what the room builds from its options: game 24, three players, blind 1,
    // base score 1. There is one hand only, with dealer 2, so any other dealer finds nothing.
    Exec("INSERT INTO `game_bramel_log`.`texas_game_steps_log`(`room_key`, `dealer`, `hold_cards`,"
         " `center_cards`, `seat_steps`) VALUES ('24_3_1.0_1.0', 2, "
         "'As_Kd_2c_3c,Qh_Jc_4c_5c,6c_7c_8c_9c', 'Ah_Kh_7d_2s_9h', '1_3,2_1,3_5')");
  }
  void TearDown() override {
    // The rows go before the lock does. The other way round, the next holder could insert its hand
    // and lose it to this delete.
    Exec("DELETE FROM `game_bramel_log`.`texas_game_steps_log` WHERE `room_key` LIKE '24_3_%'");
    DataLayer::getInstance()->Query("SELECT RELEASE_LOCK('vantor_recorded_hand_test')");
  }
  void Exec(const std::string& sql) { DataLayer::getInstance()->Exec(sql); }

  testsupport::TempDir dir_;
};

TEST_F(RecordedHandTest, ARobotTableDealsTheRecordOfTheNextDealer) {
  StandInGameRoom* room = OfficialRoom(3, 24);
  room->OffiRoomAddRobot();
  // Robot 9001 takes seat 1, 9002 seat 2 and 9003 seat 3, so the table is full and made up of
  // robots.
  for (uid_type mid : {9001, 9002, 9003}) {
    Seat(room, Player(mid, 1000, true), static_cast<int>(mid - 9000), 100);
  }
  // The lookup uses the seat after the last dealer: 1 leads to 2, the dealer of the stored hand.
  room->set_last_dealer(1);
  ASSERT_EQ(0, room->GetRandomRobotGameCfg());
  EXPECT_EQ(2, room->robot_game().dealer);
  ASSERT_EQ(3u, room->robot_game().hold_cards.size());
  EXPECT_EQ(5u, room->robot_game().center_cards.size());
  EXPECT_EQ((std::vector<int>{3}), room->robot_game().seat_steps.at(1));

  room->set_last_dealer(2);  // no record with dealer 3
  EXPECT_EQ(-1, room->GetRandomRobotGameCfg());
  // The failed lookup also drops the hand loaded before, so an old record cannot be dealt for a
  // new dealer.
  EXPECT_TRUE(room->robot_game().hold_cards.empty());
}

TEST_F(RecordedHandTest, ARealPlayerAtTheTableGetsANormalDeal) {
  StandInGameRoom* room = OfficialRoom(3, 24);
  room->OffiRoomAddRobot();
  Seat(room, Player(9001, 1000, true), 1, 100);
  Seat(room, Player(9002, 1000, true), 2, 100);
  Seat(room, Player(1003, 1000), 3, 100);
  // A hand for dealer 2 is there, as in the test above, so the refusal can only come from player
  // 1003, who is no robot.
  room->set_last_dealer(1);
  EXPECT_EQ(-1, room->GetRandomRobotGameCfg());
  EXPECT_TRUE(room->robot_game().hold_cards.empty());
}

}  // namespace
}  // namespace roomtest
