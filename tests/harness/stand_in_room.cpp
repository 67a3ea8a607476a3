/*
 * Runs a GameRoom that has no hands and notes what is asked of it. Timers reach OnTimer through
 * the handler Init installs, and messages reach OnMessage; both record first and then run the
 * test's hook, if one is set. SeatPlayer and StandUp are the pair that keep the seat record, the
 * seated-player map and the player object in step, and Leave and Kick free the seat through
 * StandUp. ClearRoom and BroadDismissStatus log a step and let GameRoom do the work.
 */
#include "harness/stand_in_room.h"

#include "src/PlayerInterface.h"

namespace roomtest {

StandInRoom::StandInRoom(int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios,
                         RoomTimer* room_timer)
    : GameRoom(roomid, cfg, ios, room_timer) {}

void StandInRoom::Init(KickCallBackFun& call, TaskSystem*) {
  table_->CreateSeatRecords();
  // The handler captures this, so it must not be called once the room is gone.
  event_alarm_handler_ = [this](std::shared_ptr<vantor2::timer2::TimerContext> ctx) {
    OnTimer(ctx);
  };
  GameRoom::Init(call);
}

void StandInRoom::OnTimer(const std::shared_ptr<vantor2::timer2::TimerContext>& ctx) {
  // The cast is unchecked: every context that reaches this handler has to be an EventTimerContext.
  const auto& timer = static_cast<const EventTimerContext&>(*ctx);
  fired.push_back(Fired{timer.type_, timer.seat_no_});
  // Holding the shared pointer keeps the context alive after the timer is done, until the next one
  // fires; it is set before the hook, which may read it.
  last_fired_context = ctx;
  if (on_timer) on_timer(timer);
}

void StandInRoom::CreateRoom(int robot_count, int mid, bool limit_free) {
  steps.push_back("CreateRoom");
  // A mid of zero or less is stored as 0, no creator.
  creater_mid_ = mid > 0 ? static_cast<uid_type>(mid) : 0;
  robot_count_ = robot_count;
  limit_free_ = limit_free;
  create_room_time_ = Now();
  room_state_ = emRoomState_Wait;
  GenerateDeskID();
  RaiseEvent(RoomListener::CREATE_ROOM, nullptr);
}

void StandInRoom::ClearRoom(bool notify, bool stop_server) {
  steps.push_back("ClearRoom");
  GameRoom::ClearRoom(notify, stop_server);
}

void StandInRoom::RoomClean() {
  steps.push_back("RoomClean");
  ClearSessionData();
}

int32_t StandInRoom::Leave(PlayerInterface* player) {
  StandUp(player);
  return GameRoom::Leave(player);
}

void StandInRoom::BroadDismissStatus(int type, int exp_seat) {
  steps.push_back("BroadDismissStatus " + std::to_string(type));
  GameRoom::BroadDismissStatus(type, exp_seat);
}

int StandInRoom::OnMessage(PlayerInterface* player, int cmd, google::protobuf::Message* msg) {
  // A null player is recorded as mid 0 and a null message as an empty type.
  offered.push_back(Offered{player != nullptr ? player->GetUID() : 0, cmd,
                            msg != nullptr ? msg->GetTypeName() : std::string()});
  return on_message ? on_message(player, cmd, msg) : -1;
}

int32_t StandInRoom::Kick(uid_type mid, bool) {
  // Logged before the lookup, so a kick of someone who is not in the room shows in the steps too.
  steps.push_back("Kick " + std::to_string(mid));
  PlayerInterface* player = GetPlayer(mid);
  if (player == nullptr) return -1;
  // The result is ignored, since a player without a seat can be kicked as well.
  StandUp(player);
  if (kickcallback_) kickcallback_(player, true);
  return 0;
}

bool StandInRoom::SeatPlayer(PlayerInterface* player, int seat_no, fund_type chips) {
  MaJiangSeatData* data = GetSeatData(seat_no);
  // All refusals come before the first change, so false means that nothing moved. Seat number 0
  // stands for a player without a seat.
  if (data == nullptr || data->player_ != nullptr || player->GetSeat() != 0) return false;
  data->player_ = player;
  data->final_score_ = chips;
  data->seat_state_ = SeatData::emStatus_SitDown;
  // The Ready bit is what makes GetJoinGamePlayers count him.
  data->status_.set(SeatData::emStatus_Ready);
  data->sitdown_time_ = Now();
  players_[player->GetUID()] = player;
  player->SitDown(seat_no);
  player->SetSitDown(PlayerInterface::Sit_Down);
  return true;
}

bool StandInRoom::StandUp(PlayerInterface* player) {
  MaJiangSeatData* data = GetSeatData(table_->At(player->GetSeat()));
  // Checks that the seat really is this player's, so another's seat is never cleared.
  if (data == nullptr || data->player_ != player) return false;
  data->player_ = nullptr;
  data->final_score_ = 0;
  data->seat_state_ = SeatData::emStatus_Empty;
  data->status_.reset();
  players_.erase(player->GetUID());
  player->SitUp();
  player->SetSitDown(PlayerInterface::Sit_Up);
  return true;
}

fund_type StandInRoom::ChipsOnTable() {
  fund_type chips = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    if (it->data_ != nullptr && it->data_->player_ != nullptr) chips += it->data_->final_score_;
  }
  return chips;
}

int StandInRoom::GetJoinGamePlayers() {
  int joined = 0;
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    const MaJiangSeatData* data = it->data_.get();
    if (data != nullptr && data->player_ != nullptr &&
        data->status_.test(SeatData::emStatus_Ready)) {
      ++joined;
    }
  }
  return joined;
}

}  // namespace roomtest
