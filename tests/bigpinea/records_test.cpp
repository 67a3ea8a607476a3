// The room's play-log rows as the logger stores them: run against the real schema of the
// private MariaDB, names kept verbatim, one player row per club played for.

#include <string>

#include "bp_room_fixture.h"
#include "harness/sql_capture.h"
#include "support/number_lease.h"

namespace roomtest {
namespace {

// Has the room write its own log rows and reads them back with SQL, so that escaping, column
// contents and row counts are judged on what the database holds. SetUp empties a small range of
// room numbers and connects the logger; OwnRoom then opens a room inside that range, and Query
// fetches one value by the room's desk id. The tests set the room's fields directly instead of
// dealing a hand, call the writer under test, and end by checking that the logger reported no
// failed statement.
class RecordsTest : public BpRoomTest {
 protected:
  // Room numbers of this test process alone (ten of them), so that the tests, which run as
  // parallel processes, never delete each other's rows.
  const int32_t own_room_ = 900000 + testsupport::ProcessSlot() * 10;

  void SetUp() override {
    db_.SetUp();
    // BETWEEN includes both ends: slot 2 clears 900020 to 900029, and slot 3 starts at 900030.
    const std::string rooms = " BETWEEN " + std::to_string(own_room_) + " AND " +
                              std::to_string(own_room_ + 9);
    // The number's column is `room_id` in game_log and `roomid` in the other two tables, so the
    // statements are spelled out one by one.
    for (const std::string& sql :
         {"DELETE FROM `vantor_play_log`.`room_log` WHERE `roomid`" + rooms,
          "DELETE FROM `vantor_play_log`.`game_log` WHERE `room_id`" + rooms,
          "DELETE FROM `vantor_play_log`.`player_room_log` WHERE `roomid`" + rooms}) {
      ASSERT_EQ("", db_.ExecSql(sql)) << sql;
    }
    std::string error;
    if (!logger_.Connect(&error, "vantor_app_log")) VANTOR_SERVICE_UNAVAILABLE(error);
  }

  // A room opened under this test's own number, named `name`, its room row written.
  BpRoom* OwnRoom(int offset, const std::string& name) {
    proto::CProtoPlayType options = Options();
    options.mutable_m_dezhou()->set_m_room_name(name);
    BpRoom* room = OpenRoom(options);
    // The number is set before CreateRoom so that the row falls in the range SetUp deletes.
    room->SetID(own_room_ + offset);
    room->CreateRoom(0, static_cast<int>(kCreator), false);
    return room;
  }

  // `what` goes into the statement as it stands, so it may be a quoted column or an aggregate. The
  // value comes back as text, which is why the tests compare numbers as strings.
  std::string Query(const std::string& what, const std::string& table, BpRoom* room) {
    return db_.QueryScalar("SELECT " + what + " FROM `vantor_play_log`.`" + table +
                           "` WHERE `desk_guid` = " + std::to_string(room->GetDeskID()));
  }

  Database db_;
  SqlCapture logger_;
};

TEST_F(RecordsTest, TheRoomRowIsWrittenAtCreationAndMarkedPlayedAfterHands) {
  // A quote would end an unescaped SQL literal and a backslash would alter it, so this name comes
  // back intact only if it was escaped.
  const std::string name = "Bob's \\ table";
  BpRoom* room = OwnRoom(1, name);
  EXPECT_EQ("0", Query("`status`", "room_log", room));
  EXPECT_EQ(name, Query("`room_name`", "room_log", room));

  room->game_count_ = 1;
  room->LogRoomBrief();
  EXPECT_EQ("1", Query("`status`", "room_log", room));
  // Still one row: the second write changed the row made at creation instead of adding another.
  EXPECT_EQ("1", Query("COUNT(*)", "room_log", room));
  EXPECT_EQ("", logger_.Failures());
}

TEST_F(RecordsTest, AHandRowCarriesTheHandNumberAndTheGame) {
  BpRoom* room = OwnRoom(2, "hands");
  FakePlayer* first = Player(2001);
  FakePlayer* second = Player(2002);
  Seat(room, first, 1, 150);
  Seat(room, second, 2, 150);
  for (int seat : {1, 2}) room->GetSeatData(seat)->status_.set(SeatData::emStatus_Ready);
  room->game_count_ = 3;
  room->round_mids = {2001, 2002};

  room->LogGame(1);

  EXPECT_EQ("3", Query("`game_id`", "game_log", room));
  EXPECT_EQ("25", Query("`game_type`", "game_log", room));
  // A separator follows each id, the last one included.
  EXPECT_EQ("2001|2002|", Query("`mids`", "game_log", room));
  EXPECT_EQ("", logger_.Failures());
}

TEST_F(RecordsTest, APlayerWhoPlayedForTwoClubsGetsARowForEach) {
  BpRoom* room = OwnRoom(3, "clubs");
  ledger_.SetClubName(kClub, "O'Hara \\ club");
  ledger_.SetClubName(kClub + 1, "second");
  FakePlayer* player = Player(2001);
  player->login_data().set_nickname("it's \\ me");
  Enter(player, room);
  player->set_normal_game(true);
  room->club_mid[kClub].insert(2001);
  room->club_mid[kClub + 1].insert(2001);

  room->LogPlayerRoom();

  EXPECT_EQ("2", Query("COUNT(*)", "player_room_log", room));
  EXPECT_EQ("O'Hara \\ club", db_.QueryScalar(
                                  "SELECT `club_name` FROM `vantor_play_log`.`player_room_log` "
                                  "WHERE `desk_guid` = " + std::to_string(room->GetDeskID()) +
                                  " AND `club_id` = " + std::to_string(kClub)));
  // MIN reduces the player's two rows to the single value Query can return.
  EXPECT_EQ("it's \\ me", Query("MIN(`nickname`)", "player_room_log", room));
  EXPECT_EQ("", logger_.Failures());
}

TEST_F(RecordsTest, AClubRenamedDuringTheSessionShowsItsNewNameInTheNextRows) {
  BpRoom* room = OwnRoom(4, "renamed");
  ledger_.SetClubName(kClub, "before");
  FakePlayer* player = Player(2001);
  Enter(player, room);
  player->set_normal_game(true);
  room->club_mid[kClub].insert(2001);
  const std::string name_shown =
      "SELECT `club_name` FROM `vantor_play_log`.`player_room_log` WHERE `desk_guid` = " +
      std::to_string(room->GetDeskID());

  // This first write matters: a club name kept from it would still read "before" in the second
  // check.
  room->LogPlayerRoom();  // after a hand
  EXPECT_EQ("before", db_.QueryScalar(name_shown));
  ledger_.SetClubName(kClub, "after");
  room->LogPlayerRoom();  // after the next one
  EXPECT_EQ("after", db_.QueryScalar(name_shown));
  EXPECT_EQ("", logger_.Failures());
}

}  // namespace
}  // namespace roomtest
