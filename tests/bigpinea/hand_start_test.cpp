// Starting hands and dealing streets: who deals, what starts a hand, the pause before the
// first turn, what every player is shown of a deal, and the fantasy deals.

#include <algorithm>
#include <set>

#include "bp_room_fixture.h"
#include "src/money/AccountStore.h"
#include "src/money/ParkedFunds.h"

namespace roomtest {
namespace {

using ShowCard = proto_bigpinea::CProtoRspShowCardBP;

class HandStartTest : public BpRoomTest {};

TEST_F(HandStartTest, TheCreatorsStartDealsFiveCardsToEverySeatAndTheFirstTurnFollowsTheTimer) {
  BpRoom* room = SeatedRoom(3);
  StartRoom(room);
  ASSERT_EQ(room->GetGameState(), RoomInterface::Playing);
  EXPECT_EQ(At(2)->Count(proto::NotifyStartNewGame), 1);
  auto start = At(2)->Last<proto_bigpinea::CProtoNotifyStartGameBP>(
      proto_bigpinea::NotifyStartGameBP);
  EXPECT_EQ(start.m_idealer(), 1);  // all sat in the same second: the first seat deals
  EXPECT_EQ(start.m_info_size(), 3);
  EXPECT_EQ(start.m_basescore(), "1.0");
  EXPECT_EQ(At(1)->Last<proto::CProtoNotifyRoundState>(proto::NotifyRoundState).m_curcircle(), 1);
  // The replay opens with every seat dealt in, his chips and his five cards, and the hand.
  const auto& replay = room->log_game_detail_bp_;
  ASSERT_EQ(replay.m_userinfo_size(), 3);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(replay.m_userinfo(i).seatno(), i + 1);
    EXPECT_EQ(replay.m_userinfo(i).m_userid(), static_cast<int>(At(i + 1)->GetUID()));
    EXPECT_EQ(replay.m_userinfo(i).m_score(), "200.0");
    EXPECT_EQ(replay.m_userinfo(i).m_pokerlist_size(), 5);
  }
  EXPECT_EQ(replay.m_zhuang(), 1);
  EXPECT_EQ(replay.m_curcircle(), 1);
  EXPECT_EQ(replay.m_deskid(), room->GetID());
  EXPECT_EQ(replay.creater_uid(), static_cast<int>(kCreator));

  // Three players: 3 s before the seat after the dealer gets the first 20 s turn.
  AdvanceMs(2999);
  EXPECT_EQ(At(2)->Count(proto_bigpinea::RspUserOperationBP), 0);
  AdvanceMs(1);
  EXPECT_EQ(At(2)->Count(proto_bigpinea::RspUserOperationBP), 1);
  auto on_turn = At(3)->Last<proto_bigpinea::CProtoNotifyCurrentSeatBP>(
      proto_bigpinea::NotifyCurrentSeatBP);
  ASSERT_EQ(on_turn.m_optionseat_size(), 1);
  EXPECT_EQ(on_turn.m_optionseat(0).m_iseatno(), 2);
  EXPECT_EQ(on_turn.m_optionseat(0).m_ioptime(), 20);
}

TEST_F(HandStartTest, TwoPlayersWaitTwoSecondsForTheFirstTurn) {
  BpRoom* room = SeatedRoom(2);
  StartRoom(room);
  AdvanceMs(1999);
  EXPECT_EQ(At(2)->Count(proto_bigpinea::RspUserOperationBP), 0);
  AdvanceMs(1);
  EXPECT_EQ(At(2)->Count(proto_bigpinea::RspUserOperationBP), 1);
}

TEST_F(HandStartTest, TheFirstDealerIsTheSeatThatSatDownFirst) {
  BpRoom* room = OpenRoom(Options(3));
  room->SetRandomSource(deck_);
  FakePlayer* creator = Player(kCreator);
  FakePlayer* early = Player(1002);
  FakePlayer* late = Player(1003);
  Seat(room, late, 1, 200);
  AdvanceMs(1000);
  Seat(room, early, 2, 200);
  AdvanceMs(1000);
  Seat(room, creator, 3, 200);
  room->GetSeatData(1)->sitdown_time_ += 5;  // seat 1 came last after all
  AdvanceMs(1000);
  StartRoom(room);
  EXPECT_EQ(room->dealer_, 2);
}

TEST_F(HandStartTest, NoHandStartsWhileTheDealWouldNotFitOnePack) {
  BpRoom* room = SeatedRoom(4, 4);  // 4 x 17 cards
  StartRoom(room);
  EXPECT_EQ(room->GetGameState(), RoomInterface::Waiting);
  EXPECT_EQ(At(1)->Count(proto_bigpinea::NotifyStartGameBP), 0);
  EXPECT_EQ(At(1)->Count(proto_bigpinea::RspShowCardBP), 0);
}

TEST_F(HandStartTest, OnlyTheCreatorStartsAndOnlyOnce) {
  BpRoom* room = SeatedRoom(2);
  ASSERT_EQ(0, Send(At(2), proto::ReqStartNewGame, proto::CProtoReqStartNewGame()));
  EXPECT_EQ(room->GetRoomState(), RoomInterface::emRoomState_Wait);
  StartRoom(room);
  StartRoom(room);
  EXPECT_EQ(At(2)->Count(proto::NotifyStartNewGame), 1);
  EXPECT_EQ(room->GameCount(), 1);
}

TEST_F(HandStartTest, EveryPlayerSeesOnlyHisOwnDealAndTheCardReaderHidesWhatHeCannotSee) {
  BpRoom* room = SeatedRoom(3);
  FakePlayer* watcher = Player(2001);
  Enter(watcher, room);
  StartRoom(room);

  std::set<std::string> dealt;
  for (int seat = 1; seat <= 3; ++seat) {
    ShowCard own = At(seat)->Last<ShowCard>(proto_bigpinea::RspShowCardBP);
    EXPECT_EQ(own.m_seatno(), seat);
    EXPECT_EQ(own.m_holdcard_size(), 5);
    EXPECT_EQ(own.m_curround(), 1);
    EXPECT_EQ(own.m_alive_seatno_size(), 3);
    ASSERT_EQ(own.m_otherhandcount_size(), 3);
    for (const auto& count : own.m_otherhandcount()) EXPECT_EQ(count.m_handcount(), 5);
    dealt.insert(own.m_holdcard().begin(), own.m_holdcard().end());
  }
  EXPECT_EQ(dealt.size(), 15u);

  ShowCard seen = watcher->Last<ShowCard>(proto_bigpinea::RspShowCardBP);
  EXPECT_EQ(seen.m_holdcard_size(), 0);
  EXPECT_EQ(seen.m_roadinfo_size(), 0);
  EXPECT_EQ(seen.m_curround(), 1);
  EXPECT_EQ(seen.m_otherhandcount_size(), 3);

  // The reader: the deck and the others' deals, each suit sorted by face.
  auto count_cards = [](const proto_bigpinea::CProtoRspCardReader& reader) {
    int n = 0;
    for (const auto& suit : reader.m_cardssuit()) {
      n += suit.m_suitcount();
      std::string faces;
      for (const std::string& card : suit.m_suitcards()) faces += card[0];
      const std::string order = "A23456789TJQK";
      EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end(), [&](char a, char b) {
        return order.find(a) < order.find(b);
      })) << faces;
    }
    return n;
  };
  using Reader = proto_bigpinea::CProtoRspCardReader;
  EXPECT_EQ(count_cards(watcher->Last<Reader>(proto_bigpinea::RspCardReader)), 52);
  Reader mine = At(1)->Last<Reader>(proto_bigpinea::RspCardReader);
  EXPECT_EQ(count_cards(mine), 47);
  ShowCard own = At(1)->Last<ShowCard>(proto_bigpinea::RspShowCardBP);
  for (const auto& suit : mine.m_cardssuit()) {
    for (const std::string& card : suit.m_suitcards()) {
      EXPECT_EQ(std::count(own.m_holdcard().begin(), own.m_holdcard().end(), card), 0) << card;
    }
  }
}

TEST_F(HandStartTest, AFantasySeatBesideTwoOrdinarySeatsIsDealtItsWholeHandOnStreetFour) {
  BpRoom* room = SeatedRoom(3);
  // Seat 3 earned fantasy at level 2 in the last hand; its seat stays ready.
  room->fantasy_count = 1;
  for (int seat = 1; seat <= 3; ++seat) {
    room->GetSeatData(seat)->status_.set(SeatData::emStatus_Ready);
  }
  room->GetPokerData(3)->m_data_bp.fantasy = 2;
  StartRoom(room);
  ASSERT_EQ(room->GetGameState(), RoomInterface::Playing);

  ShowCard fantasy = At(3)->Last<ShowCard>(proto_bigpinea::RspShowCardBP);
  EXPECT_EQ(fantasy.m_holdcard_size(), 15);  // placeholders only
  for (const std::string& card : fantasy.m_holdcard()) EXPECT_EQ(card, "0");
  ShowCard ordinary = At(1)->Last<ShowCard>(proto_bigpinea::RspShowCardBP);
  ASSERT_EQ(ordinary.m_otherhandcount_size(), 3);
  EXPECT_EQ(ordinary.m_otherhandcount(2).m_seatno(), 3);
  EXPECT_EQ(ordinary.m_otherhandcount(2).m_handcount(), 15);

  // Streets 1 to 3 between the ordinary seats only; the fantasy seat cannot place yet.
  for (int street = 1; street <= 3; ++street) {
    ASSERT_EQ(room->GetCurrentRound(), street);
    ASSERT_EQ(0, PlaceDeal(At(1), street));
    ASSERT_EQ(0, PlaceDeal(At(2), street));
    AdvanceStepwiseMs(3000 + 500 + 500);
  }
  ASSERT_EQ(room->GetCurrentRound(), 4);
  ShowCard street4 = At(1)->Last<ShowCard>(proto_bigpinea::RspShowCardBP);
  std::map<int, int> counts;
  for (const auto& count : street4.m_otherhandcount()) counts[count.m_seatno()] = count.m_handcount();
  EXPECT_EQ(counts, (std::map<int, int>{{1, 3}, {2, 3}, {3, 15}}));
  EXPECT_EQ(DealtHand(At(3)).size(), 15u);
  EXPECT_NE(DealtHand(At(3))[0], "0");
}

TEST_F(HandStartTest, WhenEverySeatIsInFantasyEveryDealComesOnTheFirstStreet) {
  BpRoom* room = SeatedRoom(2);
  room->fantasy_count = 2;
  const int levels[] = {1, 4};
  for (int seat = 1; seat <= 2; ++seat) {
    room->GetSeatData(seat)->status_.set(SeatData::emStatus_Ready);
    room->GetPokerData(seat)->m_data_bp.fantasy = levels[seat - 1];
  }
  StartRoom(room);
  EXPECT_TRUE(room->all_fantasy);
  EXPECT_EQ(DealtHand(At(1)).size(), 14u);  // 13 + level 1
  EXPECT_EQ(DealtHand(At(2)).size(), 14u);  // level 4 is dealt 14
}

TEST_F(HandStartTest, ATopUpGrantedDuringAHandIsOnTheStackAtTheNextStart) {
  BpRoom* room = SeatedRoom(2);
  room->GetSeatData(2)->add_score_ = 200;
  StartRoom(room);
  EXPECT_EQ(room->GetSeatData(2)->final_score_, 400);
  EXPECT_EQ(room->GetSeatData(2)->add_score_, 0);
  EXPECT_EQ(room->GetPokerData(2)->m_data_dz.bubi, 200);
  EXPECT_TRUE(room->GetPokerData(2)->m_data_dz.load_score);
  EXPECT_EQ(At(2)->get_final_score(), 400);
  auto start = At(1)->Last<proto_bigpinea::CProtoNotifyStartGameBP>(
      proto_bigpinea::NotifyStartGameBP);
  EXPECT_EQ(start.m_info(1).m_iscore(), "400.0");
}

// The creator's record of room cards owed claims the league fee while the table may still give
// it back: through the first hand, since a table cleared after one hand refunds it; from the
// second hand on the table keeps it, and the record claims it no more.
TEST_F(HandStartTest, ALeagueTableKeepsItsFeeOnceItsSecondHandStarts) {
  proto::CProtoPlayType options = Options(2);
  options.mutable_m_dezhou()->set_m_league_id(3);
  BpRoom* room = OpenRoom(options);
  room->SetRandomSource(deck_);
  for (int seat : {1, 2}) {
    seated_.push_back(Player(kCreator + seat - 1));
    Seat(room, seated_.back(), seat, 200);
  }
  const int creator = static_cast<int>(kCreator);
  ledger_.SetGold(creator, 15);
  const std::string owed = AccountStore::TableFundKey(0, creator, ParkedFunds::kRoomCardsOwed);
  ASSERT_EQ(0, ledger_.WriteTableFund(0, creator, 5, ParkedFunds::kRoomCardsOwed));
  room->SetLeagueFee(5);

  StartRoom(room);
  ASSERT_EQ(1, room->GameCount());
  EXPECT_EQ(fund_type(5), ledger_.records().at(owed)) << "the first hand may still be refunded";
  AdvanceMs(2000);
  for (int street = 1; street <= 5; ++street) {
    for (int seat : {2, 1}) ASSERT_EQ(0, PlaceDeal(At(seat), street));
    AdvanceStepwiseMs(3000);
  }
  AdvanceStepwiseMs(5000 + 3000);  // the result shown, then the pause before the next hand
  ASSERT_EQ(2, room->GameCount());
  EXPECT_EQ(0u, ledger_.records().count(owed));

  room->ClearRoom(false, false);
  EXPECT_EQ(15, ledger_.Gold(creator)) << "kept: nothing refunded";
  EXPECT_EQ(0u, ledger_.records().count(owed));
}

}  // namespace
}  // namespace roomtest
