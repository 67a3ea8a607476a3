/*
 * Opens rooms and brings them to the point where a test takes over. A test can seat players in a
 * fresh room, start it and place the dealt cards street by street, or it can have finished hands
 * written straight into a room that is ready to settle. The fixture owns the rooms and remembers
 * the players seated last and how far each one's middle row is filled.
 */
#include "bp_room_fixture.h"

#include "src/ConfigMgr.h"
#include "src/ServerCore.h"

namespace roomtest {

// A failed load returns at the assertion, before the play configuration is initialised.
void BpRoomTest::SetUpTestSuite() {
  ASSERT_EQ(0, ConfigMgr::getInstance()->Load(false));
  BigPineaRoom::InitGlobalPlayCfg();
}

proto::CProtoPlayType BpRoomTest::Options(int players, const char* base) {
  proto::CProtoPlayType options;
  proto::CProtoCommonOption* comm = options.mutable_m_comm();
  comm->set_create_for_other(false);
  comm->set_m_roundcount(0);
  comm->set_m_aa(false);
  comm->set_m_basescore(base);
  comm->set_m_playercount(players);
  comm->set_m_gameid(BigPineaRoom::kPlayType);
  comm->set_m_club_id(kClub);
  proto::CProtoDeZhouOption* dz = options.mutable_m_dezhou();
  dz->set_m_room_name("pineapple");
  dz->set_m_small_blind("1");
  dz->set_m_game_time(30);
  dz->set_m_min_multiple(1);
  dz->set_m_max_multiple(2);
  dz->set_m_gold_type(0);
  return options;
}

BpRoom* BpRoomTest::OpenRoom(const proto::CProtoPlayType& options, uid_type creator,
                             bool official) {
  // Held by pointer, so a BpRoom* handed out earlier stays valid when the vector grows.
  bp_rooms_.push_back(std::make_unique<BpRoom>(0, RoomConfig(BigPineaRoom::kPlayType, 9), io_,
                                               timer_.get()));
  BpRoom* room = bp_rooms_.back().get();
  room->Init(kick_, nullptr);
  // The new room is already counted, so the first one gets kRoomId + 1.
  room->SetID(kRoomId + static_cast<int32_t>(bp_rooms_.size()));
  room->GetPlayType() = options;
  room->SetClubID(options.m_comm().m_club_id());
  room->SetOfficialClubRoom(official);
  room->SetCreaterPayer(static_cast<int>(creator), static_cast<int>(creator));
  // Comes last, on a room that already has its id, options, club and payer.
  room->CreateRoom(0, static_cast<int>(creator), false);
  return room;
}

void BpRoomTest::Seat(BpRoom* room, FakePlayer* player, int seat, fund_type chips) {
  if (player->GetRoomObject() != room) Enter(player, room);
  ASSERT_EQ(0, room->SitDown(player, seat));
  std::string param = std::to_string(room->GetID());
  std::string agent = "0";
  // The chips go on the seat only after the debit is applied, so the table holds no chips that did
  // not leave a fund. A failed assertion returns from Seat alone; the caller runs on.
  ASSERT_EQ(
      MoneyOutcome::kApplied,
      player->update_club_fund(-chips, room->GetClubID(), chips, BigPineaRoom::kPlayType, 0, 3,
                               param, agent));
  MaJiangSeatData* data = room->GetSeatData(seat);
  data->final_score_ = chips;
  data->seat_state_ = SeatData::emStatus_SitDown;
}

BpRoom* BpRoomTest::SeatedRoom(int players, int seats) {
  BpRoom* room = OpenRoom(Options(seats));
  room->SetRandomSource(deck_);
  // At() therefore answers for the room seated last.
  seated_.clear();
  for (int i = 0; i < players; ++i) {
    FakePlayer* player = Player(kCreator + i);
    Seat(room, player, i + 1, 200);
    seated_.push_back(player);
  }
  return room;
}

// No card is dealt and no start is requested: seats, hands and the state of a running first hand
// are written directly. Seat 2 with the default first_mid is player 2002. A seat in hands without
// a stack makes stacks.at throw.
BpRoom* BpRoomTest::HandToSettle(const proto::CProtoPlayType& options,
                                 const std::map<int, HandStrengthBp>& hands,
                                 const std::map<int, fund_type>& stacks, uid_type creator,
                                 uid_type first_mid) {
  ledger_.SetFund(static_cast<int>(creator), kClub, 1000);
  BpRoom* room = OpenRoom(options, creator);
  for (const auto& [seat, hand] : hands) {
    Seat(room, Player(first_mid + seat), seat, stacks.at(seat));
    room->GetSeatData(seat)->status_.set(SeatData::emStatus_Ready);
    room->seat_hs[seat] = hand;
  }
  room->liveplayers_ = static_cast<int>(hands.size());
  room->room_state_ = RoomInterface::emRoomState_Playing;
  room->game_state_ = RoomInterface::Playing;
  room->game_count_ = 1;
  return room;
}

// The start is sent as kCreator, so it suits rooms that player created and is in.
void BpRoomTest::StartRoom(BpRoom* room) {
  ASSERT_EQ(0, Send(core_.GetPlayer(kCreator), proto::ReqStartNewGame,
                    proto::CProtoReqStartNewGame()));
  (void)room;
}

proto_bigpinea::CProtoReqUserPlaceCards BpRoomTest::Placement(
    const std::vector<std::pair<int, std::string>>& items) {
  proto_bigpinea::CProtoReqUserPlaceCards req;
  for (const auto& [row, card] : items) {
    auto* item = req.add_m_roadcards();
    item->set_m_roadid(row);
    item->set_m_card(card);
  }
  return req;
}

std::vector<std::string> BpRoomTest::DealtHand(FakePlayer* player) {
  // Kept in a local so that both iterators below run over the same message.
  auto deal = player->Last<proto_bigpinea::CProtoRspShowCardBP>(proto_bigpinea::RspShowCardBP);
  return {deal.m_holdcard().begin(), deal.m_holdcard().end()};
}

// Streets must come in order from 1, which resets the middle count. Streets 2 and 3 put four cards
// in the middle, street 4 one in the middle and one in front, and street 5 two in front, filling
// rows of 5 and 3.
int BpRoomTest::PlaceDeal(FakePlayer* player, int street) {
  std::vector<std::string> hand = DealtHand(player);
  std::vector<std::pair<int, std::string>> items;
  if (street == 1) {
    middle_placed_[player->GetUID()] = 0;
    for (const std::string& card : hand) items.emplace_back(3, card);
  } else {
    int& middle = middle_placed_[player->GetUID()];
    // The third card is left out of the request, which is how it is discarded.
    for (size_t i = 0; i < 2 && i < hand.size(); ++i) {
      items.emplace_back(middle < 5 ? 2 : 1, hand[i]);
      if (middle < 5) ++middle;
    }
  }
  return Send(player, proto_bigpinea::ReqUserPlaceCards, Placement(items));
}

}  // namespace roomtest
