// A fantasy hand is placed in one go, long before the ordinary seats finish: nobody else may
// see a card of it, in any notice or view, until every seat holds thirteen cards; then it is
// shown to the whole room.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "bp_room_fixture.h"

namespace roomtest {
namespace {

using ShowCard = proto_bigpinea::CProtoRspShowCardBP;

// With one ordinary seat the fantasy seat plays from the first street; beside two it is dealt
// on the fourth.
struct Deal {
  int seats;
  int placed_on_street;
};

class FantasyRevealTest : public BpRoomTest, public ::testing::WithParamInterface<Deal> {
 protected:
  // Row and discard cards of seat `seat` in one view of it.
  static int CardsShown(const ShowCard& view) {
    int cards = view.m_discard_size();
    for (const auto& row : view.m_roadinfo()) cards += row.m_cards_size();
    return cards;
  }
  // The most cards of seat `seat` that any placement notice (5606), table snapshot (5609) or
  // reconnect view (5608) sent to `viewer` showed.
  static int MostShownOf(FakePlayer* viewer, int seat) {
    int most = 0;
    const auto consider = [&](const ShowCard& view) {
      if (view.m_seatno() == seat) most = std::max(most, CardsShown(view));
    };
    for (const auto& notice : viewer->Received<proto_bigpinea::CProtoNotifyUserPlaceCards>(
             proto_bigpinea::NotifyUserPlaceCards)) {
      consider(notice.m_stinfo());
    }
    for (const auto& shot : viewer->Received<proto_bigpinea::CProtoNotifyTableShotBP>(
             proto_bigpinea::NotifyTableShotBP)) {
      for (const ShowCard& view : shot.m_tablecardinfo()) consider(view);
    }
    for (const auto& back :
         viewer->Received<proto_bigpinea::CProtoRspReconnectBP>(proto_bigpinea::RspReconnectBP)) {
      if (back.has_m_cardinfo()) consider(back.m_cardinfo());
    }
    return most;
  }
  // Places a fantasy deal whole: five cards back, five in the middle, three in front.
  int PlaceFantasy(FakePlayer* player) {
    const std::vector<std::string> hand = DealtHand(player);
    EXPECT_GE(hand.size(), 14u);
    std::vector<std::pair<int, std::string>> items;
    for (size_t i = 0; i < 13 && i < hand.size(); ++i) items.emplace_back(i < 5 ? 3 : i < 10 ? 2 : 1, hand[i]);
    return Send(player, proto_bigpinea::ReqUserPlaceCards, Placement(items));
  }
};

TEST_P(FantasyRevealTest, AFantasyHandStaysHiddenUntilEverySeatHoldsThirteenCards) {
  const Deal c = GetParam();
  BpRoom* room = SeatedRoom(c.seats);
  const int fantasy_seat = c.seats;
  room->fantasy_count = 1;
  for (int seat = 1; seat <= c.seats; ++seat) {
    room->GetSeatData(seat)->status_.set(SeatData::emStatus_Ready);
  }
  room->GetPokerData(fantasy_seat)->m_data_bp.fantasy = 1;
  FakePlayer* watcher = Player(2001);
  Enter(watcher, room);
  StartRoom(room);
  ASSERT_EQ(room->GetGameState(), RoomInterface::Playing);

  std::vector<FakePlayer*> others = {watcher};
  for (int seat = 1; seat < fantasy_seat; ++seat) others.push_back(At(seat));
  for (int street = 1; street <= 5; ++street) {
    SCOPED_TRACE(street);
    ASSERT_EQ(room->GetCurrentRound(), street);
    if (street == c.placed_on_street) {
      ASSERT_EQ(0, PlaceFantasy(At(fantasy_seat)));
      ASSERT_EQ(room->seat_hs.at(fantasy_seat).GetSelectCardsLen(), 13);
      // Its owner sees his placement at once.
      EXPECT_EQ(CardsShown(At(fantasy_seat)
                               ->Last<proto_bigpinea::CProtoRspUserPlaceCards>(
                                   proto_bigpinea::RspUserPlaceCards)
                               .m_stinfo()),
                14);
    }
    for (int seat = 1; seat < fantasy_seat; ++seat) ASSERT_EQ(0, PlaceDeal(At(seat), street));
    if (street == 5) break;
    // A player who comes in now, and one who comes back, see nothing of the fantasy hand.
    FakePlayer* newcomer = Player(2100 + street);
    Enter(newcomer, room);
    Enter(At(1), room);
    others.push_back(newcomer);
    for (FakePlayer* other : others) EXPECT_EQ(MostShownOf(other, fantasy_seat), 0);
    AdvanceStepwiseMs(3000 + 500 + 500);
  }
  AdvanceStepwiseMs(3000 + 500 + 500);  // the last street's turns show what was placed early
  ASSERT_EQ(room->GetHandPhase(), BigPineaRoom::BettingRound::GameEnd);
  // Every seat holds thirteen cards: the fantasy hand is shown to everybody.
  for (FakePlayer* other : others) EXPECT_EQ(MostShownOf(other, fantasy_seat), 14);
}

INSTANTIATE_TEST_SUITE_P(Seats, FantasyRevealTest,
                         ::testing::Values(Deal{2, 1}, Deal{3, 4}),
                         [](const ::testing::TestParamInfo<Deal>& info) {
                           return "Seats" + std::to_string(info.param.seats);
                         });

}  // namespace
}  // namespace roomtest
