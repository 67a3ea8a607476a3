#include "fuzz_holdem_shapes.h"

#include <string>
#include <vector>

#include "Common/dezhou.pb.h"
#include "dezhou/HoldemBets.h"
#include "fuzz_choices.h"
#include "fuzz_world.h"
#include "src/PlayerInterface.h"
#include "src/RoomInterface.h"
#include "src/SeatData.h"
#include "src/Table.h"

namespace dispatchfuzz {
namespace {

// The cards the sender was dealt in the running hand at his seat; none when he has no seat.
std::vector<std::string> HoleCards(World& world, int player) {
  std::vector<std::string> names;
  RoomInterface* room = player >= 0 ? world.RoomOfPlayer(player) : nullptr;
  const int seat_no = room != nullptr ? world.PlayerOf(player)->GetSeat() : 0;
  Seat* seat = seat_no > 0 ? room->GetSeat(seat_no) : nullptr;
  if (seat == nullptr || seat->poker_data_ == nullptr) return names;
  for (const CardPtr& card : seat->poker_data_->holdpoker_) names.push_back(card->getName());
  return names;
}

// One of the sender's cards shown (a quarter of the time hidden again), one in eight a card
// he does not hold.
void ShapeFoldCard(World& world, int player, Choices& c,
                   proto_dezhou::CProtoReqShowFoldCard* out) {
  const std::vector<std::string> cards = HoleCards(world, player);
  const int index = c.Pick(4);
  const bool held = !cards.empty() && c.Pick(8) != 0;
  out->set_m_index(index);
  out->set_m_card(held ? cards[static_cast<size_t>(index) % cards.size()] : "Ah");
  out->set_m_type(c.Pick(4) == 0 ? 0 : 1);
}

// A hand of those dealt so far (every table's hands counted), one in eight the next one or
// none.
void ShapeHistory(World& world, Choices& c, proto_dezhou::CProtoReqTextGuide* out) {
  const auto& sent = world.view().sent();
  const auto hands = sent.find(proto_dezhou::NotifyStartGameDZ);
  const int dealt = hands == sent.end() ? 0 : static_cast<int>(hands->second);
  if (dealt == 0 || c.Pick(8) == 0) {
    out->set_game_count(c.Flag() ? 0 : dealt + 1);
    return;
  }
  out->set_game_count(1 + c.Pick(dealt));
}

// Any of the pre-chosen actions, the one that calls whatever is asked most often, one in
// eight a kind there is not.
void ShapePreAction(Choices& c, proto_dezhou::CProtoReqPreOprationDZ* out) {
  const std::vector<int> kinds = {holdem::kPreCallAny, holdem::kPreCheck, holdem::kPreCall,
                                  holdem::kPreCheckOrFold, holdem::kPreNone};
  out->set_m_ipreoptype(c.Pick(8) == 0 ? c.OneOf(std::vector<int>{5, -1}) : c.Likely(kinds));
}

}  // namespace

bool ShapeHoldemRequest(World& world, int player, int cmd, Choices& choices,
                        google::protobuf::Message* out) {
  switch (cmd) {
    case proto_dezhou::ReqShowFoldCard:
      ShapeFoldCard(world, player, choices, static_cast<proto_dezhou::CProtoReqShowFoldCard*>(out));
      return true;
    case proto_dezhou::ReqTextGuide:
      ShapeHistory(world, choices, static_cast<proto_dezhou::CProtoReqTextGuide*>(out));
      return true;
    case proto_dezhou::ReqPreOprationDZ:
      ShapePreAction(choices, static_cast<proto_dezhou::CProtoReqPreOprationDZ*>(out));
      return true;
    default:
      return false;
  }
}

}  // namespace dispatchfuzz
