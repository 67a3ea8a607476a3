#include "fuzz_await.h"

#include <algorithm>

#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "bigpinea/BigPineaRoom.h"
#include "dezhou/DeZhouRoom.h"
#include "fuzz_world.h"
#include "hundred/HundredRoom.h"
#include "lottery/LotteryMgr.h"
#include "lottery/LotteryRoom.h"
#include "src/PlayerInterface.h"
#include "src/SeatData.h"
#include "src/Table.h"

namespace dispatchfuzz {
namespace {

constexpr long long kWaitStepMs = 250;
constexpr long long kLongestWaitMs = 60 * 1000;

// The input's index of the player in `seat`; -1 for an empty seat or somebody else.
int PlayerIn(RoomInterface* room, int seat) {
  Seat* s = room->GetSeat(seat);
  if (s == nullptr || s->data_ == nullptr || s->data_->player_ == nullptr) return -1;
  const long long index = static_cast<long long>(s->data_->player_->GetUID()) - kFirstMid;
  return index >= 0 && index < kPlayerCount ? static_cast<int>(index) : -1;
}

// A hold'em or Omaha player with an insurance offer he has not answered in this hand, else
// the seat whose turn is offered.
int HoldemAwaited(World& world) {
  auto* room = dynamic_cast<DeZhouRoom*>(world.Table());
  if (room == nullptr) return -1;
  for (int player = 0; player < kPlayerCount; ++player) {
    if (InsuranceOffered(world, player)) return player;
  }
  const int seat = room->GetCurrentSeat();
  return room->TurnUnderWay() && room->TurnOffered(seat) ? PlayerIn(room, seat) : -1;
}

// A Big Pineapple seat of the running hand holding dealt cards it has not placed, the seat on
// turn first.
int BigPineappleAwaited(World& world) {
  auto* room = dynamic_cast<BigPineaRoom*>(world.Table());
  if (room == nullptr || room->GetHandPhase() != BigPineaRoom::BettingRound::Playing) return -1;
  auto placing = [room](int seat) {
    PokerData* data = room->GetPokerData(seat);
    if (data == nullptr || !GameRoom::NewIsValidSeat(room->GetSeat(seat))) return false;
    const DataOfBigPinea& bp = data->m_data_bp;
    return !bp.handler_round_flag && !bp.handler_show_card && !bp.handler_cards.empty();
  };
  if (placing(room->GetActivePlayer())) return PlayerIn(room, room->GetActivePlayer());
  for (int seat = 1; seat <= room->SeatCount(); ++seat) {
    if (placing(seat)) return PlayerIn(room, seat);
  }
  return -1;
}

bool BettingOpen(World& world) {
  if (world.play_type() == kHundred) {
    auto* room = dynamic_cast<HundredRoom*>(world.Table());
    return room != nullptr && room->game_step() == HundredRoom::emGs_Betting;
  }
  if (world.lottery() == nullptr) return false;
  auto room = world.lottery()->GetClubRoom(kOfficialClub);
  if (room == nullptr) return false;
  const int state = room->GetGameState();
  return state == LotteryRoom::Betting1 || state == LotteryRoom::Betting2 ||
         state == LotteryRoom::Betting3;
}

}  // namespace

bool InsuranceOffered(World& world, int player) {
  // An offer lives as long as its hand and its player's place in the room: a hand settled or
  // cut off by the room's end, or a player who left or joined another room since, leaves his
  // last offer behind unanswered for good.
  if (world.Table() == nullptr || world.RoomOfPlayer(player) != world.Table()) return false;
  const int mid = World::Mid(player);
  const uint64_t offered = world.view().When(mid, proto_dezhou::NotifyInsuranceInfo);
  return offered != 0 &&
         offered > std::max({world.view().When(mid, proto_dezhou::RspBuyInsurance),
                             world.view().When(mid, proto_dezhou::NotifyInsurancePayment),
                             world.view().When(mid, proto_dezhou::NotifyStartGameDZ),
                             world.view().When(mid, proto_dezhou::NotifyCalScoreDZ),
                             world.view().When(mid, proto::RspJoinRoom)});
}

bool ApplicationPending(PlayerInterface* player) {
  if (player == nullptr) return false;
  const PlayerInterface::PlayerStatInfo* last = player->getStatInfo(player->get_apply_time());
  return last != nullptr && last->state == PlayerInterface::Player_Apply;
}

int AwaitedNow(World& world, int preferred) {
  switch (world.play_type()) {
    case kHoldem:
    case kOmaha:
      return HoldemAwaited(world);
    case kBigPineapple:
      return BigPineappleAwaited(world);
    default:
      return BettingOpen(world) ? preferred : -1;
  }
}

int AwaitedPlayer(World& world, int preferred) {
  for (long long waited = 0;; waited += kWaitStepMs) {
    const int player = AwaitedNow(world, preferred);
    if (player >= 0 || waited >= kLongestWaitMs ||
        (world.Table() == nullptr && world.lottery() == nullptr)) {
      return player;
    }
    world.Advance(kWaitStepMs);
  }
}

}  // namespace dispatchfuzz
