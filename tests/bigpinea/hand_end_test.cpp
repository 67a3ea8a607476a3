// After the result: the next hand's fantasy levels, the end-of-hand step with its leavers, broke
// seats and a lone fantasy player, and the room's lifetime, also on a stopping server.

#include <map>
#include <string>
#include <vector>

#include "bp_room_fixture.h"
#include "cards/bp_test_util.h"

namespace roomtest {
namespace {

using bptest::Finished;

class HandEndTest : public BpRoomTest {
 protected:
  // A room whose last hand has just been shown: players 2000 + seat sit with `stacks`, took part
  // and hold `fantasy` levels (none when absent).
  BpRoom* ShownHand(const std::map<int, fund_type>& stacks, const std::map<int, int>& fantasy = {}) {
    BpRoom* room = OpenRoom(Options());
    int pending = 0;
    for (const auto& [seat, stack] : stacks) {
      Seat(room, Player(2000 + seat), seat, stack);
      room->GetSeatData(seat)->status_.set(SeatData::emStatus_Ready);
      auto level = fantasy.find(seat);
      room->GetPokerData(seat)->m_data_bp.fantasy = level == fantasy.end() ? 0 : level->second;
      pending += level != fantasy.end() && level->second > 0 ? 1 : 0;
    }
    room->fantasy_count = pending;
    room->liveplayers_ = static_cast<int>(stacks.size());
    room->room_state_ = RoomInterface::emRoomState_Playing;
    room->game_state_ = RoomInterface::Freezing;
    room->game_count_ = 1;
    return room;
  }

  static PlayerInterface* Occupant(BpRoom* room, int seat) { return room->GetSeatData(seat)->player_; }
};

TEST_F(HandEndTest, FantasyLevelsOfTheNextHand) {
  BpRoom* room = ShownHand({{1, 200}, {2, 200}, {3, 200}}, {{1, 2}});
  room->seat_hs[1] = Finished("5h 5d 5c", "9h 8d 7c 6s Ts", "Ah Jh 6h 4h 2h");  // trips stay
  room->seat_hs[2] = Finished("Qh Qd 2c", "9c 8s 4c 3s 7s", "Kh Kd Kc Jc Qs");  // fouled
  room->seat_hs[3] = Finished("Qs Qc 2d", "9d 9s 4d 4s 7d", "Ac Ad As 3d 5d");  // queens enter
  room->CheckFantasy();
  EXPECT_EQ(4, room->GetPokerData(1)->m_data_bp.fantasy);
  EXPECT_EQ(0, room->GetPokerData(2)->m_data_bp.fantasy);
  EXPECT_EQ(1, room->GetPokerData(3)->m_data_bp.fantasy);
  EXPECT_EQ(2, room->fantasy_count);

  room->OnPrereadyTimeout(nullptr);
  // The next deal: 14 cards for a seat that stayed, 13 + level for one that entered.
  EXPECT_EQ(14, room->GetPokerData(1)->m_data_bp.handler_count);
  EXPECT_EQ(5, room->GetPokerData(2)->m_data_bp.handler_count);
  EXPECT_EQ(14, room->GetPokerData(3)->m_data_bp.handler_count);
  EXPECT_EQ(RoomInterface::Readying, room->GetGameState());
}

TEST_F(HandEndTest, AFantasyPlayerLeftAloneLosesIt) {
  BpRoom* room = ShownHand({{1, 200}, {2, 200}}, {{1, 3}});
  room->GetPokerData(2)->m_data_bp.is_auto_situp = true;  // asked to stand up during the hand
  const fund_type before = ledger_.Total() + room->ChipsOnTable();

  room->OnPrereadyTimeout(nullptr);

  EXPECT_EQ(nullptr, Occupant(room, 2));
  EXPECT_EQ("1000.0", ledger_.Fund(2002, kClub).str(1));
  EXPECT_EQ(0, room->GetPokerData(1)->m_data_bp.fantasy);
  EXPECT_EQ(0, room->fantasy_count);
  EXPECT_EQ(5, room->GetPokerData(1)->m_data_bp.handler_count);
  EXPECT_TRUE(ledger_.Conserves(before, room->ChipsOnTable()));
}

TEST_F(HandEndTest, ABrokeSeatIsHeldAndStoodUpAfterThreeMinutes) {
  BpRoom* room = ShownHand({{1, 200}, {2, 30}});  // the minimum to play on is 40
  FakePlayer* watcher = Player(2009);
  Enter(watcher, room);

  room->OnPrereadyTimeout(nullptr);

  MaJiangSeatData* held = room->GetSeatData(2);
  EXPECT_EQ(SeatData::emStatus_LeaveDesk, held->seat_state_);
  EXPECT_FALSE(held->status_.test(SeatData::emStatus_Ready));
  const auto notice = watcher->Last<proto_dezhou::CProtoNotifyHangUpGame>(
      proto_dezhou::NotifyHangUpGame);
  EXPECT_EQ(2, notice.seatno());
  EXPECT_EQ(180, notice.time());

  AdvanceMs(179 * 1000L);
  EXPECT_NE(nullptr, Occupant(room, 2));
  AdvanceMs(1000);
  EXPECT_EQ(nullptr, Occupant(room, 2));
  EXPECT_EQ("1000.0", ledger_.Fund(2002, kClub).str(1));  // the 30 paid back
  EXPECT_NE(nullptr, Occupant(room, 1));
}

TEST_F(HandEndTest, ATopUpKeepsAHeldSeat) {
  BpRoom* room = ShownHand({{1, 200}, {2, 30}});
  room->OnPrereadyTimeout(nullptr);
  FakePlayer* held = static_cast<FakePlayer*>(Occupant(room, 2));
  proto::CProtoReqApplyScoreBoard apply;
  apply.set_gold(100);
  Send(held, proto::ReqApplyScoreBoard, apply);
  EXPECT_EQ(SeatData::emStatus_SitDown, room->GetSeatData(2)->seat_state_);
  AdvanceMs(180 * 1000L);
  EXPECT_EQ(held, Occupant(room, 2));
}

TEST_F(HandEndTest, TheRoomEndsWithTheFinalReportWhenItsTimeIsUp) {
  BpRoom* room = ShownHand({});
  FakePlayer* player = Player(2001);
  Enter(player, room);
  player->set_normal_game(true);
  player->set_win_score(12);
  // Clearing the room releases the players: read the report as it arrives.
  proto_bigpinea::CProtoNotifyFinalReportBP report;
  int reports = 0;
  player->on_receive = [&](int cmd) {
    if (cmd != proto_bigpinea::NotifyFinalReportBP) return;
    ++reports;
    report = player->Last<proto_bigpinea::CProtoNotifyFinalReportBP>(cmd);
  };
  AdvanceMs(30 * 60 * 1000L);  // the lifetime timer only marks the room during a hand
  ASSERT_TRUE(core_.freed_rooms.empty());

  room->OnPrereadyTimeout(nullptr);

  EXPECT_EQ(1, reports);
  ASSERT_EQ(1, report.m_info_size());
  EXPECT_EQ("12.0", report.m_info(0).m_iwinscore());
  EXPECT_FALSE(report.m_brightnow());
  ASSERT_EQ(1u, core_.freed_rooms.size());
  EXPECT_EQ(room, core_.freed_rooms[0]);
}

// A stopping server must not wait out a table's whole game time: the running hand is played
// and paid, then the room closes instead of dealing the next one and every stack goes home.
TEST_F(HandEndTest, AStoppingServerEndsTheTableAfterTheRunningHandAndPaysEveryStackBack) {
  struct Case {
    const char* what;
    int server_status;
  };
  const Case cases[] = {{"a stop with dismissal", 12}, {"a graceful stop", 10}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    core_.set_server_status(0);
    BpRoom* room = SeatedRoom(3);
    const fund_type before = ledger_.Total() + room->ChipsOnTable();
    std::vector<int> dismissals;
    int starts = 0;
    FakePlayer* watched = At(2);
    watched->on_receive = [&, watched](int cmd) {
      if (cmd == proto_bigpinea::NotifyStartGameBP) ++starts;
      if (cmd == proto::NotifyDismissRoom) {
        dismissals.push_back(
            watched->Last<proto::CProtoNotifyDismissRoom>(proto::NotifyDismissRoom).m_type());
      }
    };
    StartRoom(room);
    AdvanceMs(3000);
    core_.set_server_status(c.server_status);
    for (int street = 1; street <= 5; ++street) {
      for (int seat : {2, 3, 1}) ASSERT_EQ(0, PlaceDeal(At(seat), street));
      if (street < 5) AdvanceMs(3000);
    }
    ASSERT_EQ(RoomInterface::Freezing, room->GetGameState()) << "the hand was played out";
    std::map<uid_type, fund_type> owed;  // what each player's fund must hold at the end
    for (int seat = 1; seat <= 3; ++seat) {
      owed[At(seat)->GetUID()] = ledger_.Fund(static_cast<int>(At(seat)->GetUID()), kClub) +
                                 room->GetSeatData(seat)->final_score_;
    }
    const size_t freed = core_.freed_rooms.size();

    AdvanceStepwiseMs(5000 + 3000);  // the result shown, then the pause before the next hand

    ASSERT_EQ(freed + 1, core_.freed_rooms.size());
    EXPECT_EQ(room, core_.freed_rooms.back());
    EXPECT_EQ(1, starts) << "no second hand was dealt";
    EXPECT_EQ(std::vector<int>{GameRoom::emDismiss_ServerUpdate}, dismissals);
    for (const auto& [mid, fund] : owed) {
      EXPECT_FALSE(core_.Holds(mid)) << mid;
      EXPECT_EQ(fund.str(1), ledger_.Fund(static_cast<int>(mid), kClub).str(1)) << mid;
    }
    EXPECT_EQ(before.str(1), ledger_.Total().str(1));
    EXPECT_TRUE(ledger_.records().empty()) << "no stack left parked";
  }
  core_.set_server_status(0);
}

// A fantasy hand is owed to the table only while its session goes on: when the room ends
// between hands, the stand-ups that release its players must not be deferred for it, or the
// stacks stay parked in a room that no longer exists.
TEST_F(HandEndTest, ARoomThatEndsWithAFantasyHandOwedPaysEveryStackBack) {
  struct Case {
    const char* what;
    int server_status;
    bool time_up;
    int dismissal;  // one the creator or an administrator asked for during the hand, or 0
  };
  const Case cases[] = {
      {"a stop with dismissal", 12, false, 0},
      {"the game time is up", 0, true, 0},
      {"the creator dismissed the room", 0, false, GameRoom::emDismiss_CreaterDismiss},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BpRoom* room = ShownHand({{1, 200}, {2, 150}, {3, 120}}, {{1, 1}});
    const fund_type before = ledger_.Total() + room->ChipsOnTable();
    const size_t freed = core_.freed_rooms.size();
    core_.set_server_status(c.server_status);
    if (c.time_up) AdvanceMs(30 * 60 * 1000L);
    if (c.dismissal != 0) room->DismissSucc_Outer(static_cast<int>(kCreator), c.dismissal);

    room->OnPrereadyTimeout(nullptr);
    AdvanceStepwiseMs(3000);  // the pause before the next hand

    ASSERT_EQ(freed + 1, core_.freed_rooms.size());
    for (int seat = 1; seat <= 3; ++seat) ASSERT_FALSE(core_.Holds(2000 + seat)) << seat;
    EXPECT_EQ(before.str(1), ledger_.Total().str(1));
    EXPECT_TRUE(ledger_.records().empty()) << "no stack left parked";
    core_.set_server_status(0);
  }
}

}  // namespace
}  // namespace roomtest
