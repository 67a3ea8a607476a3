// The turn clock: time-outs, pre-selected actions, time extensions, pause and continue, and what
// a returning player is shown of the current turn.

#include "hand_fixture.h"

namespace roomtest {
namespace {

class ClockTest : public HandTest {
 protected:
  static constexpr long kThinkMs = 15000;  // the room's think time

  void PreSelect(int no, int type) {
    proto_dezhou::CProtoReqPreOprationDZ req;
    req.set_m_ipreoptype(type);
    Send(At(no), proto_dezhou::ReqPreOprationDZ, req);
  }
  void Extend(int no) {
    Send(At(no), proto_dezhou::ReqAddDelayTime, proto_dezhou::CProtoReqAddDelayTime());
  }
  void Pause(FakePlayer* who) {
    Send(who, proto_dezhou::ReqPauseGame, proto_dezhou::CProtoReqPauseGame());
  }
  void Continue(FakePlayer* who) {
    Send(who, proto_dezhou::ReqContinueGame, proto_dezhou::CProtoReqContinueGame());
  }
  // The last turn notice a player received.
  proto_dezhou::CProtoNotifyCurrentSeatDZ LastTurn(FakePlayer* player) {
    return player->Last<proto_dezhou::CProtoNotifyCurrentSeatDZ>(proto_dezhou::NotifyCurrentSeatDZ);
  }
};

TEST_F(ClockTest, ATimedOutTurnFoldsWhenChipsAreOwedAndChecksWhenNot) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  AdvanceMs(kThinkMs - 1);
  EXPECT_EQ(3, room->GetLivePlayerCount());
  AdvanceMs(1);
  EXPECT_EQ(2, room->GetPokerData(1)->m_data_dz.m_iGiveUp);
  EXPECT_EQ(1, At(1)->get_offline_count());
  Call(2);
  // The big blind owes nothing: its time-out checks.
  AdvanceMs(kThinkMs);
  EXPECT_EQ(DeZhouRoom::Flop, room->GetBettingRound());
  EXPECT_EQ(0, room->GetPokerData(3)->m_data_dz.m_iGiveUp);
}

TEST_F(ClockTest, APreSelectedCheckFacingABetTurnsIntoCheckOrFoldAndFoldsASecondIn) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  Call(1);
  Call(2);
  Call(3);
  BoardDelay();
  ASSERT_EQ(2, room->GetCurrentSeat());
  PreSelect(1, 1);
  EXPECT_EQ(1, At(1)->Last<proto_dezhou::CProtoRspPreOprationDZ>(proto_dezhou::RspPreOprationDZ)
                   .m_ipreoptype());
  Raise(2, "6");
  const auto refreshed =
      At(1)->Last<proto_dezhou::CProtoRspPreOprationDZ>(proto_dezhou::RspPreOprationDZ);
  EXPECT_EQ(3, refreshed.m_ipreoptype());
  EXPECT_EQ("6.0", refreshed.m_ifactor());
  // The seat that just raised has its own selection cleared.
  EXPECT_EQ(0, At(2)->Last<proto_dezhou::CProtoRspPreOprationDZ>(proto_dezhou::RspPreOprationDZ)
                   .m_ipreoptype());
  Fold(3);
  ASSERT_EQ(1, room->GetCurrentSeat());
  EXPECT_EQ(0, room->GetPokerData(1)->m_data_dz.m_iGiveUp);
  AdvanceMs(999);
  EXPECT_EQ(0, room->GetPokerData(1)->m_data_dz.m_iGiveUp);
  AdvanceMs(1);
  EXPECT_EQ(2, room->GetPokerData(1)->m_data_dz.m_iGiveUp);
  // A time-out played by a pre-selection is no absence.
  EXPECT_EQ(0, At(1)->get_offline_count());
}

TEST_F(ClockTest, PreSelectionsAtTheRefresh) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 20}});
  PreSelect(3, 2);  // call 2 more
  PreSelect(2, 4);  // call any
  Raise(1, "30");   // more than seat 3 has
  EXPECT_EQ(0, At(3)->Last<proto_dezhou::CProtoRspPreOprationDZ>(proto_dezhou::RspPreOprationDZ)
                   .m_ipreoptype());
  EXPECT_EQ(4, At(2)->Last<proto_dezhou::CProtoRspPreOprationDZ>(proto_dezhou::RspPreOprationDZ)
                   .m_ipreoptype());
  // Call any plays a second after the turn comes.
  AdvanceMs(1000);
  EXPECT_EQ(70, Stack(room, 2));
  EXPECT_EQ(3, room->GetCurrentSeat());
  // A selection on one's own turn, or outside 0 to 4, is refused.
  const int before = At(3)->Count(proto_dezhou::RspPreOprationDZ);
  PreSelect(3, 1);
  PreSelect(1, 7);
  EXPECT_EQ(before, At(3)->Count(proto_dezhou::RspPreOprationDZ));
  EXPECT_EQ(0, room->GetPokerData(1)->m_data_dz.pre_opration);
  EXPECT_EQ(0, room->GetPokerData(3)->m_data_dz.pre_opration);
}

TEST_F(ClockTest, AManualFoldDuringAPendingPreSelectionCompletesTheFold) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  PreSelect(2, 1);
  Raise(1, "6");  // seat 2's check becomes check-or-fold; its turn plays in a second
  ASSERT_EQ(2, room->GetCurrentSeat());
  Fold(2);
  EXPECT_EQ(2, room->GetLivePlayerCount());
  EXPECT_EQ(3, room->GetCurrentSeat());
  AdvanceMs(1000);  // the pending automatic action finds nothing to do
  EXPECT_EQ(2, room->GetLivePlayerCount());
  EXPECT_EQ(3, room->GetCurrentSeat());
}

TEST_F(ClockTest, ExtensionsCostDoublingRoomCardsAndAreRefusedWhenShort) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  ledger_.SetGold(static_cast<int>(MidOf(1)), 700);
  // The first extension ever is free; the next costs 100 big blinds.
  AdvanceMs(7000);
  Extend(1);
  auto rsp = At(2)->Last<proto_dezhou::CProtoRspAddDelayTime>(proto_dezhou::RspAddDelayTime);
  EXPECT_EQ(0, rsp.err());
  EXPECT_EQ(1, rsp.info().m_iseatno());
  EXPECT_EQ(15, rsp.info().m_second());
  // 15 s of think time, 7 of them used: 23 left.
  EXPECT_EQ(23, rsp.info().m_ioptime());
  EXPECT_EQ(200, rsp.info().m_cost());
  EXPECT_EQ(700, ledger_.Gold(static_cast<int>(MidOf(1))));
  Extend(1);
  rsp = At(2)->Last<proto_dezhou::CProtoRspAddDelayTime>(proto_dezhou::RspAddDelayTime);
  EXPECT_EQ(400, rsp.info().m_cost());
  EXPECT_EQ(500, ledger_.Gold(static_cast<int>(MidOf(1))));
  Extend(1);
  rsp = At(2)->Last<proto_dezhou::CProtoRspAddDelayTime>(proto_dezhou::RspAddDelayTime);
  EXPECT_EQ(800, rsp.info().m_cost());
  EXPECT_EQ(100, ledger_.Gold(static_cast<int>(MidOf(1))));
  // 800 is more than he has: refused to him alone, nothing taken.
  const int told = At(2)->Count(proto_dezhou::RspAddDelayTime);
  Extend(1);
  rsp = At(1)->Last<proto_dezhou::CProtoRspAddDelayTime>(proto_dezhou::RspAddDelayTime);
  EXPECT_EQ(proto::ERROR_GOLD_LACK, rsp.err());
  EXPECT_EQ(told, At(2)->Count(proto_dezhou::RspAddDelayTime));
  EXPECT_EQ(100, ledger_.Gold(static_cast<int>(MidOf(1))));
  // Three extensions of 15 s: the turn times out 45 s later than it would have.
  AdvanceMs(23000 + 30000 - 1);
  EXPECT_EQ(0, room->GetPokerData(1)->m_data_dz.m_iGiveUp);
  AdvanceMs(1);
  EXPECT_EQ(2, room->GetPokerData(1)->m_data_dz.m_iGiveUp);
}

TEST_F(ClockTest, AnExtensionIsSoldOnlyDuringTheRequestersOwnTurn) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  ledger_.SetGold(static_cast<int>(MidOf(2)), 1000);
  At(2)->set_delay_count(1);
  Extend(2);  // not his turn
  EXPECT_EQ(0, At(2)->Count(proto_dezhou::RspAddDelayTime));
  EXPECT_EQ(1000, ledger_.Gold(static_cast<int>(MidOf(2))));
  Call(1);
  ASSERT_EQ(2, room->GetCurrentSeat());
  room->insurance_round_ = GameRoom::emInsuranceRound_Wait;
  Extend(2);  // an insurance decision is under way
  EXPECT_EQ(0, At(2)->Count(proto_dezhou::RspAddDelayTime));
  room->insurance_round_ = GameRoom::emInsuranceRound_None;
  Extend(2);
  EXPECT_EQ(800, ledger_.Gold(static_cast<int>(MidOf(2))));
}

TEST_F(ClockTest, APauseDuringTheWaitBeforeTheFirstTurnHoldsItUntilTheCreatorContinues) {
  TestDeZhouRoom* room = Table(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  Start();
  AdvanceMs(1000);
  Pause(creator_);
  EXPECT_EQ(RoomInterface::emRoomState_Pause, room->GetRoomState());
  AdvanceMs(60000);
  EXPECT_EQ(0, At(1)->Count(proto_dezhou::RspUserOperationDZ));
  EXPECT_EQ(0, At(3)->Count(proto_dezhou::RspUserOperationDZ));
  Continue(At(1));  // not the creator
  EXPECT_EQ(proto::ERROR_CLUB_NO_AUTHORITY,
            At(2)->Last<proto_dezhou::CProtoRspContinueGame>(proto_dezhou::RspContinueGame).err());
  EXPECT_EQ(RoomInterface::emRoomState_Pause, room->GetRoomState());
  Continue(creator_);
  EXPECT_EQ(RoomInterface::emRoomState_Playing, room->GetRoomState());
  // The first turn goes to the seat after the big blind, never to the big blind.
  EXPECT_EQ(1, room->GetCurrentSeat());
  EXPECT_EQ(1, At(1)->Count(proto_dezhou::RspUserOperationDZ));
  EXPECT_EQ(0, At(3)->Count(proto_dezhou::RspUserOperationDZ));
}

TEST_F(ClockTest, APausedTurnKeepsWhatWasLeftOfItsTime) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  AdvanceMs(12000);
  Pause(creator_);
  AdvanceMs(100000);
  EXPECT_EQ(0, room->GetPokerData(1)->m_data_dz.m_iGiveUp);
  Continue(creator_);
  EXPECT_EQ(3, LastTurn(At(1)).m_ioptime());
  AdvanceMs(2999);
  EXPECT_EQ(0, room->GetPokerData(1)->m_data_dz.m_iGiveUp);
  AdvanceMs(1);
  EXPECT_EQ(2, room->GetPokerData(1)->m_data_dz.m_iGiveUp);
}

TEST_F(ClockTest, PauseRefusals) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  Pause(At(2));  // not the creator
  EXPECT_EQ(proto::ERROR_CLUB_NO_AUTHORITY,
            At(2)->Last<proto_dezhou::CProtoRspPauseGame>(proto_dezhou::RspPauseGame).err());
  EXPECT_EQ(0, At(1)->Count(proto_dezhou::RspPauseGame));
  room->insurance_round_ = GameRoom::emInsuranceRound_Buying;
  Pause(creator_);
  EXPECT_EQ(proto::ERROR_INSURE_PAUSE,
            creator_->Last<proto_dezhou::CProtoRspPauseGame>(proto_dezhou::RspPauseGame).err());
  EXPECT_TRUE(room->room_pause);
  EXPECT_EQ(RoomInterface::emRoomState_Playing, room->GetRoomState());
}

TEST_F(ClockTest, APauseBetweenHandsEndsByItselfAfterTenMinutes) {
  TestDeZhouRoom* room = Table(Options(6), {{1, 100}, {2, 100}});
  room->room_state_ = RoomInterface::emRoomState_Playing;
  room->GetSeatData(2)->final_score_ = 1;  // too short to play: no hand starts
  Pause(creator_);
  EXPECT_EQ(RoomInterface::emRoomState_Pause, room->GetRoomState());
  AdvanceMs(600000);
  EXPECT_EQ(RoomInterface::emRoomState_Playing, room->GetRoomState());
  EXPECT_EQ(0, creator_->Last<proto_dezhou::CProtoRspContinueGame>(proto_dezhou::RspContinueGame)
                   .err());
}

TEST_F(ClockTest, APauseTakenDuringAHandStillEndsByItselfAfterTheHand) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}});
  Fold(1);  // the hand is won; it is settled three seconds later
  Pause(creator_);
  ASSERT_EQ(RoomInterface::emRoomState_Pause, room->GetRoomState());
  AdvanceMs(3000 + 7000);  // the settlement, then the wait for the next hand
  EXPECT_EQ(1, room->game_count_) << "no hand starts while the room is paused";
  EXPECT_EQ(RoomInterface::emRoomState_Pause, room->GetRoomState());
  AdvanceMs(600000 - 10000);
  EXPECT_EQ(0, At(2)->Last<proto_dezhou::CProtoRspContinueGame>(proto_dezhou::RspContinueGame)
                   .err());
  EXPECT_EQ(RoomInterface::emRoomState_Playing, room->GetRoomState());
  EXPECT_EQ(2, room->game_count_) << "the next hand starts when the pause ends";
}

TEST_F(ClockTest, AReturningPlayerIsShownWhatIsLeftOfTheTurn) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  AdvanceMs(6000);
  const int to_others = At(2)->Count(proto_dezhou::NotifyCurrentSeatDZ);
  room->SendPlayerOp(1, true);
  EXPECT_EQ(9, LastTurn(At(1)).m_ioptime());
  EXPECT_EQ(to_others, At(2)->Count(proto_dezhou::NotifyCurrentSeatDZ));
  // Nothing of the clock changed.
  AdvanceMs(9000 - 1);
  EXPECT_EQ(0, room->GetPokerData(1)->m_data_dz.m_iGiveUp);
  AdvanceMs(1);
  EXPECT_EQ(2, room->GetPokerData(1)->m_data_dz.m_iGiveUp);
}

}  // namespace
}  // namespace roomtest
