/*
 * Keeps track of who is in the room and passes messages and events on to them and to the
 * listeners. Enter and Leave maintain all_players_ together with each player's own link to the
 * room, while players_ is only read here. Both sending loops work on a copied list, because the
 * calls they make can change the original.
 */
#include "src/RoomBase.h"

#include "Common/GwConnector.h"
#include "Common/func_log.h"
#include "src/PlayerInterface.h"

namespace {
constexpr int kHundredPlayType = 26;
constexpr int kHallEndPoint = 3;
}  // namespace

RoomBase::RoomBase(int32_t roomid, const roombasecfg_type& cfg)
    : table_(std::make_unique<Table>(static_cast<int32_t>(cfg.seat))), roombasecfg_(cfg) {
  roomid_ = roomid;
}

RoomBase::~RoomBase() = default;

int32_t RoomBase::Enter(PlayerInterface* player) {
  player->SetRoomObject(this);
  all_players_.emplace(player->GetUID(), player);
  return 0;
}

int32_t RoomBase::Leave(PlayerInterface* player) {
  player->SetRoomObject(nullptr);
  all_players_.erase(player->GetUID());
  // Raised after the removal, so a listener that calls GetPlayer no longer finds him and a
  // broadcast no longer reaches him; the pointer is still passed along in the event.
  RaiseEvent(RoomListener::LEAVE_ROOM, player);
  return 0;
}

PlayerInterface* RoomBase::GetPlayer(uid_type mid) {
  auto it = all_players_.find(mid);
  return it == all_players_.end() ? nullptr : it->second;
}

const std::map<uint32_t, PlayerInterface*>& RoomBase::GetPlayers() const {
  return roombasecfg_.type_id_ == kHundredPlayType ? all_players_ : players_;
}

Seat* RoomBase::GetSeat(int32_t seat) { return *table_->find(seat); }

void RoomBase::RegisterRoomEventObserver(RoomListener* listener) { observer_.push_back(listener); }

void RoomBase::sendAddTaskValue(int mid, int type, int value) {
  proto::CProtoReqAddTaskValue task;
  task.set_m_mid(mid);
  task.set_m_tasktype(type);
  task.set_m_taskvalue(value);
  GwConnector::getInstance()->BroadToServerByType(kHallEndPoint, proto::ReqAddTaskValue, &task);
}

void RoomBase::BroadMessage(int cmd, google::protobuf::Message* msg, PlayerInterface* exclude) {
  // A receiver may make players leave (and be freed) while being sent to: every receiver is
  // looked up again before its turn.
  std::vector<uint32_t> ids;
  ids.reserve(all_players_.size());
  for (const auto& entry : all_players_) ids.push_back(entry.first);
  for (uint32_t id : ids) {
    auto it = all_players_.find(id);
    if (it != all_players_.end() && it->second != exclude) it->second->SendProto(cmd, msg);
  }
}

void RoomBase::Signal(int32_t event, RoomListener::Context* ctx) {
  // Registering a listener during the loop may reallocate observer_, which would invalidate the
  // iteration without this copy.
  const std::vector<RoomListener*> listeners = observer_;
  for (RoomListener* listener : listeners) listener->OnEvent(event, ctx);
}

void RoomBase::RaiseEvent(int32_t event, PlayerInterface* player, int param, int param2) {
  // The context lives on this stack frame, so a listener must not keep the pointer after OnEvent
  // returns.
  RoomListener::Context ctx(this, player, param, param2, "");
  Signal(event, &ctx);
}
