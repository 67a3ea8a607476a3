// The end of a hand: the timers that outlive it, the seats that stand up, are held or move on,
// the next hand's timer, and the end of the room when its game time is over.

#include "settle_fixture.h"

namespace roomtest {
namespace {

// Settles a hand that was decided by a fold and checks what is left of the room, its timers and
// its players. FoldOut builds that hand and records both players, then a test adjusts seats,
// flags, timers or the clock before it calls SettleRound. Settlement either makes the room ready
// for another hand or, once the game time is over, ends it. Live consumes the timer it asks about,
// so a timer can be checked once per settlement.
class GameOverTest : public SettleTest {
 protected:
  // A hand seat 2 wins by folds after seat 1 put `lost` in; seat 1 had `stack`.
  SettleRoom* FoldOut(fund_type stack, fund_type lost) {
    // Every call opens a new room and replaces loser_ and winner_, so in a loop they belong to the
    // latest room.
    SettleRoom* room = Open();
    loser_ = Sit(room, 1, stack);
    winner_ = Sit(room, 2, 1000);
    Bet(room, 1, lost, kFold);
    Bet(room, 2, lost, kLive);
    // The winner is entered directly, as one group holding seat 2. Settlement is left to the
    // caller, who can still change the state first.
    room->m_iWinner = {{2}};
    return room;
  }
  // Whether the room's timer of that kind is live (it is cancelled by asking).
  static bool Live(SettleRoom* room, RoomTimerContext::TimerType type, int seat = 0) {
    // CancelTimer's result tells whether the timer existed. Seat 0 stands for a timer of the whole
    // room, which is keyed by a null seat.
    return room->CancelTimer(type, seat == 0 ? nullptr : room->GetSeat(seat));
  }

  FakePlayer* loser_ = nullptr;
  FakePlayer* winner_ = nullptr;
};

TEST_F(GameOverTest, AStackOfAtMostTheBigBlindAndTheAnteIsPutOnHold) {
  struct Case {
    double left;
    bool held;
  };
  // The limit is big blind 2 plus ante 1. A stack of 13 that loses 10 leaves exactly 3 and is
  // held, 3.1 stays ready for the next hand, and an empty stack is held too, not stood up.
  for (const Case& c : {Case{3, true}, Case{3.1, false}, Case{0, true}}) {
    SCOPED_TRACE(c.left);
    SettleRoom* room = FoldOut(10 + c.left, 10);
    room->GetCommPlayType()->set_m_basescore("1");
    room->bb_score = 2;
    room->SettleRound();
    const MaJiangSeatData* data = room->GetSeatData(1);
    EXPECT_EQ(c.held, data->seat_state_ == SeatData::emStatus_LeaveDesk);
    EXPECT_EQ(!c.held, data->status_.test(SeatData::emStatus_Ready));
    EXPECT_EQ(c.held, Live(room, RoomTimerContext::HANGE_UP_GAME, 1));
    EXPECT_EQ(c.held ? 1 : 0, loser_->Count(proto_dezhou::NotifyHangUpGame));
    if (c.held) {
      const auto hold = loser_->Last<proto_dezhou::CProtoNotifyHangUpGame>(
          proto_dezhou::NotifyHangUpGame);
      EXPECT_EQ(1, hold.seatno());
      EXPECT_EQ(180, hold.time());
      EXPECT_NE(0, room->GetPokerData(1)->m_data_dz.leave_desk_time);
    }
    // Held or not, he keeps his seat.
    EXPECT_EQ(1, loser_->GetSeat());
  }
}

TEST_F(GameOverTest, PlayersWhoAskedToStandUpOrWentOfflineStandUpNow) {
  struct Case {
    const char* what;
    bool auto_situp;
    bool auto_leave;
    int offline;
    bool stands_up;
  };
  // The offline cases sit on both sides of the limit: two hands keep the seat, three give it up.
  // With both flags set, the leave has priority and settlement does not stand him up.
  const Case cases[] = {
      {"asked to stand up during the hand", true, false, 0, true},
      {"asked to leave: the leave takes him", true, true, 0, false},
      {"offline for three hands", false, false, 3, true},
      {"offline for two hands", false, false, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettleRoom* room = FoldOut(100, 10);
    DataOfDeZhou& dz = room->GetPokerData(1)->m_data_dz;
    dz.is_auto_situp = c.auto_situp;
    dz.is_auto_leave = c.auto_leave;
    loser_->set_offline_count(c.offline);
    room->SettleRound();
    EXPECT_EQ(c.stands_up ? 0 : 1, loser_->GetSeat());
  }
}

TEST_F(GameOverTest, TheHandsTimersStopButTheRoomsKeepRunning) {
  SettleRoom* room = FoldOut(100, 10);
  room->NewTimer(1000, RoomTimerContext::DZ_ONE_SECOND, nullptr);
  // Nobody sits in seat 3 here; its hold timer shows that the end of a hand must not cut short a
  // wait that spans hands, unlike the insurance timer of seat 2.
  room->NewTimer(180000, RoomTimerContext::HANGE_UP_GAME, room->GetSeat(3));
  room->NewTimer(15000, RoomTimerContext::BUY_INSURE, room->GetSeat(2));
  room->NewTimer(15000, RoomTimerContext::DZ_AUTO_FLOW, nullptr);
  room->NewTimer(3000, RoomTimerContext::DZ_SHOW_DELAY, nullptr);
  room->SettleRound();
  EXPECT_TRUE(Live(room, RoomTimerContext::DISMISS_TIMEOUT_TIMER_V2));
  EXPECT_TRUE(Live(room, RoomTimerContext::DZ_ONE_SECOND));
  EXPECT_TRUE(Live(room, RoomTimerContext::HANGE_UP_GAME, 3));
  EXPECT_FALSE(Live(room, RoomTimerContext::BUY_INSURE, 2));
  EXPECT_FALSE(Live(room, RoomTimerContext::DZ_AUTO_FLOW));
  EXPECT_FALSE(Live(room, RoomTimerContext::DZ_SHOW_DELAY));
  EXPECT_FALSE(Live(room, RoomTimerContext::DISMISS_TIMEOUT_TIMER));
  // The timer for the next hand goes with the Readying state.
  EXPECT_TRUE(Live(room, RoomTimerContext::AUTO_READY));
  EXPECT_EQ(RoomInterface::Readying, room->GetGameState());
}

TEST_F(GameOverTest, AHandAfterTheGameTimeEndsTheRoomWithItsFinalReport) {
  SettleRoom* room = FoldOut(100, 10);
  const uid_type loser = loser_->GetUID();
  // The room releases its players when it ends: keep what the winner hears.
  std::vector<FakePlayer::Message> heard;
  // Each message is copied as it arrives, since the winner's link to the room is gone by the time
  // SettleRound returns.
  winner_->on_receive = [this, &heard](int) { heard.push_back(winner_->received().back()); };
  // Taken before settlement, because afterwards the room is cleared and the whole sum must be
  // found in the ledger alone.
  const fund_type before = Holdings(room);
  AdvanceMs(61LL * 60 * 1000);  // the game time runs out during the hand
  // Running out of time does not break off a hand in progress; the room ends when that hand is
  // settled.
  ASSERT_EQ(RoomInterface::Playing, room->GetGameState());
  room->SettleRound();

  std::map<int, int> count;
  proto_dezhou::CProtoNotifyCalScoreDZ report;
  for (const FakePlayer::Message& m : heard) {
    ++count[m.cmd];
    if (m.cmd == proto_dezhou::NotifyCalScoreDZ) {
      ASSERT_TRUE(report.ParseFromString(m.bytes));
    }
  }
  EXPECT_TRUE(report.m_bend());
  EXPECT_EQ(0, report.add_second());  // no time for the remaining board
  EXPECT_EQ(1, count[proto_dezhou::NotifyFinalReportDZ]);
  EXPECT_EQ(0, count[proto_dezhou::NotifyHangUpGame]);
  EXPECT_EQ(0, room->GetID());  // cleared and back in the pool
  // Both went home with their chips, and the fee went to the creator: nothing twice.
  EXPECT_EQ(fund_type(90), ledger_.Fund(static_cast<int>(loser), kClub));
  EXPECT_EQ(before, ledger_.Total());
}

TEST_F(GameOverTest, AnOfficialRoomsBigWinnerMovesOnOrStandsUp) {
  for (const int change_result : {0, -1}) {
    SCOPED_TRACE(change_result);
    core_.set_change_room_result(change_result);
    // core_ is shared by both passes, so the first pass's request would otherwise be counted in
    // the second.
    core_.room_changes.clear();
    SettleRoom* room = FoldOut(100, 60);
    room->SetOfficialClubRoom(true);
    // The winner gains the loser's 60, which is above this 50.
    room->topWinBet = 50;
    room->SettleRound();
    EXPECT_EQ(std::vector<uid_type>({winner_->GetUID()}), core_.room_changes);
    // With result 0 he is still in seat 2 when settlement returns; a refused change stands him up
    // instead.
    EXPECT_EQ(change_result == 0 ? 2 : 0, winner_->GetSeat());
    // 57 is the 60 he won less 3, and it is noted under his id whether or not the change succeeds.
    EXPECT_EQ(fund_type(57), room->leave_win_fond_mids.at(static_cast<int>(winner_->GetUID())));
    EXPECT_FALSE(winner_->checkWinTopRoom(kRoomId));
  }
}

TEST_F(GameOverTest, TheNextHandIsPreparedFromNothing) {
  SettleRoom* room = FoldOut(100, 10);
  room->SettleRound();
  // Must follow SettleRound, because it wipes the winners and pots that settlement works from.
  room->GameClean();
  EXPECT_TRUE(room->m_iWinner.empty());
  EXPECT_TRUE(room->pots_.empty());
  EXPECT_EQ(fund_type(0), room->chips_pool);
  EXPECT_EQ(0, room->log_game_detail_dz_.m_oper_size());
  EXPECT_EQ(0, room->log_game_detail_text_dz_.m_oper_size());
  for (int seat : {1, 2}) {
    EXPECT_EQ(fund_type(0), room->GetSeatData(seat)->win_chips_);
    EXPECT_EQ(fund_type(0), room->GetPokerData(seat)->m_data_dz.GetTotalFactor());
    EXPECT_EQ(fund_type(0), room->GetPokerData(seat)->m_data_dz.fuwu_cost);
  }
  // The player object keeps its own copy of the fee, apart from the seat's, and it has to be reset
  // as well.
  EXPECT_EQ(fund_type(0), winner_->get_player_record_one().fuwu_cost);
}

}  // namespace
}  // namespace roomtest
