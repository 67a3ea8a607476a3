// The hold'em and Omaha moves a session makes now and then, when the table is where they can
// happen: what play seldom brings about by itself, and the requests clients send beside the
// turn's move at the moments they are meant for.

#include "Common/dezhou.pb.h"
#include "Common/game_client.pb.h"
#include "dezhou/DeZhouRoom.h"
#include "fuzz_await.h"
#include "fuzz_session.h"
#include "fuzz_site.h"
#include "fuzz_world.h"
#include "src/PlayerInterface.h"
#include "src/RoomInterface.h"
#include "src/SeatData.h"
#include "src/Table.h"

namespace dispatchfuzz {
namespace {

// The odds of each move at a request where it can happen (one in so many): a folded player
// with chips in the hand stands up, the manager dismisses a table while it holds the stake of
// a seat left that way, or at any time so that the session goes on at a table of other options.
constexpr int kStandUpOdds = 30;
constexpr int kDismissOdds = 100;
constexpr int kNewTableOdds = 1500;
// While an insurance offer is open: the creator pauses, a player still in the hand asks to
// stand up or leave.
constexpr int kInsurancePauseOdds = 12;
constexpr int kInsuranceLeaveOdds = 8;
// While a turn is under way: the creator pauses (before the first turn is offered, more
// often), a player whose turn it is not chooses his action ahead; a folded player shows a card;
// a player of the hand looks up a hand played before.
constexpr int kPauseOdds = 200;
constexpr int kEarlyPauseOdds = 20;
constexpr int kPreActionOdds = 40;
constexpr int kFoldCardOdds = 25;
constexpr int kHistoryOdds = 80;
// The player whose move is awaited comes back into the room, as a client that lost its link
// does, and is shown his turn or his insurance offer again.
constexpr int kRejoinOdds = 60;

// The input's index of `player`; -1 for somebody else.
int IndexOf(PlayerInterface* player) {
  const long long index = static_cast<long long>(player->GetUID()) - kFirstMid;
  return index >= 0 && index < kPlayerCount ? static_cast<int>(index) : -1;
}

// The player of a seat dealt into the running hand, as the input's index; -1 when the seat is
// not in the hand or its player is not one of the six.
int HandPlayer(Seat* seat) {
  if (seat->data_ == nullptr || seat->poker_data_ == nullptr ||
      seat->poker_data_->holdpoker_.empty() || seat->data_->player_ == nullptr) {
    return -1;
  }
  return IndexOf(seat->data_->player_);
}

}  // namespace

bool SessionDriver::Departure(World& world, Request* request) {
  auto* room = dynamic_cast<DeZhouRoom*>(world.Table());
  if (room == nullptr) return false;
  for (int no = 1; Seat* seat = room->GetSeat(no); ++no) {
    if (seat->data_ == nullptr || seat->poker_data_ == nullptr || !room->SeatHoldsHandStake(seat)) {
      continue;
    }
    PlayerInterface* player = seat->data_->player_;
    // A stake whose player left: the dismissal cuts the hand and owes it back to him. The
    // empty body names the table.
    if (player == nullptr && Below(kDismissOdds) == 0) {
      *request = Make(1140, kManager);
      request->body.clear();
      return true;
    }
    if (player == nullptr || seat->poker_data_->m_data_dz.m_iGiveUp == 0) continue;
    const int index = IndexOf(player);
    if (index >= 0 && Below(kStandUpOdds) == 0) {
      *request = Make(proto::ReqPlayerSitUp, index);
      return true;
    }
  }
  return false;
}

bool SessionDriver::Aside(World& world, Request* request) {
  auto* room = dynamic_cast<DeZhouRoom*>(world.Table());
  if (room == nullptr) return false;
  const int owner = world.TableOwner();
  // The remaining board offered after a fold-out: a player of the hand buys the view in its
  // few seconds, no time passing.
  for (int player = 0; player < kPlayerCount; ++player) {
    const uint64_t offered =
        world.view().When(World::Mid(player), proto_dezhou::NotifyCanShowRemainCard);
    if (offered <= remain_offer_seen_) continue;
    remain_offer_seen_ = offered;
    if (Below(2) == 0) {
      *request = Make(proto_dezhou::ReqShowRemainCard, player);
      return true;
    }
  }
  if (Below(kNewTableOdds) == 0) {
    *request = Make(1140, kManager);
    request->body.clear();
    return true;
  }
  // A paused table: the creator goes on, or somebody else tries to; else the moves sent
  // meanwhile are refused until the pause runs out.
  if (room->GetRoomState() == RoomInterface::emRoomState_Pause && Below(3) == 0) {
    *request = Make(proto_dezhou::ReqContinueGame, Below(3) == 0 ? 1 + Below(3) : owner, 1000);
    if (request->player == owner) request->sender = Sender::kOwner;
    return true;
  }
  if (room->GetRoomState() != RoomInterface::emRoomState_Playing) return false;
  const int awaited = AwaitedNow(world, 0);
  if (awaited >= 0 && Below(kRejoinOdds) == 0) {
    *request = Make(proto::ReqJoinRoom, awaited);
    return true;
  }
  bool insurance = false;
  for (int player = 0; player < kPlayerCount; ++player) {
    insurance = insurance || InsuranceOffered(world, player);
  }
  const bool turn = room->TurnUnderWay();
  const int pause_odds = insurance                                        ? kInsurancePauseOdds
                         : turn && !room->TurnOffered(room->GetActivePlayer()) ? kEarlyPauseOdds
                                                                             : kPauseOdds;
  if ((insurance || turn) && Below(pause_odds) == 0) {
    *request = Make(proto_dezhou::ReqPauseGame, owner);
    request->sender = Sender::kOwner;
    return true;
  }
  for (int no = 1; Seat* seat = room->GetSeat(no); ++no) {
    const int player = HandPlayer(seat);
    if (player < 0) continue;
    if (Below(kHistoryOdds) == 0) {
      *request = Make(proto_dezhou::ReqTextGuide, player);
      return true;
    }
    const bool folded = seat->poker_data_->m_data_dz.m_iGiveUp != 0;
    if (folded && Below(kFoldCardOdds) == 0) {
      *request = Make(proto_dezhou::ReqShowFoldCard, player);
      return true;
    }
    if (folded) continue;
    if (insurance && Below(kInsuranceLeaveOdds) == 0) {
      *request = Make(Below(2) == 0 ? proto::ReqPlayerSitUp : proto::ReqLeaveDesk, player);
      return true;
    }
    if (turn && no != room->GetActivePlayer() && Below(kPreActionOdds) == 0) {
      *request = Make(proto_dezhou::ReqPreOprationDZ, player);
      return true;
    }
  }
  return false;
}

}  // namespace dispatchfuzz
