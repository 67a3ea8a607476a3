// The club_news rows of the club rooms and the small look-ups of players, clubs and leagues.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "pooled_rooms_fixture.h"
#include "src/ConfigMgr.h"
#include "support/log_capture.h"

namespace {

using namespace roompooltest;

// Runs the room manager against a test database and reads back what it writes about club rooms to
// club_news, then checks its small queries on players, clubs and leagues. A test starts the
// server's rooms, opens one for an owner and a club, lets the manager write and compares the
// columns and the stored room record through Row. Rows that need to exist beforehand are put in
// with NewsRow or plain SQL. User and club rows are the tests' own, so the expected names and
// limits can be read off the inserts.
class ClubNewsTest : public PooledRoomsTest {
 protected:
  void SetUp() override {
    PooledRoomsTest::SetUp();
    // A skipped or failed base set-up leaves nothing to build on, so the tables are not cloned
    // then.
    if (IsSkipped() || HasFailure()) return;
    CloneTables(db_, endpoints().mysql_database, {"user", "club"});
  }

  // This server's news row of a room: its columns and the room record it holds.
  struct News {
    bool found = false;
    int room_end = -1;
    std::string param1, param2, param3;
    proto::CProtoRoomInfo info;
  };
  News Row(int room_id) {
    News news;
    auto rows = layer_.Query("SELECT * FROM club_news WHERE room_id = " + std::to_string(room_id));
    // Two rows for one room count as not found, just like none, so found also says that the row is
    // the only one.
    if (rows == nullptr || rows->RowCount() != 1) return news;
    news.found = true;
    news.room_end = static_cast<int>(rows->GetItemLong(0, "room_end"));
    news.param1 = rows->GetItemString(0, "param1");
    news.param2 = rows->GetItemString(0, "param2");
    news.param3 = rows->GetItemString(0, "param3");
    // The partial form accepts a record whose required fields are not all set. The stored record
    // carries only part of the room's fields.
    EXPECT_TRUE(news.info.ParsePartialFromString(rows->GetItemString(0, "room_info")));
    return news;
  }

  void NewsRow(int club, int room, int server, int room_end) {
    Sql("INSERT INTO club_news (club_id, new_id, new_type, server_id, room_id, room_end) VALUES (" +
        std::to_string(club) + ",1,1," + std::to_string(server) + "," + std::to_string(room) +
        "," + std::to_string(room_end) + ")");
  }
};

TEST_F(ClubNewsTest, TheRowFollowsTheRoom) {
  Start(2);
  RecordRoom* room = Open(5, 12);
  ASSERT_NE(nullptr, room);
  room->set_crowd(3);
  // The row has to be there before the event: sitting down updates an existing row and does not
  // insert one.
  NewsRow(12, room->GetID(), g_server_id, 0);

  // The event carries no player. The manager takes what it writes from the room, here the crowd of
  // 3 set above.
  RoomListener::Context sat(room, nullptr, 0, 0, "");
  mgr_->OnEvent(RoomListener::PLAYER_SITDOWN, &sat);
  News news = Row(room->GetID());
  ASSERT_TRUE(news.found);
  EXPECT_EQ(0, news.room_end);
  EXPECT_EQ(room->GetID(), news.info.room_id());
  EXPECT_EQ(3, news.info.cur_player());
  EXPECT_FALSE(news.info.room_end());
  EXPECT_EQ(room->GetCreateRoomTime(), news.info.create_time());
  EXPECT_EQ(std::to_string(room->GetDeskID()), news.info.desk_guid());
  EXPECT_TRUE(news.info.has_play_type());
  EXPECT_FALSE(news.info.has_create_mid());  // the row carries only the room's state

  room->set_room_state(RoomInterface::emRoomState_End);
  // With false the existing row is updated, with true a new one is inserted. The ended state shows
  // up twice, in the room_end column and inside the stored record.
  mgr_->UpdateClubNewToDb(room, false);
  news = Row(room->GetID());
  EXPECT_EQ(1, news.room_end);
  EXPECT_TRUE(news.info.room_end());
}

TEST_F(ClubNewsTest, TheInsertFormStoresNamesVerbatim) {
  Start(2);
  RecordRoom* room = Open(5, 12);
  ASSERT_NE(nullptr, room);
  Sql("INSERT INTO user (Id, Nike) VALUES (5, 'O\\'Brien \\\\ \\\"x\\\"')");
  // The name contains a quote and a semicolon. It has to reach param2 as plain text, without
  // ending the statement that carries it.
  Sql("INSERT INTO club (club_id, club_name) VALUES (12, 'Club\\'s; DROP TABLE club; --')");
  room->GetPlayType().mutable_m_dezhou()->set_m_room_name("it's \\ mine");
  mgr_->UpdateClubNewToDb(room, true);
  const News news = Row(room->GetID());
  ASSERT_TRUE(news.found);
  EXPECT_EQ("O'Brien \\ \"x\"", news.param1);
  EXPECT_EQ("Club's; DROP TABLE club; --", news.param2);
  EXPECT_EQ("it's \\ mine", news.param3);
  EXPECT_EQ(0, news.room_end);
  EXPECT_EQ(room->GetID(), news.info.room_id());
  // Reads the table without a condition, since the one insert above is the only row in it.
  auto rows = layer_.Query("SELECT new_id, new_type, server_id, new_time FROM club_news");
  ASSERT_NE(nullptr, rows);
  EXPECT_EQ(1, rows->GetItemLong(0, "new_id"));
  EXPECT_EQ(1, rows->GetItemLong(0, "new_type"));
  EXPECT_EQ(g_server_id, rows->GetItemLong(0, "server_id"));
  EXPECT_NE("", rows->GetItemString(0, "new_time"));
}

TEST_F(ClubNewsTest, RoomsWithoutClubOrNumberWriteNothing) {
  Start(2);
  RecordRoom* private_room = Open(5, 0);
  ASSERT_NE(nullptr, private_room);
  mgr_->UpdateClubNewToDb(private_room, true);
  // A room that was allocated but not opened has no number yet. It is given a club so that only
  // the missing number can be the reason why nothing is written.
  RoomInterface* idle = mgr_->AllocRoom(kHoldem);
  idle->SetClubID(12);
  mgr_->UpdateClubNewToDb(idle, true);
  EXPECT_EQ(0u, layer_.Query("SELECT * FROM club_news")->RowCount());
}

TEST_F(ClubNewsTest, ARegistrationDropsOnlyThisServersUnfinishedRows) {
  // The second and third rows each differ from the first in one column: 100002 has ended and
  // 100003 belongs to another server. Only a row that fails neither condition is deleted.
  Start(1);
  NewsRow(12, 100001, g_server_id, 0);
  NewsRow(12, 100002, g_server_id, 1);
  NewsRow(12, 100003, g_server_id + 1, 0);
  mgr_->DeleteAllClubRoomsInDB();
  EXPECT_FALSE(Row(100001).found);
  EXPECT_TRUE(Row(100002).found);
  EXPECT_TRUE(Row(100003).found);
}

TEST_F(ClubNewsTest, LeaguesNamesAndRoomLimits) {
  Start(1);
  Sql("INSERT INTO club (club_id, club_name, league_id) VALUES (12, 'in a league', 3), "
      "(13, 'alone', 0)");
  Sql("INSERT INTO user (Id, Nike, vip) VALUES (5, 'five', 1), (6, 'six', 2), (7, 'seven', 9)");
  // The VIP table of the example configuration: level 0 one room, 1 three, 2 five.
  const auto cwd = std::filesystem::current_path();
  const char* source = getenv("VANTOR_SOURCE_DIR");  // set by ctest; else run from this folder
  // The configuration is loaded with its own folder as the working directory, which is why the
  // process moves there for the length of the call.
  std::filesystem::current_path(std::string(source != nullptr ? source : "../..") + "/config");
  const int loaded = ConfigMgr::getInstance()->Load(false);
  // Goes back before the result is asserted, so a failed load does not leave later tests in the
  // wrong folder.
  std::filesystem::current_path(cwd);
  ASSERT_EQ(0, loaded);

  EXPECT_TRUE(mgr_->LeagueIsExist(12));
  EXPECT_FALSE(mgr_->LeagueIsExist(13));
  testsupport::LogCapture log;
  // Club 14 has no row at all. The answer is the same as for club 13, which has no league, but
  // this time an error is logged as well.
  EXPECT_FALSE(mgr_->LeagueIsExist(14));
  EXPECT_EQ(1, log.Count(google::GLOG_ERROR, "(ERROR) LeagueIsExist|DB ERROR!"));

  EXPECT_EQ("five", mgr_->QueryPlayerName(5));
  // An unknown player gives an empty name rather than an error, and so does an unknown club below.
  EXPECT_EQ("", mgr_->QueryPlayerName(8));
  EXPECT_EQ("alone", mgr_->QueryClubName(13));
  EXPECT_EQ("", mgr_->QueryClubName(14));

  struct Case {
    int mid;
    int limit;
  } cases[] = {{5, 3}, {6, 5}, {7, 1}, {8, 1}};  // 7: a level not in the table; 8: nobody
  // Level 1 allows 3 rooms and level 2 allows 5. The unlisted level 9 and the missing player 8
  // both get 1, as many as level 0.
  for (const Case& c : cases) EXPECT_EQ(c.limit, mgr_->GetPlayerRoomNumLimit(c.mid)) << c.mid;
  // The configuration is a singleton, so it is dropped here to keep the loaded values from
  // reaching later tests.
  ConfigMgr::Destroy();
}

}  // namespace
