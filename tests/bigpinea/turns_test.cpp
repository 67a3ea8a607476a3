// The turns of a street, placing with its checks, showing placements, time-outs and hosting.

#include <algorithm>

#include "bp_room_fixture.h"

namespace roomtest {
namespace {

using ShowCard = proto_bigpinea::CProtoRspShowCardBP;

// Every test starts from FirstTurn() and then steps the clock with AdvanceMs, so a time-out or a
// pause happens at an exact millisecond. Results are read in two places: the messages each
// FakePlayer has received, which show who was told what, and the room's own state, which shows
// whether a placement really counted.
class TurnsTest : public BpRoomTest {
 protected:
  // Three players in a started hand, at the first turn (seat 2; seat 1 deals).
  BpRoom* FirstTurn() {
    BpRoom* room = SeatedRoom(3);
    StartRoom(room);
    // The first turn opens only after the pause that follows the deal. Without this wait the tests
    // would act before seat 2 is on turn.
    AdvanceMs(3000);
    EXPECT_EQ(room->GetActivePlayer(), 2);
    return room;
  }
  // Joins the rows in message order and drops their row ids, so an empty result means that no row
  // in the view names a card.
  std::vector<std::string> CardsOfRows(const ShowCard& view) {
    std::vector<std::string> cards;
    for (const auto& row : view.m_roadinfo()) cards.insert(cards.end(), row.m_cards().begin(), row.m_cards().end());
    return cards;
  }
};

TEST_F(TurnsTest, AStreetRunsSeatBySeatFromTheSeatAfterTheDealerAndShowsEveryPlacement) {
  BpRoom* room = FirstTurn();
  for (int seat : {2, 3, 1}) {
    SCOPED_TRACE(seat);
    ASSERT_EQ(room->GetActivePlayer(), seat);
    EXPECT_EQ(At(seat)->Count(proto_bigpinea::RspUserOperationBP), 1);
    ASSERT_EQ(0, PlaceDeal(At(seat), 1));
    // The placement is read from another player's messages, since what matters is what the others
    // see: seat % 3 + 1 turns 2 into 3, 3 into 1 and 1 into 2.
    auto shown = At(seat % 3 + 1)->Last<proto_bigpinea::CProtoNotifyUserPlaceCards>(
        proto_bigpinea::NotifyUserPlaceCards);
    EXPECT_EQ(shown.m_stinfo().m_seatno(), seat);
    EXPECT_EQ(CardsOfRows(shown.m_stinfo()).size(), 5u);
    // The rows are public once shown, but the notice must not carry the cards the player was
    // dealt.
    EXPECT_EQ(shown.m_stinfo().m_holdcard_size(), 0);
  }
  // Back at the start seat: the second street is dealt, its first turn after the pause.
  EXPECT_EQ(room->GetCurrentRound(), 2);
  // The three cards arrive with the last placement of street 1, before the clock moves. Only the
  // turn notice waits for the pause, which is why its count reaches 2 after the 3000 ms.
  EXPECT_EQ(DealtHand(At(2)).size(), 3u);
  AdvanceMs(3000);
  EXPECT_EQ(At(2)->Count(proto_bigpinea::RspUserOperationBP), 2);
}

TEST_F(TurnsTest, AnEarlyPlacementIsConfirmedPrivatelyAndShownOnItsTurnAfterHalfASecond) {
  BpRoom* room = FirstTurn();
  ASSERT_EQ(0, PlaceDeal(At(3), 1));  // seat 2 is on turn
  EXPECT_EQ(At(3)->Count(proto_bigpinea::RspUserPlaceCards), 1);
  // Seat 1 stands for the rest of the table: it must not learn of the placement while seat 2 is
  // still on turn.
  EXPECT_EQ(At(1)->Count(proto_bigpinea::NotifyUserPlaceCards), 0);
  auto mine = At(3)->Last<proto_bigpinea::CProtoRspUserPlaceCards>(proto_bigpinea::RspUserPlaceCards);
  EXPECT_EQ(CardsOfRows(mine.m_stinfo()).size(), 5u);
  EXPECT_TRUE(mine.m_stinfo().m_handlerplace());

  // Seat 2's placement passes the turn to seat 3, who has nothing left to decide. He is on turn
  // without being asked, and a half-second timer shows his cards.
  ASSERT_EQ(0, PlaceDeal(At(2), 1));
  EXPECT_EQ(room->GetActivePlayer(), 3);
  EXPECT_EQ(At(3)->Count(proto_bigpinea::RspUserOperationBP), 0);  // no turn notice
  // 499 ms and then 1 ms pin the delay to exactly 500: before it seat 1 has only seat 2's
  // placement, after it seat 3's as well, and the turn has moved on to seat 1.
  AdvanceMs(499);
  EXPECT_EQ(At(1)->Count(proto_bigpinea::NotifyUserPlaceCards), 1);
  AdvanceMs(1);
  ASSERT_EQ(At(1)->Count(proto_bigpinea::NotifyUserPlaceCards), 2);
  EXPECT_EQ(At(1)->Last<proto_bigpinea::CProtoNotifyUserPlaceCards>(
                  proto_bigpinea::NotifyUserPlaceCards).m_stinfo().m_seatno(), 3);
  EXPECT_EQ(room->GetActivePlayer(), 1);
}

TEST_F(TurnsTest, OthersNeverSeeAPlacementBeforeItIsShown) {
  BpRoom* room = FirstTurn();
  ASSERT_EQ(0, PlaceDeal(At(3), 1));
  FakePlayer* watcher = Player(2001);
  Enter(watcher, room);
  auto snapshot = watcher->Last<proto_bigpinea::CProtoNotifyTableShotBP>(
      proto_bigpinea::NotifyTableShotBP);
  ASSERT_EQ(snapshot.m_tablecardinfo_size(), 3);
  // Entries are zero-based, so index 2 should hold seat 3. The seat number is checked before
  // anything else is read from the entry.
  const ShowCard& seat3 = snapshot.m_tablecardinfo(2);
  EXPECT_EQ(seat3.m_seatno(), 3);
  // A watcher may know that seat 3 has placed, but nothing about how. The ranking and the foul
  // mark are tested for presence, because even a default value sent along would say something
  // about the cards.
  EXPECT_TRUE(seat3.m_handlerplace());
  EXPECT_TRUE(CardsOfRows(seat3).empty());
  for (const auto& row : seat3.m_roadinfo()) EXPECT_FALSE(row.has_m_ranking());
  EXPECT_FALSE(seat3.has_m_selfexplode());
  EXPECT_EQ(seat3.m_holdcard_size(), 0);
  // Its owner, coming back, sees it all.
  Enter(At(3), room);
  auto own = At(3)->Last<proto_bigpinea::CProtoRspReconnectBP>(proto_bigpinea::RspReconnectBP);
  EXPECT_EQ(CardsOfRows(own.m_cardinfo()).size(), 5u);
  // The reconnect answer goes to the owner alone, so it may hold both his placed rows and the five
  // cards he was dealt.
  EXPECT_EQ(own.m_cardinfo().m_holdcard_size(), 5);
}

TEST_F(TurnsTest, PlacementsThatFailACheckAreIgnored) {
  BpRoom* room = FirstTurn();
  std::vector<std::string> hand = DealtHand(At(2));
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> items;
  };
  // The hand has five cards and there are six names to try, so at least one of them was not dealt,
  // whatever the shuffle gave.
  const std::string undealt = [&] {
    for (const char* name : {"As", "Ks", "Qs", "Js", "Ts", "9s"}) {
      if (std::find(hand.begin(), hand.end(), name) == hand.end()) return std::string(name);
    }
    return std::string();
  }();
  for (const Case& c : {
           // Apart from the first case each has the five items the street asks for, so the count
           // cannot be what refuses it. Five dealt cards in row 1, for example, fail only because
           // the front row holds three.
           Case{"four items on the first street", {{3, hand[0]}, {3, hand[1]}, {3, hand[2]}, {3, hand[3]}}},
           Case{"a card not dealt", {{3, hand[0]}, {3, hand[1]}, {3, hand[2]}, {3, hand[3]}, {3, undealt}}},
           Case{"five cards into the front row", {{1, hand[0]}, {1, hand[1]}, {1, hand[2]}, {1, hand[3]}, {1, hand[4]}}},
           Case{"a fourth row", {{4, hand[0]}, {3, hand[1]}, {3, hand[2]}, {3, hand[3]}, {3, hand[4]}}},
           Case{"a text naming no card", {{3, "Zz"}, {3, hand[1]}, {3, hand[2]}, {3, hand[3]}, {3, hand[4]}}},
           Case{"one card twice", {{3, hand[0]}, {3, hand[0]}, {3, hand[2]}, {3, hand[3]}, {3, hand[4]}}},
       }) {
    SCOPED_TRACE(c.what);
    // A refusal is silent: Send still returns 0, so the evidence is that no message comes back and
    // the round flag stays unset, which leaves the player free to place again.
    const size_t before = At(2)->received().size();
    EXPECT_EQ(0, Send(At(2), proto_bigpinea::ReqUserPlaceCards, Placement(c.items)));
    EXPECT_EQ(At(2)->received().size(), before);
    EXPECT_FALSE(room->GetPokerData(2)->m_data_bp.handler_round_flag);
  }
  // Street 2: three items where two are placed and one discarded.
  ASSERT_EQ(0, PlaceDeal(At(2), 1));
  ASSERT_EQ(0, PlaceDeal(At(3), 1));
  ASSERT_EQ(0, PlaceDeal(At(1), 1));
  ASSERT_EQ(room->GetCurrentRound(), 2);
  // Seat 1 comes last on this street, so this would be an early placement. It has to pass the same
  // checks as one made on turn.
  std::vector<std::string> street2 = DealtHand(At(1));
  const size_t before = At(1)->received().size();
  EXPECT_EQ(0, Send(At(1), proto_bigpinea::ReqUserPlaceCards,
                    Placement({{2, street2[0]}, {2, street2[1]}, {1, street2[2]}})));
  EXPECT_EQ(At(1)->received().size(), before);
  EXPECT_FALSE(room->GetPokerData(1)->m_data_bp.handler_round_flag);
}

TEST_F(TurnsTest, TwoTimeOutsInARowHostTheSeatUntilThePlayerTakesOver) {
  BpRoom* room = FirstTurn();
  AdvanceMs(20000);  // seat 2 times out: placed for him, shown
  EXPECT_EQ(At(1)->Count(proto_bigpinea::NotifyUserPlaceCards), 1);
  // One time-out places the cards but leaves the seat in its normal state. Only the second in a
  // row, on street 2, turns it to hosted.
  EXPECT_EQ(room->GetSeatData(2)->seat_state_, SeatData::emStatus_SitDown);
  ASSERT_EQ(0, PlaceDeal(At(3), 1));
  ASSERT_EQ(0, PlaceDeal(At(1), 1));
  AdvanceMs(3000);                 // street 2, seat 2 on turn again
  ASSERT_EQ(room->GetActivePlayer(), 2);
  AdvanceMs(20000);
  EXPECT_EQ(room->GetSeatData(2)->seat_state_, SeatData::emStatus_TuoGuan);
  ASSERT_EQ(0, PlaceDeal(At(3), 2));
  ASSERT_EQ(0, PlaceDeal(At(1), 2));
  // Street 3: the hosted seat is placed after half a second.
  AdvanceMs(3000);
  ASSERT_EQ(room->GetActivePlayer(), 2);
  // Counted just before the wait, so the one extra notice can only come from the hosted seat. It
  // needs 500 ms here instead of the 20000 ms turn clock.
  const int shown = At(1)->Count(proto_bigpinea::NotifyUserPlaceCards);
  AdvanceMs(500);
  EXPECT_EQ(At(1)->Count(proto_bigpinea::NotifyUserPlaceCards), shown + 1);

  // Taking over: 353 to the room; asked again, -83 to him alone.
  proto::CProtoReqTuoGuan take_over;
  take_over.set_op_type(0);
  ASSERT_EQ(0, Send(At(2), proto::ReqTuoGuan, take_over));
  EXPECT_EQ(room->GetSeatData(2)->seat_state_, SeatData::emStatus_SitDown);
  auto notice = At(1)->Last<proto::CProtoNotifyTuoGuan>(proto::NotifyTuoGuan);
  EXPECT_EQ(notice.err(), 0);
  EXPECT_EQ(notice.seatno(), 2);
  EXPECT_EQ(notice.info().m_score(), "200.0");
  ASSERT_EQ(0, Send(At(2), proto::ReqTuoGuan, take_over));
  EXPECT_EQ(At(2)->Last<proto::CProtoNotifyTuoGuan>(proto::NotifyTuoGuan).err(), -83);
  // The refused second request must not reach the table, so seat 1 still has the single notice
  // from the successful one.
  EXPECT_EQ(At(1)->Count(proto::NotifyTuoGuan), 1);
}

TEST_F(TurnsTest, FiveStreetsFillEveryHandAndEndIt) {
  BpRoom* room = FirstTurn();
  for (int street = 1; street <= 5; ++street) {
    ASSERT_EQ(room->GetCurrentRound(), street);
    for (int seat : {2, 3, 1}) ASSERT_EQ(0, PlaceDeal(At(seat), street));
    // There is no pause after street 5, as the last placement ends the hand at once.
    if (street < 5) AdvanceMs(3000);
  }
  for (int seat = 1; seat <= 3; ++seat) {
    // Each seat is dealt 5 + 4 * 3 = 17 cards. It places 5 + 4 * 2 = 13 of them and discards one
    // on each of the four later streets, which makes 4.
    EXPECT_EQ(room->seat_hs.at(seat).GetSelectCardsLen(), 13);
    EXPECT_EQ(room->seat_hs.at(seat).GetDiscardCards().size(), 4u);
    EXPECT_TRUE(room->GetPokerData(seat)->m_data_bp.handler_finish);
  }
  EXPECT_EQ(room->GetHandPhase(), BigPineaRoom::BettingRound::GameEnd);
}

// While the creator has paused the room no placement is taken, neither the one of the seat on
// turn nor an early one: his turn's clock stands still, and a placement would move the turn on
// with nobody's clock running. Both are taken once the room runs again.
TEST_F(TurnsTest, NothingIsPlacedWhileTheRoomIsPaused) {
  BpRoom* room = FirstTurn();
  Send(At(1), proto_dezhou::ReqPauseGame, proto_dezhou::CProtoReqPauseGame());  // the creator
  ASSERT_EQ(RoomInterface::emRoomState_Pause, room->GetRoomState());
  for (int seat : {2, 3}) {
    SCOPED_TRACE(seat);
    const size_t before = At(seat)->received().size();
    // The 0 says only that the request was handled. That nothing was placed shows in the unchanged
    // message count and the unset flag.
    ASSERT_EQ(0, PlaceDeal(At(seat), 1));
    EXPECT_EQ(At(seat)->received().size(), before);
    EXPECT_FALSE(room->GetPokerData(seat)->m_data_bp.handler_round_flag);
  }
  EXPECT_EQ(room->GetActivePlayer(), 2);

  Send(At(1), proto_dezhou::ReqContinueGame, proto_dezhou::CProtoReqContinueGame());
  ASSERT_EQ(0, PlaceDeal(At(3), 1));
  // A count of exactly 1 also shows that the placement sent during the pause was dropped and not
  // kept for later.
  EXPECT_EQ(At(3)->Count(proto_bigpinea::RspUserPlaceCards), 1) << "confirmed to him alone";
  ASSERT_EQ(0, PlaceDeal(At(2), 1));
  // The clock has not moved since seat 2 placed, so seat 3's early placement is still waiting for
  // its half second and only one has been shown.
  EXPECT_EQ(At(1)->Count(proto_bigpinea::NotifyUserPlaceCards), 1);
  EXPECT_EQ(room->GetActivePlayer(), 3);
}

}  // namespace
}  // namespace roomtest
