// The round cycle: its timeline, the round counter, dismissals at the ready step and the
// pause between rounds.

#include <utility>
#include <vector>

#include "db/DataLayer.h"
#include "hundred_fixture.h"
#include "src/ServerCore.h"

namespace hundredtest {
namespace {

// Drives a room along its clock and checks when each step begins, what is sent and logged, and how
// a session ends. The first round starts at second 5, betting runs from 7 to 22, the results hold
// until 32, and a pause of five seconds leads to the next start at 37, so rounds repeat every 32
// seconds. Watch moves the clock in whole seconds and records arrivals, and SecondsOf picks one
// command out of that record. The other tests jump straight to the moments on either side of a
// change.
class RoundCycleTest : public HundredTest {
 protected:
  // Advances second by second up to `until`, noting each message `player` receives with the
  // second it arrived in.
  std::vector<std::pair<int, int>> Watch(FakePlayer* player, int until) {
    std::vector<std::pair<int, int>> seen;
    // Starting at the present count leaves out what the player received before the watch, such as
    // the messages of joining.
    size_t read = player->received().size();
    // Elapsed is cut to a whole second, so the watch begins at the next one: from 0.0 or 0.9 the
    // first step goes to 1.
    for (int second = static_cast<int>(Elapsed()) + 1; second <= until; ++second) {
      AdvanceTo(second);
      // An index is used because the list grows between steps. A message sent at 4.2 s is noted
      // under 5, the step that brought it.
      for (; read < player->received().size(); ++read) {
        seen.emplace_back(second, player->received()[read].cmd);
      }
    }
    return seen;
  }
  static std::vector<int> SecondsOf(const std::vector<std::pair<int, int>>& seen, int cmd) {
    std::vector<int> seconds;
    // Order and repeats are kept: two messages of one command in the same second give that second
    // twice, so a doubled notice fails the comparison.
    for (const auto& [second, c] : seen) {
      if (c == cmd) seconds.push_back(second);
    }
    return seconds;
  }
};

TEST_F(RoundCycleTest, ARoundLastsThirtyTwoSecondsAfterTheFirstReadyPause) {
  SetConfigRow(kFund);
  RoomUnderTest* room = OpenRoom();
  FakePlayer* p = Player(1001, 100);
  Join(p, room);
  // Second 40 is just far enough to take in the second round's start at 37, its betting at 39 and
  // its first tick.
  std::vector<std::pair<int, int>> seen = Watch(p, 40);

  EXPECT_EQ(std::vector<int>({5, 37}), SecondsOf(seen, proto_hundred::NotifyStartGameHR));
  EXPECT_EQ(std::vector<int>({7, 39}), SecondsOf(seen, proto_hundred::NotifyUserBetting));
  std::vector<int> ticks;
  // The first tick comes one second after betting opens at 7, and the last at 21, fourteen in all
  // for the first round.
  for (int second = 8; second <= 21; ++second) ticks.push_back(second);
  ticks.push_back(40);
  EXPECT_EQ(ticks, SecondsOf(seen, proto_hundred::NotifyUserBettingInfo))
      << "a tick each second of betting; betting ends at 22 s before a tick could";
  EXPECT_EQ(2, room->game_count());
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
}

TEST_F(RoundCycleTest, StepsAndStatesFollowThePhases) {
  RoomUnderTest* room = OpenRoom();
  struct Phase {
    double at;
    int step;
    RoomInterface::GameState state;
  };
  // The times rise, since one room is carried through them all. Pairs such as 21.9 and 22 pin a
  // change to its second from both sides.
  const Phase phases[] = {
      {4.9, HundredRoom::emGs_Wait, RoomInterface::Waiting},
      {5, HundredRoom::emGs_Start, RoomInterface::Playing},
      {7, HundredRoom::emGs_Betting, RoomInterface::Playing},
      {21.9, HundredRoom::emGs_Betting, RoomInterface::Playing},
      {22, HundredRoom::emGs_GameEnd, RoomInterface::Freezing},
      {31.9, HundredRoom::emGs_GameEnd, RoomInterface::Freezing},
      {32, HundredRoom::emGs_Wait, RoomInterface::Waiting},
      {37, HundredRoom::emGs_Start, RoomInterface::Playing},
  };
  for (const Phase& phase : phases) {
    AdvanceTo(phase.at);
    EXPECT_EQ(phase.step, room->game_step()) << phase.at << " s";
    EXPECT_EQ(phase.state, room->GetGameState()) << phase.at << " s";
  }
}

TEST_F(RoundCycleTest, AnEmptyRoomKeepsPlayingAgainstTheSystemBanker) {
  RoomUnderTest* room = OpenRoom();
  // 5 + 32 * 3 = 101 is the start of the fourth round, hence a count of 4.
  AdvanceTo(5 + 32 * 3);
  EXPECT_EQ(4, room->game_count());
  EXPECT_EQ(HundredRoom::emDlt_SysDealer, room->dealer_kind());
  // Every round dealt five cards to each of the five positions.
  AdvanceTo(5 + 32 * 3 + 17);
  for (int seat = 1; seat <= 5; ++seat) {
    EXPECT_EQ(5u, room->GetPokerData(seat)->m_data_hr.holeCards.size()) << "seat " << seat;
  }
  EXPECT_TRUE(logger_->Errors().empty()) << logger_->Failures();
}

TEST_F(RoundCycleTest, AfterRoundNineHundredNinetyNineThousandNineHundredNinetyNineANewDesk) {
  RoomUnderTest* room = OpenRoom();
  const int64_t desk = room->GetDeskID();
  // The start at 5 raises the counter to 999999, still on the old desk; the start at 37 goes back
  // to 1 and takes a new desk id.
  room->set_game_count(999998);
  AdvanceTo(5);
  EXPECT_EQ(999999, room->game_count());
  EXPECT_EQ(desk, room->GetDeskID());
  AdvanceTo(37);
  EXPECT_EQ(1, room->game_count());
  EXPECT_GT(room->GetDeskID(), desk);
  // The room's id is the low 32 bits of the desk id, so it has to change along with the desk.
  EXPECT_EQ(room->GetID(), static_cast<int32_t>(room->GetDeskID() & 0xffffffff));
}

TEST_F(RoundCycleTest, ADismissalDuringARoundTakesEffectAtTheNextReadyStep) {
  struct Case {
    const char* what;
    int dismiss;      // dismiss_result_ set during betting; -1 none
    int server_status;
    int notice_type;  // the type of the dismissal notice
  };
  const Case cases[] = {
      {"an administrator's", GameRoom::emDismiss_GMDissmiss, 0, GameRoom::emDismiss_GMDissmiss},
      {"the creator's", GameRoom::emDismiss_CreaterDismiss, 0, GameRoom::emDismiss_CreaterDismiss},
      {"a stopping server", -1, 10, GameRoom::emDismiss_ServerUpdate},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case begins with a running server, whatever status the one before it left.
    core_.set_server_status(0);
    RoomUnderTest* room = OpenRoom();
    FakePlayer* p = Player(2001 + static_cast<int>(hundred_rooms_.size()), 100);
    const uid_type mid = p->GetUID();
    std::vector<proto::CProtoNotifyDismissRoom> notices;
    // Notices are parsed as they arrive, so the checks after the dismissal read this list and need
    // nothing more from the player.
    p->on_receive = [&notices, p](int cmd) {
      if (cmd != proto::NotifyDismissRoom) return;
      notices.emplace_back();
      EXPECT_TRUE(notices.back().ParseFromString(p->received().back().bytes));
    };
    Join(p, room);
    // Second 10 lies inside betting, so the dismissal is asked for with a round under way.
    AdvanceTo(10);
    if (c.dismiss >= 0) room->set_dismiss_result(c.dismiss);
    core_.set_server_status(c.server_status);
    // The last moment of the pause before the next start: the round has been played to its end and
    // nobody has been told of a dismissal yet.
    AdvanceTo(36.9);
    EXPECT_EQ(HundredRoom::emGs_Wait, room->game_step()) << "the round was played out";
    EXPECT_TRUE(notices.empty());
    // Rooms freed by earlier cases stay in the list, so only the growth by one counts.
    const size_t freed = core_.freed_rooms.size();
    AdvanceTo(37);
    EXPECT_EQ(freed + 1, core_.freed_rooms.size());
    AdvanceTo(50);
    EXPECT_EQ(0, room->game_count()) << "the session ended and no round starts";
    EXPECT_FALSE(core_.Holds(mid)) << "the member was released";
    ASSERT_EQ(1u, notices.size());
    EXPECT_EQ(c.notice_type, notices[0].m_type());
  }
  // The last case leaves the status at 10, which would mark the server as stopping for whatever
  // follows.
  core_.set_server_status(0);
}

TEST_F(RoundCycleTest, EveryRoundStartAndBankerChangeIsLoggedOnTheRealSchema) {
  RoomUnderTest* room = OpenRoom();
  // The quote and the backslash would break or alter a statement that did not escape them; the
  // name must read back unchanged.
  room->GetPlayType().mutable_m_dezhou()->set_m_room_name("Bob's \\ table");
  Sql("DELETE FROM vantor_play_log.texas_hundred_player_log WHERE `desk_guid` = " +
      std::to_string(room->GetDeskID()));  // an earlier run's
  // Second 37 is the start of round two, so the log holds a full change of banker between two
  // starts.
  AdvanceTo(37);
  ASSERT_TRUE(logger_->Errors().empty()) << logger_->Failures();
  auto rows = DataLayer::getInstance()->Query(
      "SELECT `type`, `mid`, `room_name`, `game_count`, `base_score` FROM "
      "vantor_play_log.texas_hundred_player_log WHERE `desk_guid` = " +
      std::to_string(room->GetDeskID()) + " ORDER BY `id`");
  ASSERT_NE(nullptr, rows);
  std::vector<int> types;
  for (size_t i = 0; i < rows->RowCount(); ++i) {
    const int type = static_cast<int>(rows->GetItemLong(i, "type"));
    // Rows of other types are left out of the sequence, but the room name and chip values below
    // are checked on every row.
    if (type == HundredRoom::emGA_Start || type == HundredRoom::emGA_UpDealer ||
        type == HundredRoom::emGA_DownDealer) {
      types.push_back(type);
    }
    EXPECT_EQ("Bob's \\ table", rows->GetItemString(i, "room_name"));
    EXPECT_EQ("1,5,10,50", rows->GetItemString(i, "base_score"));
  }
  // The configured banker takes the seat and the round starts; after the round he steps down
  // and takes it again for the next.
  EXPECT_EQ(std::vector<int>({HundredRoom::emGA_UpDealer, HundredRoom::emGA_Start,
                              HundredRoom::emGA_DownDealer, HundredRoom::emGA_UpDealer,
                              HundredRoom::emGA_Start}),
            types);
}

}  // namespace
}  // namespace hundredtest
