// Requests in the room: pause and resume, extra thinking time, kicks, the player list, gifts
// and collecting replays.

#include <string>

#include "bp_room_fixture.h"

namespace roomtest {
namespace {

// Sends client requests to a room and checks the answers each player receives, together with the
// state the room is left in. TurnRunning builds most of the scenes by writing the room's state
// fields directly, so a turn can be made to look any number of seconds old without dealing cards
// or moving the clock. It also fills creator_, first_ and second_, which Pause, Resume, BuyTime
// and the tests use as senders and listeners; it must therefore run before those pointers are
// used. The street delay test plays a room started through the fixture instead, because it needs
// the real timers.
class RequestsTest : public BpRoomTest {
 protected:
  // A room whose hand runs with seat 1's turn started `used` seconds ago, of `length` seconds;
  // players 2001 and 2002 sit in seats 1 and 2, the creator watches.
  BpRoom* TurnRunning(int length, int used) {
    BpRoom* room = OpenRoom(Options());
    creator_ = Player(kCreator);
    Enter(creator_, room);
    first_ = Player(2001);
    second_ = Player(2002);
    Seat(room, first_, 1, 150);
    Seat(room, second_, 2, 150);
    for (int seat : {1, 2}) room->GetSeatData(seat)->status_.set(SeatData::emStatus_Ready);
    room->room_state_ = RoomInterface::emRoomState_Playing;
    room->game_state_ = RoomInterface::Playing;
    room->seatOptionTime[1] = length;
    // The start is put in the past in whole seconds: length 20 and used 5 leave 15 seconds of the
    // turn.
    room->GetPokerData(1)->m_data_bp.StartOpTime = static_cast<int>(room->Now()) - used;
    return room;
  }
  void Pause(FakePlayer* player) { Send(player, proto_dezhou::ReqPauseGame, proto_dezhou::CProtoReqPauseGame()); }
  void Resume(FakePlayer* player) {
    Send(player, proto_dezhou::ReqContinueGame, proto_dezhou::CProtoReqContinueGame());
  }
  void BuyTime(FakePlayer* player) {
    Send(player, proto_bigpinea::ReqAddDelayTimeBP, proto_bigpinea::CProtoReqAddDelayTimeBP());
  }

  FakePlayer* creator_ = nullptr;
  FakePlayer* first_ = nullptr;
  FakePlayer* second_ = nullptr;
};

TEST_F(RequestsTest, OnlyTheCreatorPausesAndOthersHearNothingOfARefusal) {
  BpRoom* room = TurnRunning(20, 5);
  Pause(first_);
  // The refusal goes to the player who asked, and the next check shows that seat 2 received
  // nothing.
  EXPECT_EQ(proto::ERROR_CLUB_NO_AUTHORITY,
            first_->Last<proto_dezhou::CProtoRspPauseGame>(proto_dezhou::RspPauseGame).err());
  EXPECT_EQ(0, second_->Count(proto_dezhou::RspPauseGame));
  EXPECT_EQ(RoomInterface::emRoomState_Playing, room->GetRoomState());

  room->game_state_ = RoomInterface::Readying;  // between hands too
  Pause(first_);
  // Two answers by now, one for each refused request; the count shows that the second was answered
  // as well.
  EXPECT_EQ(2, first_->Count(proto_dezhou::RspPauseGame));
  EXPECT_EQ(RoomInterface::emRoomState_Playing, room->GetRoomState());

  room->game_state_ = RoomInterface::Freezing;
  // While the game is freezing even the creator is refused, with an error of its own.
  Pause(creator_);
  EXPECT_EQ(proto::ERROR_ROOM_FREEZING_ERROR,
            creator_->Last<proto_dezhou::CProtoRspPauseGame>(proto_dezhou::RspPauseGame).err());
}

TEST_F(RequestsTest, APausedTurnKeepsItsSecondsAndAtLeastOne) {
  // The turn is 20 seconds long: 20 - 5 leaves 15, while 20 - 20 = 0 and 20 - 25 = -5 are both
  // raised to 1, so the player still gets a turn after the resume.
  struct Case {
    int used;
    int resumed_with;
  } cases[] = {{5, 15}, {20, 1}, {25, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.used);
    BpRoom* room = TurnRunning(20, c.used);
    Pause(creator_);
    ASSERT_EQ(RoomInterface::emRoomState_Pause, room->GetRoomState());
    EXPECT_EQ(0, second_->Last<proto_dezhou::CProtoRspPauseGame>(proto_dezhou::RspPauseGame).err());

    Resume(second_);  // not the creator: the room stays paused
    // Seat 2 asked but the answer is read from seat 1: a refused resume reaches the other players,
    // unlike a refused pause.
    EXPECT_EQ(proto::ERROR_CLUB_NO_AUTHORITY,
              first_->Last<proto_dezhou::CProtoRspContinueGame>(proto_dezhou::RspContinueGame).err());
    EXPECT_EQ(RoomInterface::emRoomState_Pause, room->GetRoomState());

    Resume(creator_);
    EXPECT_EQ(RoomInterface::emRoomState_Playing, room->GetRoomState());
    const auto turns =
        first_->Last<proto_bigpinea::CProtoNotifyCurrentSeatBP>(proto_bigpinea::NotifyCurrentSeatBP);
    ASSERT_EQ(1, turns.m_optionseat_size());
    EXPECT_EQ(1, turns.m_optionseat(0).m_iseatno());
    EXPECT_EQ(c.resumed_with, turns.m_optionseat(0).m_ioptime());
    // Drops this case's room before the next one is built. The pointers are cleared with it, and
    // TurnRunning sets them again.
    bp_rooms_.clear();
    first_ = second_ = creator_ = nullptr;
  }
}

TEST_F(RequestsTest, APauseDuringTheStreetDelayHoldsTheFirstTurnUntilTheResume) {
  BpRoom* room = SeatedRoom(2);
  StartRoom(room);
  ASSERT_EQ(RoomInterface::Playing, room->GetGameState());
  AdvanceMs(1000);  // the first turn is due after 2 s
  Pause(At(1));     // the creator
  ASSERT_EQ(RoomInterface::emRoomState_Pause, room->GetRoomState());
  // A minute is far more than the one second left of the delay, so a timer still running through
  // the pause would have opened the turn.
  AdvanceStepwiseMs(60 * 1000, 1000);
  EXPECT_EQ(0, At(2)->Count(proto_bigpinea::NotifyCurrentSeatBP));
  // No turn has been opened on the room's side either, not merely left unannounced.
  EXPECT_TRUE(room->seatOptionTime.empty());

  Resume(At(1));
  EXPECT_EQ(RoomInterface::emRoomState_Playing, room->GetRoomState());
  // The clock has not moved since the resume, so the turn must open within the resume itself.
  const auto turn =
      At(2)->Last<proto_bigpinea::CProtoNotifyCurrentSeatBP>(proto_bigpinea::NotifyCurrentSeatBP);
  ASSERT_EQ(1, turn.m_optionseat_size());
  EXPECT_EQ(room->GetActivePlayer(), turn.m_optionseat(0).m_iseatno());
  EXPECT_EQ(1u, room->seatOptionTime.count(turn.m_optionseat(0).m_iseatno()));
}

TEST_F(RequestsTest, APauseEndsByItselfAfterTenMinutes) {
  BpRoom* room = TurnRunning(20, 5);
  Pause(creator_);
  // 599 seconds leave the pause one second short of its 600; the next advance completes them.
  AdvanceMs(599 * 1000L);
  EXPECT_EQ(RoomInterface::emRoomState_Pause, room->GetRoomState());
  AdvanceMs(1000);
  EXPECT_EQ(RoomInterface::emRoomState_Playing, room->GetRoomState());
  // Players are told by the same message that answers a resume request, with no error.
  EXPECT_EQ(0, first_->Last<proto_dezhou::CProtoRspContinueGame>(proto_dezhou::RspContinueGame).err());
}

TEST_F(RequestsTest, ExtraTimeIsFreeFirstThenDoublesAndCountsFromThePurchase) {
  BpRoom* room = TurnRunning(20, 17);  // 3 s left
  // 150 cards cover the 100 of the second purchase but not the 200 of the third.
  ledger_.SetGold(2001, 150);
  BuyTime(first_);
  auto bought = second_->Last<proto_bigpinea::CProtoRspAddDelayTimeBP>(proto_bigpinea::RspAddDelayTimeBP);
  EXPECT_EQ(0, bought.err());
  // 3 seconds left plus 15 bought: the time counts from the purchase, not from the start of the
  // turn, which would have given 35.
  EXPECT_EQ(18, bought.info().m_ioptime());
  EXPECT_EQ("100.0", bought.info().m_cost());  // what the next one costs
  EXPECT_EQ(150, ledger_.Gold(2001));

  BuyTime(first_);
  bought = second_->Last<proto_bigpinea::CProtoRspAddDelayTimeBP>(proto_bigpinea::RspAddDelayTimeBP);
  // No time has passed since the first purchase, so 18 + 15 = 33.
  EXPECT_EQ(33, bought.info().m_ioptime());
  EXPECT_EQ("200.0", bought.info().m_cost());
  EXPECT_EQ(50, ledger_.Gold(2001));

  BuyTime(first_);  // 200 cards, 50 held
  EXPECT_EQ(proto::ERROR_GOLD_LACK,
            first_->Last<proto_bigpinea::CProtoRspAddDelayTimeBP>(proto_bigpinea::RspAddDelayTimeBP).err());
  // The refusal went to the buyer alone: seat 2 still has just the two successful purchases, and
  // the turn keeps its 33 seconds.
  EXPECT_EQ(2, second_->Count(proto_bigpinea::RspAddDelayTimeBP));
  EXPECT_EQ(33, room->seatOptionTime[1]);
}

TEST_F(RequestsTest, ExtraTimeOnlyInTheOwnRunningTurnAndNeverForAFailedCharge) {
  BpRoom* room = TurnRunning(20, 5);
  BuyTime(second_);  // not his turn
  // A request out of turn gets no answer at all, not even an error.
  EXPECT_EQ(0, second_->Count(proto_bigpinea::RspAddDelayTimeBP));
  first_->set_delay_count(1);  // the next one costs 100
  // 500 cards are more than the price, so the refusal below can come only from the failing ledger.
  ledger_.SetGold(2001, 500);
  ledger_.SetFailing(true);
  BuyTime(first_);
  ledger_.SetFailing(false);
  EXPECT_EQ(proto::ERROR_GOLD_LACK,
            first_->Last<proto_bigpinea::CProtoRspAddDelayTimeBP>(proto_bigpinea::RspAddDelayTimeBP).err());
  // A failed charge must leave both the turn's length and the purchase count alone; a raised count
  // would make the next try dearer.
  EXPECT_EQ(20, room->seatOptionTime[1]);
  EXPECT_EQ(1, first_->get_delay_count());

  Pause(creator_);
  BuyTime(first_);  // paused
  // Still the one answer from the failed charge: a purchase during a pause is ignored silently.
  EXPECT_EQ(1, first_->Count(proto_bigpinea::RspAddDelayTimeBP));
}

TEST_F(RequestsTest, Kicks) {
  BpRoom* room = TurnRunning(20, 5);
  FakePlayer* watcher = Player(2009);
  Enter(watcher, room);
  // Returns the error of the kicker's latest answer, so each call can be checked on its own line.
  const auto kick = [&](FakePlayer* by, int mid) {
    proto_dezhou::CProtoReqKickPlayer req;
    req.set_kick_mid(mid);
    Send(by, proto_dezhou::ReqKickPlayer, req);
    return by->Last<proto_dezhou::CProtoRspKickPlayer>(proto_dezhou::RspKickPlayer).err();
  };
  EXPECT_EQ(proto::EROOR_NO_PERMISSION, kick(first_, 2009));
  EXPECT_EQ(proto::ERROR_KICK_USERSELF, kick(creator_, static_cast<int>(kCreator)));
  EXPECT_EQ(proto::ERROR_PLAYER_NOT_EXIST, kick(creator_, 4242));
  // Player 2001 sits in the running hand, which protects him even from the creator.
  EXPECT_EQ(proto::ERROR_PLAYER_PLAYING, kick(creator_, 2001));
  int kicked = 0;
  watcher->on_receive = [&kicked](int cmd) { kicked += cmd == proto_dezhou::NotifyPlayerKick; };
  EXPECT_EQ(0, kick(creator_, 2009));
  EXPECT_EQ(1, kicked);
  // The kicked id is remembered by the room although the player himself is gone from it.
  EXPECT_EQ(1u, room->GetKickPlayers().count(2009));
  EXPECT_EQ(nullptr, room->GetPlayer(2009));
}

TEST_F(RequestsTest, GiftsGoToSeatedPlayersForFiftyCards) {
  BpRoom* room = TurnRunning(20, 5);
  FakePlayer* watcher = Player(2009);
  Enter(watcher, room);
  const auto gift = [&](int to) {
    proto_dezhou::CProtoReqGiftGiving req;
    req.set_gift_id(3);
    req.set_player_id(to);
    Send(first_, proto_dezhou::ReqGiftGiving, req);
  };
  // The money for exactly one gift: had the refused gift to the watcher been charged, the next one
  // could not succeed.
  ledger_.SetGold(2001, 50);
  gift(2009);  // a watcher
  EXPECT_EQ(2, first_->Last<proto_dezhou::CProtoRspGiftGiving>(proto_dezhou::RspGiftGiving).err());
  gift(2002);  // exactly 50 cards
  EXPECT_EQ(1, second_->Count(proto_dezhou::RspGiftGiving));
  // Success leaves the error field unset instead of setting it to 0, so the check is on its
  // presence.
  EXPECT_FALSE(second_->Last<proto_dezhou::CProtoRspGiftGiving>(proto_dezhou::RspGiftGiving).has_err());
  EXPECT_EQ(0, ledger_.Gold(2001));
  gift(2002);  // none left
  EXPECT_EQ(1, first_->Last<proto_dezhou::CProtoRspGiftGiving>(proto_dezhou::RspGiftGiving).err());
  // Seat 2 heard of the successful gift but not of the refused one. The watcher, though in the
  // room, heard of neither.
  EXPECT_EQ(1, second_->Count(proto_dezhou::RspGiftGiving));
  EXPECT_EQ(0, watcher->Count(proto_dezhou::RspGiftGiving));
  (void)room;
}

TEST_F(RequestsTest, OnlyAReplayShownAtThisDeskCanBeCollected) {
  TurnRunning(20, 5);
  proto_dezhou::CProtoReqCollectionDZ req;
  req.set_m_videoid(777);
  req.set_m_type(1);
  Send(first_, proto_dezhou::ReqCollectionDZ, req);
  // Replay 777 was not shown at this desk, and the request is dropped without an answer.
  EXPECT_EQ(0, first_->Count(proto_dezhou::RspCollectionDZ));
}

}  // namespace
}  // namespace roomtest
