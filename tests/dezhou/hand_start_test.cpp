// Starting a hand: who is dealt in, the dealer and the blinds, the ante, newcomers' big blinds,
// the position marks, the hole cards each player sees and the wait before the first turn.

#include "hand_fixture.h"
#include "support/log_capture.h"

namespace roomtest {
namespace {

class HandStartTest : public HandTest {};

using StartNotice = proto_dezhou::CProtoNotifyStartGameDZ;

TEST_F(HandStartTest, ThreePlayersDealerSmallAndBigBlindAndTheFirstTurnAfterTheBigBlind) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 200}, {2, 200}, {3, 200}});
  EXPECT_EQ(1, room->dealer_);  // sat down first
  EXPECT_EQ(2, room->sb_);
  EXPECT_EQ(3, room->bb_);
  EXPECT_EQ(199, Stack(room, 2));
  EXPECT_EQ(198, Stack(room, 3));
  EXPECT_EQ(3, Pool(room));
  EXPECT_EQ(RoomInterface::Playing, room->GetGameState());
  EXPECT_EQ(DeZhouRoom::Preflop, room->GetBettingRound());
  const StartNotice start = At(1)->Last<StartNotice>(proto_dezhou::NotifyStartGameDZ);
  EXPECT_EQ(1, start.m_idealer());
  EXPECT_EQ(2, start.m_sb());
  EXPECT_EQ(3, start.m_bb());
  ASSERT_EQ(3, start.m_info_size());
  EXPECT_EQ("0.0", start.m_info(0).m_factor());
  EXPECT_EQ("1.0", start.m_info(1).m_factor());
  EXPECT_EQ("198.0", start.m_info(2).m_iscore());
  // The replay opens with the seats dealt in, their stacks after the blinds and hole cards, and
  // the hand: its dealer, number, room and creator.
  const proto_dezhou::CProtoRspReplayDZ& replay = room->log_game_detail_dz_;
  ASSERT_EQ(3, replay.m_userinfo_size());
  const char* stacks[] = {"200.0", "199.0", "198.0"};
  for (int no = 1; no <= 3; ++no) {
    const proto::CProtoUserInfo& user = replay.m_userinfo(no - 1);
    EXPECT_EQ(static_cast<int>(MidOf(no)), user.m_userid());
    EXPECT_EQ(stacks[no - 1], user.m_score());
    EXPECT_EQ(2, user.m_pokerlist_size());
  }
  EXPECT_EQ(1, replay.m_zhuang());
  EXPECT_EQ(room->GetID(), replay.m_deskid());
  EXPECT_EQ(static_cast<int>(kCreator), replay.creater_uid());
  EXPECT_EQ(1, room->GetCurrentSeat());
  EXPECT_EQ(1, At(1)->Count(proto_dezhou::RspUserOperationDZ));
  EXPECT_EQ(0, At(2)->Count(proto_dezhou::RspUserOperationDZ));
}

TEST_F(HandStartTest, HeadsUpTheDealerPostsTheSmallBlindEvenWithAThirdPlayerSittingOut) {
  TestDeZhouRoom* room = Table(Options(6), {{1, 200}, {2, 200}, {3, 200}});
  room->GetSeatData(2)->seat_state_ = SeatData::emStatus_LeaveDesk;
  Start();
  WaitForTheFirstTurn(room);
  EXPECT_EQ(2, room->GetLivePlayerCount());
  EXPECT_EQ(1, room->dealer_);
  EXPECT_EQ(1, room->sb_);
  EXPECT_EQ(3, room->bb_);
  EXPECT_EQ(200, Stack(room, 2));
  EXPECT_FALSE(room->GetSeatData(2)->status_.test(SeatData::emStatus_Ready));
  // Heads-up the dealer acts first before the flop.
  EXPECT_EQ(1, room->GetCurrentSeat());
  EXPECT_EQ(1, At(1)->Count(proto_dezhou::RspUserOperationDZ));
}

TEST_F(HandStartTest, TheButtonMovesOneLiveSeatAndMarksThePositions) {
  TestDeZhouRoom* room = Table(Options(6), {{1, 200}, {2, 200}, {3, 200}, {4, 200}, {5, 200},
                                            {6, 200}});
  room->dealer_ = 4;  // last hand's button
  Start();
  EXPECT_EQ(5, room->dealer_);
  const Seat::SeatIdentification marks[] = {Seat::BB, Seat::UTG1, Seat::HJ,
                                            Seat::CO, Seat::BTN,  Seat::SB};
  for (int no = 1; no <= 6; ++no) EXPECT_EQ(marks[no - 1], room->GetSeat(no)->seat_mark_) << no;
  EXPECT_EQ(6, room->sb_);
  EXPECT_EQ(1, room->bb_);
}

TEST_F(HandStartTest, AnteFromEverySeatAndABigBlindFromEveryNewcomer) {
  proto::CProtoPlayType options = Options(6);
  options.mutable_m_comm()->set_m_basescore("1");
  TestDeZhouRoom* room = Table(options, {{1, 100}, {2, 100}, {3, 100}, {4, 100}});
  // Not the room's first hand: seats 2 and 4 sat down during the last one.
  room->game_count_ = 1;
  room->dealer_ = 4;
  room->GetSeatData(1)->status_.set(SeatData::emStatus_Ready);
  room->GetSeatData(3)->status_.set(SeatData::emStatus_Ready);
  Start();
  EXPECT_EQ(1, room->dealer_);
  EXPECT_EQ(2, room->sb_);
  EXPECT_EQ(3, room->bb_);
  // Ante 1 each; the newcomer in the small blind posts a full big blind, the newcomer in seat 4
  // a big blind too.
  EXPECT_EQ(99, Stack(room, 1));
  EXPECT_EQ(97, Stack(room, 2));
  EXPECT_EQ(97, Stack(room, 3));
  EXPECT_EQ(97, Stack(room, 4));
  EXPECT_EQ(10, Pool(room));
  EXPECT_EQ(3, room->GetPokerData(4)->m_data_dz.GetTotalFactor().GetValue());
  EXPECT_EQ(2, At(2)->get_player_record_one().big_blind.GetValue());
  EXPECT_EQ(1, At(2)->get_player_record_one().base_score.GetValue());

  const auto antes = At(1)->Last<proto_dezhou::CProtoNotifyBaseChip>(proto_dezhou::NotifyBaseChip);
  ASSERT_EQ(4, antes.item_size());
  EXPECT_EQ("1.0", antes.item(3).factor());
  EXPECT_EQ("99.0", antes.item(3).final_score());
}

TEST_F(HandStartTest, NoAnteNoticeWithoutAnAnteAndNobodyIsNewInTheFirstHand) {
  TestDeZhouRoom* room = Dealt(Options(6), {{1, 200}, {2, 200}, {3, 200}, {4, 200}});
  EXPECT_EQ(0, At(1)->Count(proto_dezhou::NotifyBaseChip));
  EXPECT_EQ(200, Stack(room, 4));  // not ready at the start, but nobody is new in hand one
  EXPECT_EQ(3, Pool(room));
}

TEST_F(HandStartTest, AnApplicantWithoutChipsIsNotDealtIn) {
  TestDeZhouRoom* room = Table(Options(6), {{1, 200}, {2, 200}});
  FakePlayer* applicant = Player(MidOf(5));
  Enter(applicant, room);
  ASSERT_EQ(0, room->SitDown(applicant, 5));
  Start();
  EXPECT_EQ(2, room->GetLivePlayerCount());
  EXPECT_FALSE(room->GetSeatData(5)->status_.test(SeatData::emStatus_Ready));
  EXPECT_EQ(0, room->GetSeatData(5)->final_score_.GetValue());
}

TEST_F(HandStartTest, TheFirstTurnWaitsLongerAtFullerTables) {
  struct Case {
    int players;
    long delay_ms;
  } cases[] = {{5, 3000}, {6, 4000}, {9, 5000}};
  for (const Case& c : cases) {
    std::vector<std::pair<int, fund_type>> stacks;
    for (int no = 1; no <= c.players; ++no) stacks.push_back({no, 200});
    seated_.clear();
    TestDeZhouRoom* room = Table(Options(9), stacks);
    Start();
    const int first = room->GetNextLivePlayer(room->bb_);
    AdvanceMs(c.delay_ms - 1);
    EXPECT_EQ(0, At(first)->Count(proto_dezhou::RspUserOperationDZ)) << c.players;
    AdvanceMs(1);
    EXPECT_EQ(1, At(first)->Count(proto_dezhou::RspUserOperationDZ)) << c.players;
    room->ClearRoom(false, false);
  }
}

TEST_F(HandStartTest, EachPlayerSeesOnlyHisOwnHoleCards) {
  TestDeZhouRoom* room = Table(Options(9), {{2, 200}, {5, 200}, {7, 200}},
                               {"As", "Ks", "Qh", "Qd", "7c", "2d"});
  Start();
  const struct {
    int seat;
    const char* first;
    const char* second;
    bool same;
  } expected[] = {{2, "As", "Ks", false}, {5, "Qh", "Qd", true}, {7, "7c", "2d", false}};
  for (const auto& e : expected) {
    const auto views = Got<proto_dezhou::CProtoRspShowCardDZ>(e.seat, proto_dezhou::RspShowCardDZ);
    ASSERT_EQ(1u, views.size()) << e.seat;
    const auto& view = views[0];
    EXPECT_EQ(e.seat, view.seatno());
    ASSERT_EQ(2, view.m_holdcard_size()) << e.seat;
    EXPECT_EQ(e.first, view.m_holdcard(0).m_card());
    EXPECT_EQ(e.second, view.m_holdcard(1).m_card());
    EXPECT_EQ(e.same, view.m_holdcard(0).m_same());
    EXPECT_EQ(0, view.m_centercard_size());
    EXPECT_EQ(3, view.alive_seatno_size());
  }
  // An onlooker sees no hole cards at all.
  const auto watcher = creator_->Last<proto_dezhou::CProtoRspShowCardDZ>(proto_dezhou::RspShowCardDZ);
  EXPECT_EQ(0, watcher.seatno());
  EXPECT_EQ(0, watcher.m_holdcard_size());
  EXPECT_EQ(-1, watcher.win_rate());
  EXPECT_EQ(46, room->poker_card_generator_.count());
}

TEST_F(HandStartTest, OmahaDealsFourCardsAndMarksAPairOfKings) {
  TestDeZhouRoom* room = Table(Options(6, "1", 24), {{1, 200}, {2, 200}},
                               {"Kh", "7c", "Ks", "2d", "Ah", "Qc", "Jd", "9s"});
  Start();
  const auto view = At(1)->Last<proto_dezhou::CProtoRspShowCardDZ>(proto_dezhou::RspShowCardDZ);
  ASSERT_EQ(4, view.m_holdcard_size());
  const bool same[] = {true, false, true, false};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(same[i], view.m_holdcard(i).m_same()) << i;
  EXPECT_EQ(4u, room->GetPokerData(2)->holdpoker_.size());
}

TEST_F(HandStartTest, ReadyRequestsAndTheStartRequest) {
  TestDeZhouRoom* room = Table(Options(6), {{1, 200}, {2, 200}});
  proto::CProtoReqReady ready;
  ready.set_m_pos(1);
  ready.set_m_ready(1);
  Send(At(1), proto::ReqReady, ready);
  EXPECT_EQ(1, At(2)->Count(proto::RspReady));
  Send(At(1), proto::ReqReady, ready);  // already ready: nothing
  EXPECT_EQ(1, At(2)->Count(proto::RspReady));
  // The room is not started: no hand.
  EXPECT_EQ(RoomInterface::Waiting, room->GetGameState());
  // Only the creator starts the room.
  Send(At(1), proto::ReqStartNewGame, proto::CProtoReqStartNewGame());
  EXPECT_EQ(RoomInterface::Waiting, room->GetGameState());
  Start();
  EXPECT_EQ(RoomInterface::Playing, room->GetGameState());
  EXPECT_EQ(1, At(1)->Count(proto::NotifyStartNewGame));
  // A start request during the hand is refused.
  Start();
  EXPECT_EQ(1, At(1)->Count(proto::NotifyStartNewGame));
}

// The room's own line for a mark already as asked (the mark shown as set or not); a request
// from no seat of the player's is refused without a line.
TEST_F(HandStartTest, ARefusedReadyRequestIsLoggedInTheRoomsOwnWords) {
  Table(Options(6), {{1, 200}, {2, 200}});
  proto::CProtoReqReady ready;
  ready.set_m_pos(1);
  ready.set_m_ready(3);
  Send(At(1), proto::ReqReady, ready);
  testsupport::LogCapture log;
  Send(At(1), proto::ReqReady, ready);
  Send(creator_, proto::ReqReady, ready);
  EXPECT_EQ(1, log.Count(google::GLOG_WARNING, "OnReady|")) << log.Dump();
  EXPECT_TRUE(log.Contains("OnReady|ready already set to,mid:2001,stat:1")) << log.Dump();
}

TEST_F(HandStartTest, APendingDismissalEndsTheRoomInsteadOfAHand) {
  TestDeZhouRoom* room = Table(Options(6), {{1, 200}, {2, 200}});
  core_.set_server_status(10);
  Start();
  EXPECT_NE(RoomInterface::Playing, room->GetGameState());
  ASSERT_EQ(1u, core_.freed_rooms.size());
  EXPECT_EQ(room, core_.freed_rooms[0]);
}

// The creator's record of room cards owed claims the league fee while the table may still give
// it back: through the first hand, since a table cleared after one hand refunds it; from the
// second hand on the table keeps it, and the record claims it no more.
TEST_F(HandStartTest, ALeagueTableKeepsItsFeeOnceItsSecondHandStarts) {
  proto::CProtoPlayType options = Options(6);
  options.mutable_m_dezhou()->set_m_league_id(3);
  TestDeZhouRoom* room = Table(options, {{1, 200}, {2, 200}});
  ledger_.SetGold(static_cast<int>(kCreator), 15);
  const std::string owed = AccountStore::TableFundKey(0, static_cast<int>(kCreator), 2);
  ASSERT_EQ(0, ledger_.WriteTableFund(0, static_cast<int>(kCreator), 5, 2));
  room->SetLeagueFee(5);

  Start();
  WaitForTheFirstTurn(room);
  ASSERT_EQ(1, room->game_count_);
  EXPECT_EQ(fund_type(5), ledger_.records().at(owed)) << "the first hand may still be refunded";
  Fold(Turn(room));
  for (int second = 0; second < 20 && room->game_count_ < 2; ++second) AdvanceMs(1000);
  ASSERT_EQ(2, room->game_count_);
  EXPECT_EQ(0u, ledger_.records().count(owed));

  room->ClearRoom(false, false);
  EXPECT_EQ(15, ledger_.Gold(static_cast<int>(kCreator))) << "kept: nothing refunded";
  EXPECT_EQ(0u, ledger_.records().count(owed));
}

}  // namespace
}  // namespace roomtest
