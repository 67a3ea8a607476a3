/*
 * Arms and cancels a room's timers on a service that it shares with other rooms, and passes each
 * one due to event_alarm_handler_. NewTimer stamps a timer with the room number and the current
 * timer_session_, and OnRoomTimer compares both before the handler runs. The tax and robot gold
 * counters are emptied by reading them, so each amount is collected once. Desk ids and Now() take
 * their time from the timer service's clock, or from the system clock when the room has no
 * service.
 */
#include "src/GameRoomBase.h"

#include "Common/func_log.h"
#include "src/PlayerInterface.h"

GameRoomBase::GameRoomBase(int32_t roomid, const RoomInfo& cfg, boost::asio::io_service& ios,
                           RoomTimer* room_timer)
    : RoomBase(roomid, cfg),
      roomcfg_(cfg),
      ios_(ios),
      room_timer_(room_timer),
      poker_card_generator_(CardGeneratorSSS::POKER_CARD_GENERATOR),
      self_(std::make_shared<GameRoomBase*>(this)) {}

GameRoomBase::~GameRoomBase() = default;

chips_type GameRoomBase::CollectTaxes() {
  const chips_type taxes = taxation_count_;
  taxation_count_ = 0;
  return taxes;
}

chips_type GameRoomBase::CollectRobotGoldIncr() {
  const chips_type incr = robot_gold_incr_;
  robot_gold_incr_ = 0;
  return incr;
}

int32_t GameRoomBase::NewTimer(long ms, RoomTimerContext::TimerType type, Seat* seat) {
  if (room_timer_ == nullptr) {
    FLOG(ERROR) << "no room timer, roomid:" << roomid_ << ",type:" << type;
    return -1;
  }
  std::weak_ptr<GameRoomBase*> room = self_;
  auto trigger = [room](std::shared_ptr<vantor2::timer2::TimerContext> ctx) {
    if (auto alive = room.lock()) (*alive)->OnRoomTimer(ctx);
  };
  int32_t result = room_timer_->NewTimer(ms, trigger, roomid_, type, seat, timer_session_);
  if (result != 0) {
    // Live already: cancelled and armed again, so the new delay counts. Refused (a delay below
    // 1 ms): the live one is only cancelled.
    CancelTimer(type, seat);
    if (result == -2)
      result = room_timer_->NewTimer(ms, trigger, roomid_, type, seat, timer_session_);
  }
  return result;
}

bool GameRoomBase::CancelTimer(RoomTimerContext::TimerType type, Seat* seat) {
  if (room_timer_ == nullptr) return false;
  return room_timer_->CancelTimer(EventTimerContext(nullptr, roomid_, type, seat));
}

std::size_t GameRoomBase::CancelAllTimers() {
  // Raised before the cancelling and even without a timer service: a trigger already on its way
  // still carries the old number, and OnRoomTimer drops it.
  ++timer_session_;
  return room_timer_ == nullptr ? 0 : room_timer_->CancelRoomTimers(roomid_);
}

void GameRoomBase::OnRoomTimer(const std::shared_ptr<vantor2::timer2::TimerContext>& ctx) {
  const auto& timer = static_cast<const RoomTimerContext&>(*ctx);
  if (timer.session_ != timer_session_ || timer.room_ != roomid_) {
    FLOG(ERROR) << "stale timer dropped, roomid:" << roomid_ << ",timer_room:" << timer.room_
                << ",type:" << timer.type_;
    return;
  }
  if (event_alarm_handler_) event_alarm_handler_(ctx);
}

void GameRoomBase::GenerateDeskID() {
  // Going through uint32_t keeps a negative number from sign-extending into the upper half, which
  // holds the seconds.
  const uint64_t room = static_cast<uint32_t>(roomid_);
  const uint64_t previous = static_cast<uint64_t>(desk_guid_);
  uint64_t second = static_cast<uint64_t>(Now());
  // If the previous id was made at second 1000, a call at 1000, or at 990 after the clock was set
  // back, is not above it for the same room number, so 1001 is used.
  if ((second << 32) + room <= previous) second = (previous >> 32) + 1;
  desk_guid_ = static_cast<int64_t>((second << 32) + room);
}

bool GameRoomBase::HasRealPlayer() {
  for (auto it = table_->begin(); it != table_->end(); ++it) {
    const MaJiangSeatData* data = it->data_.get();
    if (data != nullptr && data->player_ != nullptr && !IsRobot(data->player_)) return true;
  }
  return false;
}

time_t GameRoomBase::Now() const {
  return room_timer_ != nullptr ? room_timer_->clock().WallNow() : RoomClock::System().WallNow();
}

void GameRoomBase::SetRandomSource(RandomSource& random) {
  poker_card_generator_.SetRandomSource(random);
}
