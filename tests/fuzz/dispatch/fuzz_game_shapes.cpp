#include "fuzz_game_shapes.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "Common/bigpinea.pb.h"
#include "Common/decimal_double.h"
#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "Common/hundred.pb.h"
#include "Common/lottery.pb.h"
#include "fuzz_await.h"
#include "fuzz_choices.h"
#include "fuzz_openings.h"
#include "fuzz_world.h"
#include "hundred/HundredRoom.h"
#include "src/PlayerInterface.h"
#include "src/RoomInterface.h"
#include "src/SeatData.h"
#include "src/Table.h"

namespace dispatchfuzz {
namespace {

fund_type Amount(const std::string& text) { return fund_type(std::atof(text.c_str())); }

// An amount from `low` to `high` in 255 steps.
std::string Between(fund_type low, fund_type high, int step) {
  if (high < low) return low.str(1);
  return (low + (high - low) * fund_type(step / 255.0)).str(1);
}

// A raise: the smallest raise, all in (twice as likely: all-ins bring insurance), a call's
// amount, one of the offered presets, an amount in between, or just outside the offered range.
void ShapeRaise(World& world, int player, Choices& c, proto_dezhou::CProtoReqDoubleDZ* out) {
  proto_dezhou::CProtoRspUserOperationDZ offer;
  std::vector<std::string> amounts = {"2", "1", "0"};
  if (player >= 0 &&
      world.view().Last(World::Mid(player), proto_dezhou::RspUserOperationDZ, &offer)) {
    const fund_type low = Amount(offer.m_sfactor());
    const fund_type high = Amount(offer.m_efactor());
    amounts = {offer.m_sfactor(),           offer.m_efactor(),
               offer.m_efactor(),           Between(low, high, c.Pick(256)),
               offer.m_ifactor(),           (low - fund_type(0.1)).str(1),
               (high + fund_type(1)).str(1)};
    for (const auto& preset : offer.m_curop()) amounts.push_back(preset.factor());
  }
  out->set_m_ifactor(c.OneOf(amounts));
}

// An answer to the sender's last insurance offer: declined a quarter of the time, else a
// purchase on some of its pots of the least, the break-even or the most amount, one in
// between, nothing or too much.
void ShapeInsurance(World& world, int player, Choices& c,
                    proto_dezhou::CProtoReqBuyInsurance* out) {
  out->set_type(c.Pick(4) == 0 ? 0 : 1);
  proto_dezhou::CProtoNotifyInsuranceInfo offer;
  if (out->type() == 0 || player < 0 ||
      !world.view().Last(World::Mid(player), proto_dezhou::NotifyInsuranceInfo, &offer)) {
    return;
  }
  int total = 0;
  for (const auto& pot : offer.item()) {
    if (c.Pick(4) == 0) continue;
    const int least = pot.min_score();
    const int even = static_cast<int>(Amount(pot.baoben_score()).GetValue());
    const int most = static_cast<int>(Amount(pot.max_score()).GetValue());
    const std::vector<int> amounts = {
        even, most, least, least + (most - least) * c.Pick(256) / 255, 0, most + 1};
    auto* item = out->add_item();
    item->set_pot_index(pot.pot_index());
    item->set_buy_amount(c.OneOf(amounts));
    total += item->buy_amount();
  }
  if (c.Pick(4) != 0) out->set_total_amount(total);
}

// A card's rank, 2 to 14 (ace high).
int Rank(const std::string& card) {
  static const std::string kFaces = "23456789TJQKA";
  const size_t at = card.empty() ? std::string::npos : kFaces.find(card[0]);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 2;
}

// The row a player who plays for fantasy land puts `card` in: a queen or better in front while
// it holds nothing else (or its pair), a card that pairs a row's card into that row, the
// others from the back up; a row without room is passed over.
int AimedRow(const std::string& card, const std::map<int, std::vector<std::string>>& rows,
             const std::map<int, int>& room) {
  auto open = [&room](int row) { return room.at(row) > 0; };
  auto pairs = [&rows, &card](int row) {
    for (const std::string& other : rows.at(row)) {
      if (Rank(other) == Rank(card)) return true;
    }
    return false;
  };
  if (Rank(card) >= 12 && open(1) && (rows.at(1).empty() || pairs(1))) return 1;
  for (int row : {3, 2}) {
    if (open(row) && pairs(row)) return row;
  }
  for (int row : {3, 2, 1}) {
    if (open(row)) return row;
  }
  return 3;
}

// The cards a player was last dealt and his rows as they stood then: each row's cards, and
// the room left in it (front 1 holds three, middle 2 and back 3 five each).
struct Deal {
  std::vector<std::string> cards;
  std::map<int, int> room = {{1, 3}, {2, 5}, {3, 5}};
  std::map<int, std::vector<std::string>> rows = {{1, {}}, {2, {}}, {3, {}}};
};

// False when `player` (-1: another server) was dealt nothing yet.
bool LastDeal(World& world, int player, Deal* out) {
  proto_bigpinea::CProtoRspShowCardBP deal;
  if (player < 0 || !world.view().Last(World::Mid(player), proto_bigpinea::RspShowCardBP, &deal)) {
    return false;
  }
  out->cards.assign(deal.m_holdcard().begin(), deal.m_holdcard().end());
  for (const auto& row : deal.m_roadinfo()) {
    out->room[row.m_roadid()] -= row.m_cards_size();
    out->rows[row.m_roadid()].assign(row.m_cards().begin(), row.m_cards().end());
  }
  return true;
}

// How many of `dealt` cards a placement places: on the first street all five, on the later
// ones all but the one discarded, in a fantasy hand thirteen.
size_t Placed(size_t dealt) { return dealt >= 13 ? 13 : dealt == 5 ? 5 : dealt - 1; }

void Place(int row, const std::string& card, proto_bigpinea::CProtoReqUserPlaceCards* out) {
  auto* item = out->add_m_roadcards();
  item->set_m_roadid(row);
  item->set_m_card(card);
}

bool ByRankDown(const std::string& a, const std::string& b) { return Rank(a) > Rank(b); }

// A placement of the cards the sender was last dealt. Half of the placements aim for fantasy
// land (AimedRow, the lowest card discarded), the others put each card into a row with room
// at random, one in sixteen anywhere.
void ShapePlacement(World& world, int player, Choices& c,
                    proto_bigpinea::CProtoReqUserPlaceCards* out) {
  Deal deal;
  if (!LastDeal(world, player, &deal)) return;
  std::vector<std::string>& cards = deal.cards;
  const bool aimed = c.Flag();
  if (aimed) std::stable_sort(cards.begin(), cards.end(), ByRankDown);
  const size_t placed = Placed(cards.size());
  while (cards.size() > placed && !cards.empty()) {
    cards.erase(aimed ? cards.end() - 1 : cards.begin() + c.Pick(static_cast<int>(cards.size())));
  }
  for (const std::string& card : cards) {
    std::vector<int> open;
    for (const auto& [row, left] : deal.room) {
      if (left > 0) open.push_back(row);
    }
    int row = aimed                             ? AimedRow(card, deal.rows, deal.room)
              : open.empty() || c.Pick(16) == 0 ? c.Pick(5)
                                                : c.OneOf(open);
    --deal.room[row];
    deal.rows[row].push_back(card);
    Place(row, card, out);
  }
}

// Stakes on one to three areas, in the table's chip values (one in eight elsewhere or odd).
void ShapeHundredStake(World& world, int player, Choices& c,
                       proto_hundred::CProtoReqUserBetting* out) {
  auto* room = dynamic_cast<HundredRoom*>(player >= 0 ? world.RoomOfPlayer(player) : nullptr);
  std::vector<int> chips = {1, 10, 100};
  if (room != nullptr && !room->chip_values().empty()) chips = room->chip_values();
  int total = 0;
  for (int n = 1 + c.Pick(3); n > 0; --n) {
    auto* stake = out->add_m_betinfo();
    const bool odd = c.Pick(8) == 0;
    stake->set_position(odd ? c.OneOf(std::vector<int>{1, 6, 0, -1}) : 2 + c.Pick(4));
    const int amount = odd ? c.OneOf(std::vector<int>{0, -1, 7, 1000000}) : c.OneOf(chips);
    stake->set_bet(std::to_string(amount));
    total += amount;
  }
  out->set_m_total_bet(c.Pick(8) == 0 ? total + 1 : total);
}

// A bet on a hand type open for betting at the sender's last notice (one in eight any type).
void ShapeLotteryBet(World& world, int player, Choices& c,
                     proto_lottery::CProtoReqUserBetting* out) {
  proto_lottery::CProtoNotifyUserBetting open;
  std::vector<int> types = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  if (player >= 0 &&
      world.view().Last(World::Mid(player), proto_lottery::NotifyUserBetting, &open) &&
      open.enable_card_type_size() > 0) {
    types.assign(open.enable_card_type().begin(), open.enable_card_type().end());
  }
  out->set_card_type(c.Pick(8) == 0 ? c.OneOf(std::vector<int>{0, 11, -1, 99}) : c.OneOf(types));
  out->set_bet(c.OneOf(
      std::vector<std::string>{"10", "1", "5", "50", "100", "2", "0.5", "0", "-1", "100000"}));
}

// The creator's answer to a buy-in: mostly yes, for a player in the room of the table who is
// not seated yet, still applying, or waiting for a top-up of his seat (a held one among them)
// to be approved (another player one in eight).
void ShapeApproval(World& world, int player, Choices& c, proto::CProtoReqAckScoreBoard* out) {
  out->set_agree(c.Pick(4) == 0 ? 0 : 1);
  RoomInterface* table = world.Table();
  std::vector<int> applicants;
  for (int other = 0; table != nullptr && other < kPlayerCount; ++other) {
    if (other == player || world.RoomOfPlayer(other) != table) continue;
    const int seat = world.PlayerOf(other)->GetSeat();
    Seat* at = seat > 0 ? table->GetSeat(seat) : nullptr;
    if (at == nullptr || at->data_ == nullptr ||
        at->data_->seat_state_ == SeatData::emStatus_Applying ||
        ApplicationPending(world.PlayerOf(other))) {
      applicants.push_back(other);
    }
  }
  const int mid = applicants.empty() || c.Pick(8) == 0 ? World::Mid(c.Pick(kPlayerCount))
                                                       : World::Mid(c.OneOf(applicants));
  out->set_mid(mid);
}

// A gift: to a player seated in the sender's room (the sender himself too: in the
// hundred-player room the banker holds the only seat), any player one in eight.
void ShapeGift(World& world, int player, Choices& c, proto_dezhou::CProtoReqGiftGiving* out) {
  out->set_gift_id(c.OneOf(std::vector<int>{1, 2, 3, 0, -1}));
  RoomInterface* room = player >= 0 ? world.RoomOfPlayer(player) : nullptr;
  std::vector<int> seated;
  for (int other = 0; room != nullptr && other < kPlayerCount; ++other) {
    if (world.RoomOfPlayer(other) == room && world.PlayerOf(other)->GetSeat() > 0) {
      seated.push_back(other);
    }
  }
  out->set_player_id(seated.empty() || c.Pick(8) == 0 ? World::Mid(c.Pick(kPlayerCount))
                                                      : World::Mid(c.OneOf(seated)));
}

}  // namespace

std::string FoulingPlacement(World& world, int player) {
  Deal deal;
  if (!LastDeal(world, player, &deal)) return std::string();
  std::vector<std::string>& cards = deal.cards;
  std::stable_sort(cards.begin(), cards.end(), ByRankDown);
  cards.resize(std::min(cards.size(), Placed(cards.size())));
  proto_bigpinea::CProtoReqUserPlaceCards placement;
  for (const std::string& card : cards) {
    int row = 1;
    while (row < 3 && deal.room[row] == 0) ++row;
    --deal.room[row];
    Place(row, card, &placement);
  }
  std::string body;
  placement.SerializeToString(&body);
  return body;
}

std::string PersonaQuery(World& world) {
  auto* room = dynamic_cast<HundredRoom*>(world.Table());
  if (room == nullptr || room->personas().empty()) return std::string();
  const int banker = room->dealer_info().Playerid;
  proto_dezhou::CProtoReqPlayerInfo query;
  query.set_dst_mid(room->personas().count(banker) != 0 ? banker
                                                         : room->personas().begin()->first);
  return query.SerializeAsString();
}

bool ShapeGameRequest(World& world, int player, int cmd, Choices& choices,
                      google::protobuf::Message* out) {
  switch (cmd) {
    case proto::ReqCreateCsRoom:
      *static_cast<proto::CProtoReqCreateCsRoom*>(out) =
          Creation(world.play_type(), TableChoiceOf(choices.Pick(256)));
      return true;
    case proto::ReqAckScoreBoard:
      ShapeApproval(world, player, choices, static_cast<proto::CProtoReqAckScoreBoard*>(out));
      return true;
    case proto_dezhou::ReqDoubleDZ:
      ShapeRaise(world, player, choices, static_cast<proto_dezhou::CProtoReqDoubleDZ*>(out));
      return true;
    case proto_dezhou::ReqBuyInsurance:
      ShapeInsurance(world, player, choices,
                     static_cast<proto_dezhou::CProtoReqBuyInsurance*>(out));
      return true;
    case proto_bigpinea::ReqUserPlaceCards:
      ShapePlacement(world, player, choices,
                     static_cast<proto_bigpinea::CProtoReqUserPlaceCards*>(out));
      return true;
    case proto_dezhou::ReqGiftGiving:
      ShapeGift(world, player, choices, static_cast<proto_dezhou::CProtoReqGiftGiving*>(out));
      return true;
    case proto_hundred::ReqUserBetting:
      ShapeHundredStake(world, player, choices,
                        static_cast<proto_hundred::CProtoReqUserBetting*>(out));
      return true;
    case proto_lottery::ReqUserBetting:
      ShapeLotteryBet(world, player, choices,
                      static_cast<proto_lottery::CProtoReqUserBetting*>(out));
      return true;
    default:
      return false;
  }
}

}  // namespace dispatchfuzz
