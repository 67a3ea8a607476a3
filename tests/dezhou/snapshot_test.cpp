// What a player entering a running table, or coming back to it, is shown: the snapshot, the turn
// or insurance decision that is running with its seconds left, his cards and stake, and that
// coming back moves no clock.

#include <algorithm>

#include "hand_fixture.h"

namespace roomtest {
namespace {

using Snapshot = proto_dezhou::CProtoNotifyTableShotDZ;
using TurnNotice = proto_dezhou::CProtoNotifyCurrentSeatDZ;

class SnapshotTest : public HandTest {
 protected:
  // A player who lost his connection comes back to the room he is still in.
  void Return(TestDeZhouRoom* room, FakePlayer* player) {
    room->OnConnectClose(player);
    player->ClearReceived();
    Enter(player, room);
  }
  // A new onlooker enters; he may receive the watchers' partial turn notice.
  FakePlayer* Onlooker(TestDeZhouRoom* room, uid_type mid = 3001) {
    FakePlayer* onlooker = Player(mid);
    onlooker->AcceptPartial(proto_dezhou::NotifyCurrentSeatDZ);
    Enter(onlooker, room);
    return onlooker;
  }
  static std::vector<std::string> Chips(const Snapshot& snapshot) {
    return {snapshot.inert_chip().begin(), snapshot.inert_chip().end()};
  }
  // "seat:status:stack:street bet" of every seat entry.
  static std::string Seats(const Snapshot& snapshot) {
    std::string seats;
    for (const auto& info : snapshot.m_tableinfo()) {
      seats += std::to_string(info.m_iseatno()) + ":" + std::to_string(info.m_istatu()) + ":" +
               info.m_cur_factor() + ":" + info.m_roubd_bet() + " ";
    }
    return seats;
  }
  // Commands in the order the player received them, from `first` on.
  static std::vector<int> Order(FakePlayer* player, std::initializer_list<int> of) {
    std::vector<int> order;
    for (const auto& m : player->received()) {
      if (std::find(of.begin(), of.end(), m.cmd) != of.end()) order.push_back(m.cmd);
    }
    return order;
  }
};

TEST_F(SnapshotTest, AnOnlookerSeesTheDealtSeatsTheFoldedAsFourAndWhoseTurnItIs) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  Fold(1);  // seat 1 deals and folds first; the small blind (2) is to act
  AdvanceMs(4000);
  FakePlayer* onlooker = Onlooker(room);

  const Snapshot snapshot = onlooker->Last<Snapshot>(proto_dezhou::NotifyTableShotDZ);
  EXPECT_EQ(RoomInterface::emRoomState_Playing, snapshot.m_iroomstatu());
  EXPECT_EQ(RoomInterface::Playing, snapshot.m_igamestatu());
  EXPECT_EQ(1, snapshot.m_idealer());
  EXPECT_EQ("1:4:100.0:0.0 2:2:99.0:1.0 3:2:98.0:2.0 ", Seats(snapshot));
  EXPECT_EQ(std::vector<std::string>{"3.0"}, Chips(snapshot)) << "no pot yet: the whole pool";
  EXPECT_EQ("3.0", snapshot.pot());
  EXPECT_FALSE(snapshot.has_m_ipreoptype()) << "an onlooker has no pre-selected action";
  EXPECT_EQ(0, snapshot.m_cardinfo().m_holdcard_size());

  // The watchers' turn notice: the seat and what is left of its 15 seconds, nothing else.
  const TurnNotice turn = onlooker->Last<TurnNotice>(proto_dezhou::NotifyCurrentSeatDZ);
  EXPECT_EQ(2, turn.m_iseatno());
  EXPECT_EQ(11, turn.m_ioptime());
  EXPECT_FALSE(turn.has_m_cost());
  EXPECT_FALSE(turn.has_m_second());
  EXPECT_EQ(0, onlooker->Count(proto_dezhou::RspReconnectDZ)) << "he holds no seat";
  EXPECT_EQ(0, onlooker->Count(proto_dezhou::RspUserOperationDZ));
  EXPECT_EQ(1, onlooker->Last<proto::CProtoNotifyRoundState>(proto::NotifyRoundState).m_curcircle());
  EXPECT_EQ((std::vector<int>{proto::NotifyEnterRoom, proto_dezhou::NotifyTableShotDZ,
                              proto_dezhou::NotifyCurrentSeatDZ, proto::NotifyRoundState}),
            Order(onlooker, {proto::NotifyEnterRoom, proto_dezhou::NotifyTableShotDZ,
                             proto_dezhou::NotifyCurrentSeatDZ, proto::NotifyRoundState}));
}

TEST_F(SnapshotTest, TheActorComingBackGetsHisTurnWithTheSecondsLeftAndTheClockStays) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  const int offers = room->GetPokerData(1)->m_data_dz.op_count;
  AdvanceMs(6000);
  const int told_before = At(2)->Count(proto_dezhou::NotifyCurrentSeatDZ);
  Return(room, At(1));

  EXPECT_EQ(9, At(1)->Last<TurnNotice>(proto_dezhou::NotifyCurrentSeatDZ).m_ioptime());
  EXPECT_EQ(1, At(1)->Count(proto_dezhou::RspUserOperationDZ)) << "his turn offered again";
  EXPECT_EQ(told_before, At(2)->Count(proto_dezhou::NotifyCurrentSeatDZ)) << "not told around";
  const auto back = At(2)->Last<proto::CProtoNotifyOffLineState>(proto::NotifyOffLineState);
  EXPECT_EQ(1, back.m_flag());
  EXPECT_EQ(1, back.m_pos());
  const auto reconnect =
      At(1)->Last<proto_dezhou::CProtoRspReconnectDZ>(proto_dezhou::RspReconnectDZ);
  EXPECT_EQ("0.0", reconnect.m_ifactor());
  EXPECT_EQ(2, reconnect.m_cardinfo().m_holdcard_size());
  EXPECT_EQ(offers, room->GetPokerData(1)->m_data_dz.op_count) << "not counted as a new offer";

  // A second return three seconds later shows six seconds: nothing is taken off twice.
  AdvanceMs(3000);
  Return(room, At(1));
  EXPECT_EQ(6, At(1)->Last<TurnNotice>(proto_dezhou::NotifyCurrentSeatDZ).m_ioptime());
  // The time-out falls when it was due from the start of the turn.
  AdvanceMs(6000 - 1);
  EXPECT_EQ(0, room->GetPokerData(1)->m_data_dz.m_iGiveUp);
  AdvanceMs(1);
  EXPECT_EQ(2, room->GetPokerData(1)->m_data_dz.m_iGiveUp);
}

TEST_F(SnapshotTest, ASeatedPlayerComingBackSeesHisStakeAndOnlyHisOwnCards) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 100}, {2, 100}, {3, 100}});
  Raise(1, "6");  // the dealer raises to 6; the small blind is to act
  At(3)->AcceptPartial(proto_dezhou::NotifyCurrentSeatDZ);
  AdvanceMs(2000);
  Return(room, At(3));

  const Snapshot snapshot = At(3)->Last<Snapshot>(proto_dezhou::NotifyTableShotDZ);
  EXPECT_EQ("1:2:94.0:6.0 2:2:99.0:1.0 3:2:98.0:2.0 ", Seats(snapshot));
  EXPECT_EQ(0, snapshot.m_ipreoptype());
  EXPECT_EQ("4.0", snapshot.m_iprefactor()) << "what he has to call";
  const auto reconnect =
      At(3)->Last<proto_dezhou::CProtoRspReconnectDZ>(proto_dezhou::RspReconnectDZ);
  EXPECT_EQ("2.0", reconnect.m_ifactor()) << "the big blind's stake";
  const auto& own = room->GetPokerData(3)->m_card.holdcard_;
  for (const auto& view : {snapshot.m_cardinfo(), reconnect.m_cardinfo()}) {
    ASSERT_EQ(2, view.m_holdcard_size());
    EXPECT_EQ(3, view.seatno());
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(own[i].card->getName(), view.m_holdcard(i).m_card()) << "his own cards only";
    }
  }
  const TurnNotice turn = At(3)->Last<TurnNotice>(proto_dezhou::NotifyCurrentSeatDZ);
  EXPECT_EQ(2, turn.m_iseatno());
  EXPECT_EQ(13, turn.m_ioptime());
  EXPECT_EQ(0, At(3)->Count(proto_dezhou::RspUserOperationDZ));
}

TEST_F(SnapshotTest, AllInsCollectedIntoPotsShowOneChipEntryPerPot) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 50}, {2, 100}, {3, 100}});
  Raise(1, "50");
  Raise(2, "99");
  Call(3);
  ASSERT_EQ(RoomInterface::Playing, room->GetGameState()) << "the board runs out";
  const Snapshot snapshot = Onlooker(room)->Last<Snapshot>(proto_dezhou::NotifyTableShotDZ);
  EXPECT_EQ((std::vector<std::string>{"150.0", "100.0"}), Chips(snapshot));
  EXPECT_EQ("250.0", snapshot.pot());
}

TEST_F(SnapshotTest, APausedRoomShowsTheSecondsLeftOfItsPause) {
  TestDeZhouRoom* room = Table(Options(6), {{1, 100}, {2, 100}});
  room->room_state_ = RoomInterface::emRoomState_Playing;
  room->GetSeatData(2)->final_score_ = 1;  // too short to play: no hand starts
  Send(creator_, proto_dezhou::ReqPauseGame, proto_dezhou::CProtoReqPauseGame());
  ASSERT_EQ(RoomInterface::emRoomState_Pause, room->GetRoomState());
  AdvanceMs(100 * 1000);
  const Snapshot snapshot = Onlooker(room)->Last<Snapshot>(proto_dezhou::NotifyTableShotDZ);
  EXPECT_EQ(RoomInterface::emRoomState_Pause, snapshot.m_iroomstatu());
  EXPECT_EQ(500, snapshot.pause_time());
  EXPECT_EQ(std::vector<std::string>{"0.0"}, Chips(snapshot));
  EXPECT_EQ(0, snapshot.m_tableinfo_size()) << "nobody is dealt in between hands";
}

// Heads-up with insurance on: seat 1 (As Ac) is all in, seat 2 (7h 8h) called; the flop leaves
// seat 2 nine outs, so seat 1 is offered insurance.
class InsuranceReturnTest : public SnapshotTest {
 protected:
  TestDeZhouRoom* OfferOpen() {
    proto::CProtoPlayType options = Options(6);
    options.mutable_m_dezhou()->set_m_insurance(true);
    TestDeZhouRoom* room =
        Dealt(options, {{1, 100}, {2, 100}}, {"As", "Ac", "7h", "8h", "2h", "9h", "Kc", "3c", "4d"});
    ledger_.SetFund(static_cast<int>(kCreator), kClub, 1000);
    Raise(1, "99");
    Call(2);
    AdvanceMs(3500);  // the run-out's pause before the offers
    EXPECT_EQ(GameRoom::emInsuranceRound_Buying, room->insurance_round_);
    return room;
  }
};

TEST_F(InsuranceReturnTest, AnUnansweredLeaderGetsHisOfferAgainWithTheSecondsLeft) {
  TestDeZhouRoom* room = OfferOpen();
  const auto offer = At(1)->Last<proto_dezhou::CProtoNotifyInsuranceInfo>(
      proto_dezhou::NotifyInsuranceInfo);
  AdvanceMs(5000);
  const int showdowns = At(2)->Count(proto_dezhou::NotifyEndShowCardDZ);
  Return(room, At(1));

  EXPECT_EQ((std::vector<int>{proto_dezhou::NotifyTableShotDZ, proto_dezhou::NotifyBuying,
                              proto_dezhou::NotifyInsuranceInfo, proto_dezhou::NotifyEndShowCardDZ,
                              proto::NotifyRoundState}),
            Order(At(1), {proto_dezhou::NotifyTableShotDZ, proto_dezhou::NotifyBuying,
                          proto_dezhou::NotifyInsuranceInfo, proto_dezhou::NotifyEndShowCardDZ,
                          proto::NotifyRoundState, proto_dezhou::RspReconnectDZ}));
  const auto buying = At(1)->Last<proto_dezhou::CProtoNotifyBuying>(proto_dezhou::NotifyBuying);
  ASSERT_EQ(1, buying.seatno_size());
  EXPECT_EQ(1, buying.seatno(0));
  EXPECT_EQ(15, buying.time()) << "what is left of his 20 seconds";
  EXPECT_EQ(offer.SerializeAsString(),
            At(1)->Last<proto_dezhou::CProtoNotifyInsuranceInfo>(proto_dezhou::NotifyInsuranceInfo)
                .SerializeAsString());
  // The room sees every hand again instead of a reconnection view.
  EXPECT_EQ(showdowns + 1, At(2)->Count(proto_dezhou::NotifyEndShowCardDZ));

  // His decision still times out when it was due.
  AdvanceMs(15000 - 1);
  EXPECT_EQ(0, At(1)->Count(proto_dezhou::RspBuyInsurance));
  AdvanceMs(1);
  EXPECT_EQ(1, At(1)->Count(proto_dezhou::RspBuyInsurance));
}

TEST_F(InsuranceReturnTest, NoOfferAgainForOneNeverOffered) {
  TestDeZhouRoom* room = OfferOpen();
  Return(room, At(2));
  EXPECT_EQ(0, At(2)->Count(proto_dezhou::NotifyBuying));
  EXPECT_EQ(0, At(2)->Count(proto_dezhou::NotifyInsuranceInfo));
}

}  // namespace
}  // namespace roomtest
