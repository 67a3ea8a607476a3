/*
 * Arms, cancels and fires the rooms' timers on one shared queue, and keeps beside it a per-room
 * list of live names in armed_. Init must run first, since NewTimer refuses without a queue.
 * NewTimer lists a name once the queue has accepted the timer; firing and cancelling both take it
 * off again through Forget. CancelRoomTimers relies on that list, so it has to stay in step with
 * the queue.
 */
#include "src/RoomTimer.h"

#include <functional>
#include <vector>

#include "Common/func_log.h"
#include "src/Table.h"

EventTimerContext::EventTimerContext(AlarmHandler_type trigger, int32_t room, TimerType type,
                                     Seat* seat, uint32_t session)
    : RoomTimerContext(std::move(trigger), room, type, session),
      seat_(seat),
      seat_no_(seat != nullptr ? seat->no_ : Table::INVALID_SEAT) {}

// Seat pointer and session can stay empty here because neither Equal nor Hash reads them.
EventTimerContext::EventTimerContext(int32_t room, TimerType type, int32_t seat_no)
    : RoomTimerContext(nullptr, room, type, 0), seat_(nullptr), seat_no_(seat_no) {}

bool EventTimerContext::Equal(const vantor2::timer2::TimerContext* other) const {
  const auto* event = dynamic_cast<const EventTimerContext*>(other);
  return event != nullptr && event->type_ == type_ && event->room_ == room_ &&
         event->seat_no_ == seat_no_;
}

// Mixes the same three fields that Equal compares, so equal contexts hash alike and a probe finds
// the timer armed with a real seat. Where std::hash returns the number itself, room 2, kind 3,
// seat 1 gives (2 * 131 + 3) * 131 + 1 = 34716.
std::size_t EventTimerContext::Hash() const {
  std::size_t h = std::hash<int32_t>()(room_);
  h = h * 131 + static_cast<std::size_t>(type_);
  return h * 131 + static_cast<std::size_t>(seat_no_);
}

RoomTimer::RoomTimer(boost::asio::io_service& ios, RoomClock& clock) : ios_(ios), clock_(clock) {}

RoomTimer::~RoomTimer() {
  // A closed queue fires nothing, so no trigger below runs after this.
  if (queue_ != nullptr) queue_->Destroy();
}

int32_t RoomTimer::Init() {
  // A repeated call keeps the existing queue and its timers.
  if (queue_ != nullptr) return 0;
  RoomClock* clock = &clock_;
  queue_ =
      new (std::nothrow) vantor2::timer2::TimerQueue(ios_, [clock] { return clock->SteadyNow(); });
  if (queue_ == nullptr) {
    FLOG(ERROR) << "ASSERT(queue_ == nullptr)";
    return -1;
  }
  return 0;
}

int32_t RoomTimer::NewTimer(long ms, AlarmHandler_type handler, int32_t room,
                            RoomTimerContext::TimerType type, Seat* seat, uint32_t session) {
  if (queue_ == nullptr) {
    FLOG(ERROR) << "no timer queue, room:" << room << ",type:" << type;
    return -1;
  }
  if (room == 0) {
    FLOG(ERROR) << "refused, a room without a number, type:" << type;
    return -1;
  }
  // The queue holds the wrapper; the room's handler runs after the timer is forgotten, so the
  // handler may arm the same timer again.
  auto trigger =
      [this, handler = std::move(handler)](std::shared_ptr<vantor2::timer2::TimerContext> ctx) {
        const auto& event = static_cast<const EventTimerContext&>(*ctx);
        // Must come before the handler: if the handler arms the same timer again, forgetting
        // afterwards would drop the new name, and CancelRoomTimers would miss a live timer.
        Forget(event.room_, Name(event.type_, event.seat_no_));
        if (handler) handler(ctx);
      };
  auto ctx = std::make_shared<EventTimerContext>(std::move(trigger), room, type, seat, session);
  // Taken before ctx is moved into the queue.
  const Name name(type, ctx->seat_no_);
  const int result = queue_->NewTimer(std::move(ctx), ms);
  if (result == 0) armed_[room].insert(name);
  return result;
}

bool RoomTimer::CancelTimer(const EventTimerContext& ctx) {
  if (queue_ == nullptr) return false;
  std::shared_ptr<vantor2::timer2::TimerContext> cancelled;
  if (!queue_->CancelTimer(ctx, cancelled)) return false;
  Forget(ctx.room_, Name(ctx.type_, ctx.seat_no_));
  return true;
}

std::size_t RoomTimer::CancelRoomTimers(int32_t room) {
  auto it = armed_.find(room);
  if (it == armed_.end()) return 0;
  // A copy, because each successful CancelTimer erases from the set being walked, and the last one
  // erases the room's whole entry.
  const std::vector<Name> names(it->second.begin(), it->second.end());
  std::size_t cancelled = 0;
  for (const Name& name : names) {
    const EventTimerContext probe(room, static_cast<RoomTimerContext::TimerType>(name.first),
                                  name.second);
    if (CancelTimer(probe)) ++cancelled;
  }
  return cancelled;
}

std::size_t RoomTimer::LiveTimers(int32_t room) const {
  auto it = armed_.find(room);
  return it == armed_.end() ? 0 : it->second.size();
}

void RoomTimer::FireDue() {
  if (queue_ != nullptr) queue_->FireDue();
}

void RoomTimer::Forget(int32_t room, const Name& name) {
  auto it = armed_.find(room);
  if (it == armed_.end()) return;
  it->second.erase(name);
  // Dropping the empty set keeps armed_ from growing with every room number ever used.
  if (it->second.empty()) armed_.erase(it);
}
